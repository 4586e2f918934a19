#include "core/manage/species_download.h"

#include <cstdio>
#include <optional>

#include "core/link/board_commands.h"
#include "core/link/byte_text.h"
#include "core/link/serial_link.h"

namespace doraviz {

namespace {

// An entry line, LF included, must fit in 254 bytes: the board reads it into a buffer of 255.
constexpr size_t kMaxEntryLineBytes = 254;

// The first `chars` characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, size_t chars) {
  size_t seen = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const bool startsCharacter = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (startsCharacter && seen++ == chars) return text.substr(0, at);
  }
  return text;
}

std::string ShortenedName(const std::string& name) {
  return Utf8Prefix(name, kSpeciesNameChars);
}

// The bytes of an entry's line, or nothing when it cannot go out as single bytes.
std::optional<std::string> EntryLine(const std::string& code, const std::string& name) {
  std::optional<std::string> codeBytes = Utf8ToLatin1(code);
  std::optional<std::string> nameBytes = Utf8ToLatin1(name);
  if (!codeBytes || !nameBytes) return std::nullopt;
  std::string line(codeBytes->size() + nameBytes->size() + 2, '\0');
  std::snprintf(line.data(), line.size() + 1, board::kSpeciesEntryFormat, codeBytes->c_str(),
                nameBytes->c_str());
  return line;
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
  std::optional<std::string> line = EntryLine(entry.code, name);
  if (!line)
    return which + " holds a character the board cannot store. Nothing was sent to the board.";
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

bool Send(Port& port, const std::string& bytes) {
  uint32_t written = 0;
  return port.write(bytes, written);  // a write cut short by its time-out still counts as sent
}

}  // namespace

bool DownloadSpeciesTable(Environment& env, std::string& portName, std::span<ShortcutEntry> entries,
                          Reporter& reporter, std::string* openError) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (std::optional<std::string> refusal = RefusalOf(entries[i], i)) {
      reporter.showMessage(*refusal, kSpeciesDownloadCaption);
      return false;
    }
  }

  PortHandle port = OpenBoardPort(env.serial, portName, openError);
  if (!port) {
    reporter.showMessage("Could not open COM port", kSpeciesDownloadCaption);
    return false;
  }
  // The port is closed before the message, so the operator may act on the board at once.
  auto fail = [&](const char* message) {
    port.reset();
    reporter.showMessage(message, kSpeciesDownloadCaption);
    return false;
  };
  constexpr const char* kNoHandshake = "Timeout waiting for handshake";

  if (!Send(*port, std::string(board::kSpeciesDownload)))
    return fail("Could not send download command");
  if (AwaitReply(*port) != 0) return fail(kNoHandshake);
  if (!Send(*port, std::string(board::kSpeciesFormatVersion)))
    return fail("Could not send version");
  if (AwaitReply(*port) != 0) return fail(kNoHandshake);
  if (!Send(*port, CountLine(entries.size()))) return fail("Could not send entry count");
  if (AwaitReply(*port) != 0) return fail(kNoHandshake);

  for (ShortcutEntry& entry : entries) {
    entry.name = ShortenedName(entry.name);
    if (!Send(*port, *EntryLine(entry.code, entry.name))) return fail("Error sending entries");
    if (AwaitReply(*port) != 0) return fail(kNoHandshake);
  }

  port.reset();
  reporter.showMessage(kSpeciesDownloadComplete, kSpeciesDownloadCaption);
  return true;
}

}  // namespace doraviz
