#!/usr/bin/env bash
# Packs the application icon's PNG pictures into one Windows icon file, each picture stored as
# PNG (Windows Vista and later read them so):  bash src/res/make_icon.sh OUT.ico
# The result is kept as src/res/app_icon.ico; the Windows check remakes it and compares.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
out=${1:?usage: make_icon.sh OUT.ico}
res=$(dirname "$0")
pictures=("$res"/app_icon_16.png "$res"/app_icon_32.png "$res"/app_icon_48.png "$res"/app_icon_256.png)

# shellcheck disable=SC2059  # the format is made of the bytes' escapes, on purpose
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
be32_at() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print ($1 * 16777216) + ($2 * 65536) + ($3 * 256) + $4 }'; }

{
  le16 0; le16 1; le16 ${#pictures[@]}  # reserved, type 1 (icon), count
  offset=$((6 + 16 * ${#pictures[@]}))
  for png in "${pictures[@]}"; do
    width=$(be32_at "$png" 16)   # the PNG header's width and height
    height=$(be32_at "$png" 20)
    size=$(stat -c %s "$png")
    # Width and height as one byte each, 0 meaning 256; no palette; 1 plane, 32 bits a pixel.
    # shellcheck disable=SC2059  # as in le16
    printf "\\x$(printf %02x $((width & 255)))\\x$(printf %02x $((height & 255)))\\x00\\x00"
    le16 1; le16 32; le32 "$size"; le32 "$offset"
    offset=$((offset + size))
  done
  cat "${pictures[@]}"
} >"$out"
