#include "core/manage/shortcut_file.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/platform/file_paths.h"
#include "core/platform/single_byte_text.h"

namespace doraviz {

namespace {

// Reads a file as the text mode of the Windows runtime does, on every platform, so that the same
// file gives the same table everywhere: CR LF arrives as LF, a lone CR stays. A Ctrl-Z byte is
// text like any other, so no entry after it is lost.
class TextModeReader {
 public:
  explicit TextModeReader(std::streambuf& bytes) : bytes_(bytes) {}

  // The next piece of a line, like fgets with a 255-byte count: up to and including LF, at most
  // 254 bytes. Nothing at the end of the file (or a read error) before any byte.
  std::optional<std::string> nextPiece() {
    std::string piece;
    while (piece.size() < kShortcutPieceBytes) {
      const int c = nextByte();
      if (c == std::char_traits<char>::eof()) break;
      piece.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (piece.empty()) return std::nullopt;
    return piece;
  }

 private:
  int nextByte() {
    const int c = bytes_.sbumpc();
    if (c == '\r' && bytes_.sgetc() == '\n') return bytes_.sbumpc();
    return c;
  }

  std::streambuf& bytes_;
};

// The entry one piece of a line gives. The piece is text up to its first zero byte.
ShortcutEntry EntryFromPiece(std::string_view piece, int32_t position) {
  piece = piece.substr(0, piece.find('\0'));
  ShortcutEntry entry;
  entry.position = position;
  entry.reserved = 0;
  const size_t comma = piece.find(',');
  if (comma == std::string_view::npos) return entry;
  entry.code = SingleByteFileTextToUtf8(piece.substr(0, comma));
  entry.name = SingleByteFileTextToUtf8(piece.substr(comma + 1));
  const size_t kept = entry.name.find_last_not_of("\r\n\t ");
  entry.name.erase(kept == std::string::npos ? 0 : kept + 1);
  return entry;
}

}  // namespace

int32_t ReadShortcutFile(const std::string& path, ShortcutTable& table, int32_t& count,
                         Reporter& reporter) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::filebuf bytes;
  // Only a regular file is a shortcut file: a folder reads as empty on some systems, a FIFO would
  // hold the program until something writes to it, and a device never ends.
  if (!IsRegularFile(path) || !bytes.open(file, std::ios::in | std::ios::binary)) {
    reporter.showMessage(MessageKind::Failure, "Can't open " + path, "");
    return -1;
  }

  TextModeReader reader(bytes);
  count = 0;
  while (count < kShortcutTableSize) {
    std::optional<std::string> piece = reader.nextPiece();
    if (!piece) break;
    table[static_cast<size_t>(count)] = EntryFromPiece(*piece, count);
    ++count;
  }
  return 0;
}

}  // namespace doraviz
