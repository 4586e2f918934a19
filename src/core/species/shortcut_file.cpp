#include "core/species/shortcut_file.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/platform/file_paths.h"
#include "core/text/byte_text.h"
#include "core/text/windows_1252.h"

namespace doraviz {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads a file as the text mode of the Windows runtime does, on every platform, so that the same
// file gives the same table everywhere: CR LF arrives as LF, a lone CR stays. A Ctrl-Z byte is
// text like any other, so no entry after it is lost.
class TextModeReader {
 public:
  explicit TextModeReader(std::streambuf& bytes) : bytes_(bytes) {}

  // The next byte after CR LF is folded, or eof at the end of the file (or a read error).
  int nextByte() {
    const int c = bytes_.sbumpc();
    if (c == '\r' && bytes_.sgetc() == '\n') return bytes_.sbumpc();
    return c;
  }

 private:
  std::streambuf& bytes_;
};

// The front of the file that 26 entries can come from, CR LF folded: up to its 26th line end, and
// never more than 26 pieces and a byte-order mark can hold. `more` tells whether the file goes on.
struct FileFront {
  std::string bytes;
  bool more = false;
};

FileFront ReadFront(std::streambuf& file) {
  TextModeReader reader(file);
  FileFront front;
  constexpr size_t kMostBytes = kShortcutTableSize * kShortcutPieceBytes + kByteOrderMark.size();
  int lineEnds = 0;
  while (lineEnds < kShortcutTableSize && front.bytes.size() < kMostBytes) {
    const int c = reader.nextByte();
    if (c == std::char_traits<char>::eof()) return front;
    front.bytes.push_back(static_cast<char>(c));
    if (c == '\n') ++lineEnds;
  }
  front.more = reader.nextByte() != std::char_traits<char>::eof();
  return front;
}

// The pieces of lines the entries come from, like fgets with a 255-byte count: each up to and
// including its LF, at most 254 bytes, at most 26 of them. In UTF-8 a piece that would end inside
// a character ends before it, so every piece is whole text. `consumed` is the number of bytes the
// pieces took from the front of `text`.
std::vector<std::string_view> CutPieces(std::string_view text, bool utf8, size_t& consumed) {
  std::vector<std::string_view> pieces;
  consumed = 0;
  while (pieces.size() < static_cast<size_t>(kShortcutTableSize) && consumed < text.size()) {
    std::string_view rest = text.substr(consumed);
    size_t length = std::min(rest.size(), kShortcutPieceBytes);
    const size_t lineEnd = rest.substr(0, length).find('\n');
    if (lineEnd != std::string_view::npos) {
      length = lineEnd + 1;
    } else if (utf8 && length < rest.size()) {
      size_t cut = length;
      while (cut > 0 && IsUtf8Continuation(rest[cut])) --cut;
      if (cut > 0) length = cut;
    }
    pieces.push_back(rest.substr(0, length));
    consumed += length;
  }
  return pieces;
}

// The entry one piece of a line gives, its text already UTF-8.
ShortcutEntry EntryFromPiece(std::string_view piece, int32_t position) {
  ShortcutEntry entry;
  entry.position = position;
  entry.reserved = 0;
  const size_t comma = piece.find(',');
  if (comma == std::string_view::npos) return entry;
  entry.code = std::string(piece.substr(0, comma));
  entry.name = std::string(piece.substr(comma + 1));
  const size_t kept = entry.name.find_last_not_of("\r\n\t ");
  entry.name.erase(kept == std::string::npos ? 0 : kept + 1);
  return entry;
}

}  // namespace

int32_t ReadShortcutFile(const std::string& path, ShortcutTable& table, int32_t& count,
                         Reporter& reporter, bool* linesLeftUnread) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::filebuf bytes;
  // Only a regular file is a shortcut file: a folder reads as empty on some systems, a FIFO would
  // hold the program until something writes to it, and a device never ends.
  if (!IsRegularFile(path) || !bytes.open(file, std::ios::in | std::ios::binary)) {
    reporter.showMessage(MessageKind::Failure, CannotOpenText(path), "");
    return -1;
  }
  const FileFront front = ReadFront(bytes);
  bytes.close();

  // UTF-8 when the text taken is UTF-8 (a byte-order mark before it is no part of the first
  // code), else Windows-1252, where every byte is a character.
  std::string_view text = front.bytes;
  const bool marked = text.starts_with(kByteOrderMark);
  if (marked) text.remove_prefix(kByteOrderMark.size());
  size_t consumed = 0;
  std::vector<std::string_view> pieces = CutPieces(text, /*utf8=*/true, consumed);
  const bool utf8 = IsValidUtf8(text.substr(0, consumed));
  if (!utf8) {
    text = front.bytes;
    pieces = CutPieces(text, /*utf8=*/false, consumed);
  }

  // A NUL byte is never text: the file is UTF-16 or binary (a sparse file reads as NULs), and
  // reading it would send blank entries.
  if (text.substr(0, consumed).find('\0') != std::string_view::npos) {
    reporter.showMessage(MessageKind::Failure,
                         "Can't read " + path +
                             ": not a text file (it holds NUL bytes, as a UTF-16 or binary file "
                             "does). Save it as UTF-8 or Windows-1252 text.",
                         "");
    return -1;
  }

  count = 0;
  for (std::string_view piece : pieces) {
    table[static_cast<size_t>(count)] =
        EntryFromPiece(utf8 ? std::string(piece) : Windows1252ToUtf8(piece), count);
    ++count;
  }
  if (linesLeftUnread) *linesLeftUnread = consumed < text.size() || front.more;
  return 0;
}

}  // namespace doraviz
