#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/link/environment.h"
#include "core/report/reporter.h"
#include "core/species/shortcut_file.h"

namespace doraviz {

// Every message of the species download carries this caption.
inline constexpr const char* kSpeciesDownloadCaption = "Species Download";
inline constexpr const char* kSpeciesDownloadComplete = "Download complete";

// The board keeps at most this many characters of a species name.
inline constexpr size_t kSpeciesNameChars = 20;

// Why the table cannot go to a board, as DownloadSpeciesTable tells it before it opens the port
// (an entry with a character that Windows-1252 has no byte for, naming the character, or whose
// line would not fit in 254 bytes), or
// nothing when it can.
std::optional<std::string> SpeciesTableRefusal(std::span<const ShortcutEntry> entries);

// Writes the shortcut table to the board on `portName`, lock-step: "f", the format version "1\n",
// the count as "%d\n", then one "code,name\n" line per entry, each answered by the board with at
// least one byte before the next goes out. Names longer than 20 characters are shortened in the
// table itself first. Every character goes out as its Windows-1252 byte, on every platform; an
// entry with a character that has none, or whose line would not fit in 254 bytes, refuses the
// whole download before the port is opened. The port is opened with
// OpenBoardPort (so a Windows name may take its device-path form in `portName`) and closed before
// the one message that tells the outcome. Returns true when the board answered every step. When
// the port cannot be opened, `openError` (if given) gets the reason behind the message.
// `entrySent` (if given) is called with the number of entries the board has answered so far, after
// each entry's answer.
bool DownloadSpeciesTable(Environment& env, std::string& portName, std::span<ShortcutEntry> entries,
                          Reporter& reporter, std::string* openError = nullptr,
                          const std::function<void(size_t)>& entrySent = {});

}  // namespace doraviz
