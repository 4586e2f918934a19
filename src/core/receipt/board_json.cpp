#include "core/receipt/board_json.h"

#include "core/receipt/sha256.h"

namespace doraviz {

const char* BoardOutcomeWord(BoardOutcome outcome) {
  switch (outcome) {
    case BoardOutcome::Ok:
      return "ok";
    case BoardOutcome::Failed:
      return "failed";
    case BoardOutcome::Stopped:
      return "stopped";
    case BoardOutcome::Unopened:
      return "unopened";
    case BoardOutcome::NoBoard:
      return "no-board";
  }
  return "failed";
}

namespace {

// A member whose value is text that may be unknown: null when empty.
void TextOrNull(JsonWriter& json, const char* name, const std::string& text) {
  json.key(name);
  if (text.empty())
    json.null();
  else
    json.string(text);
}

}  // namespace

void WriteAdapterMember(JsonWriter& json, const PortIdentity* identity) {
  json.key("adapter");
  if (!identity ||
      (!identity->usb && identity->description.empty() && identity->byIdName.empty())) {
    json.null();
    return;
  }
  json.beginObject();
  TextOrNull(json, "description", identity->description);
  TextOrNull(json, "by_id", identity->byIdName);
  json.key("usb");
  if (!identity->usb) {
    json.null();
  } else {
    const UsbAdapter& usb = *identity->usb;
    json.beginObject()
        .member("vid_pid", UsbIdsText(usb))
        .member("vendor_id", int32_t{usb.vendorId})
        .member("product_id", int32_t{usb.productId});
    TextOrNull(json, "manufacturer", usb.manufacturer);
    TextOrNull(json, "product", usb.product);
    TextOrNull(json, "serial", usb.serialNumber);
    json.key("interface");
    if (usb.interfaceNumber)
      json.number(*usb.interfaceNumber);
    else
      json.null();
    json.endObject();
  }
  json.endObject();
}

void WriteBoardMembers(JsonWriter& json, const std::string& port, const PortIdentity* identity,
                       const std::optional<StatusAnswer>& status) {
  json.member("port", port);
  WriteAdapterMember(json, identity);
  const BoardStatus* board = status && status->status ? &*status->status : nullptr;
  json.key("type");
  if (board)
    json.boardText(board->typeName);
  else
    json.null();
  for (const auto& [name, value] :
       {std::pair<const char*, int32_t>{"version", board ? board->versionCode : 0},
        {"records", board ? board->recordCount : 0},
        {"capacity", board ? board->recordCapacity : 0}}) {
    json.key(name);
    if (board)
      json.number(value);
    else
      json.null();
  }
}

void WriteOutcomeMembers(JsonWriter& json, BoardOutcome outcome, const std::string& message) {
  json.member("outcome", BoardOutcomeWord(outcome)).member("message", message);
}

void WriteRecordsFileMembers(JsonWriter& json, const std::string& path, bool written,
                             const std::string& partialPath, int32_t recordsReceived) {
  json.member("file", path);
  json.key("partial_file");
  if (partialPath.empty())
    json.null();
  else
    json.string(partialPath);
  uint64_t size = 0;
  const std::optional<std::string> digest = !partialPath.empty() ? FileSha256Hex(partialPath, &size)
                                            : written            ? FileSha256Hex(path, &size)
                                                                 : std::optional<std::string>();
  json.key("bytes");
  if (digest)
    json.number(static_cast<int64_t>(size));
  else
    json.null();
  json.key("sha256");
  if (digest)
    json.string(*digest);
  else
    json.null();
  json.member("records_received", recordsReceived);
}

void WriteShortcutTableMember(JsonWriter& json, std::span<const ShortcutEntry> entries) {
  json.key("table").beginArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    json.beginObject()
        .member("position", std::string(1, kPositionLabels[i]))
        .member("code", entries[i].code)
        .member("name", entries[i].name)
        .endObject();
  }
  json.endArray();
}

void WriteFirmwareImageMembers(JsonWriter& json, const std::string& path,
                               const FirmwareImage* image) {
  json.member("image", path);
  if (!image) {
    json.key("image_bytes").null().key("image_sha256").null().key("checksum_ok").null();
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(image->bytes.data()),
                               image->bytes.size());
  json.member("image_bytes", static_cast<int64_t>(bytes.size()))
      .member("image_sha256", Sha256Hex(bytes))
      .member("checksum_ok", image->checksum == 0);
}

namespace {

const char* CheckOutcomeWord(FirmwareCheckOutcome outcome) {
  switch (outcome) {
    case FirmwareCheckOutcome::kNewVersion:
      return "new-version";
    case FirmwareCheckOutcome::kSameVersion:
      return "same-version";
    case FirmwareCheckOutcome::kNoAnswer:
      return "no-answer";
    case FirmwareCheckOutcome::kUnknownBefore:
      return "unknown-before";
    case FirmwareCheckOutcome::kStopped:
      break;
  }
  return "stopped";
}

void NumberOrNull(JsonWriter& json, std::string_view name, const std::optional<int32_t>& value) {
  json.key(name);
  if (value)
    json.number(*value);
  else
    json.null();
}

}  // namespace

void WriteFirmwareCheckMembers(JsonWriter& json, const FirmwareCheck* check) {
  json.key("version_check");
  if (!check) {
    json.null();
    return;
  }
  json.beginObject().member("outcome", CheckOutcomeWord(check->outcome));
  NumberOrNull(json, "version_before", check->versionBefore);
  NumberOrNull(json, "version_after", check->versionAfter);
  json.member("queries", static_cast<int64_t>(check->queries))
      .member("waited_ms", static_cast<int64_t>(check->waited.count()))
      .endObject();
}

}  // namespace doraviz
