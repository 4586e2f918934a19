#include "core/species/species_download.h"

#include <cstdio>
#include <optional>

#include "core/link/serial_link.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"
#include "core/text/byte_text.h"
#include "core/text/windows_1252.h"

namespace doraviz {

namespace {

// An entry line, LF included, must fit in 254 bytes: the board reads it into a buffer of 255.
constexpr size_t kMaxEntryLineBytes = 254;

std::string ShortenedName(const std::string& name) {
  return Utf8Prefix(name, kSpeciesNameChars);
}

// The bytes of an entry's line, in Windows-1252, or nothing when a character has no byte there;
// then `unheld` (if given) gets the first such character.
std::optional<std::string> EntryLine(const std::string& code, const std::string& name,
                                     std::string* unheld = nullptr) {
  std::optional<std::string> codeBytes = Utf8ToWindows1252(code, unheld);
  if (!codeBytes) return std::nullopt;
  std::optional<std::string> nameBytes = Utf8ToWindows1252(name, unheld);
  if (!nameBytes) return std::nullopt;
  std::string line(codeBytes->size() + nameBytes->size() + 2, '\0');
  std::snprintf(line.data(), line.size() + 1, board::kSpeciesEntryFormat, codeBytes->c_str(),
                nameBytes->c_str());
  return line;
}

// A character as the operator is shown it: itself in quotes and its code ("\u0142" (U+0142)), or
// the byte that starts no character.
std::string CharacterShown(const std::string& character) {
  size_t at = 0;
  const std::optional<char32_t> code = NextUtf8Character(character, at);
  char number[16];
  if (!code) {
    std::snprintf(number, sizeof number, "the byte 0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(character.at(0))));
    return number;
  }
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(*code));
  // A control character is shown by its code alone.
  if (*code < 0x20 || (*code >= 0x7F && *code < 0xA0)) return number;
  return "\"" + character + "\" (" + number + ")";
}

std::string CountLine(size_t count) {
  char line[16];
  std::snprintf(line, sizeof line, board::kSpeciesCountFormat, static_cast<int>(count));
  return line;
}

// Why an entry cannot be sent, in words for the operator, or nothing when it can.
std::optional<std::string> RefusalOf(const ShortcutEntry& entry, size_t index) {
  const std::string label = index < kPositionLabels.size() ? std::string(1, kPositionLabels[index])
                                                           : std::to_string(index + 1);
  const std::string code = Utf8Prefix(entry.code, 24);
  const std::string which =
      "Entry " + label + " (code \"" + code + (code == entry.code ? "" : "...") + "\")";
  const std::string name = ShortenedName(entry.name);
  std::string unheld;
  std::optional<std::string> line = EntryLine(entry.code, name, &unheld);
  if (!line)
    return which + " holds " + CharacterShown(unheld) +
           ", which the board cannot store: it takes the characters of Windows-1252 only. "
           "Nothing was sent to the board.";
  // The board takes the LF for the end of the entry (and a CR into its text): a line end inside
  // a code or name would split the entry and shift every later one. The file reader never gives
  // one, but a table can come from elsewhere.
  if (entry.code.find_first_of("\r\n") != std::string::npos ||
      name.find_first_of("\r\n") != std::string::npos)
    return which + " holds a line end (CR or LF), which the board cannot store in an entry. " +
           "Nothing was sent to the board.";
  if (line->size() > kMaxEntryLineBytes)
    return which + " is too long for the board: code and name may hold 252 bytes together. " +
           "Nothing was sent to the board.";
  return std::nullopt;
}

// One piece of the table, then any answer from the board; nothing when both went through, else the
// message for the operator. A write cut short by its time-out still counts as sent.
const char* SendPiece(BoardExchange& exchange, std::string_view bytes, const char* sendFailure) {
  if (!exchange.send(bytes)) return sendFailure;
  if (!exchange.awaitAnyReply()) return "Timeout waiting for handshake";  // silence or hang-up
  return nullptr;
}

// The download command, the format version, the count and each entry, each one answered.
// Shortens each entry's name as it goes out. Nothing once the board took them all.
const char* SendTable(BoardExchange& exchange, std::span<ShortcutEntry> entries,
                      const std::function<void(size_t)>& entrySent) {
  const char* failure =
      SendPiece(exchange, board::kSpeciesDownload, "Could not send download command");
  if (!failure)
    failure = SendPiece(exchange, board::kSpeciesFormatVersion, "Could not send version");
  if (!failure)
    failure = SendPiece(exchange, CountLine(entries.size()), "Could not send entry count");
  for (auto entry = entries.begin(); !failure && entry != entries.end(); ++entry) {
    entry->name = ShortenedName(entry->name);
    failure = SendPiece(exchange, *EntryLine(entry->code, entry->name), "Error sending entries");
    if (!failure && entrySent) entrySent(static_cast<size_t>(entry - entries.begin()) + 1);
  }
  return failure;
}

}  // namespace

std::optional<std::string> SpeciesTableRefusal(std::span<const ShortcutEntry> entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (std::optional<std::string> refusal = RefusalOf(entries[i], i)) return refusal;
  return std::nullopt;
}

bool DownloadSpeciesTable(Environment& env, std::string& portName, std::span<ShortcutEntry> entries,
                          Reporter& reporter, std::string* openError,
                          const std::function<void(size_t)>& entrySent) {
  if (std::optional<std::string> refusal = SpeciesTableRefusal(entries)) {
    reporter.showMessage(MessageKind::Failure, *refusal, kSpeciesDownloadCaption);
    return false;
  }

  std::string why;
  PortHandle port = OpenBoardPort(env, portName, &why);
  if (!port) {
    if (openError) *openError = why;
    reporter.portNotOpened(kSpeciesDownloadCaption, portName, why);
    return false;
  }
  BoardExchange exchange(*port, env.clock, nullptr, &env.stop);
  const char* failure = SendTable(exchange, entries, entrySent);
  // The port is closed before the message, so the operator may act on the board at once.
  port.reset();
  if (failure)
    reporter.showMessage(MessageKind::Failure, failure, kSpeciesDownloadCaption);
  else
    reporter.showMessage(MessageKind::Success, kSpeciesDownloadComplete, kSpeciesDownloadCaption);
  return !failure;
}

}  // namespace doraviz
