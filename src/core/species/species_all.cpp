#include "core/species/species_all.h"

#include "core/species/species_download.h"
#include "core/species/species_json.h"

namespace doraviz {

std::vector<PortShortcuts> DownloadShortcutsAtOnce(Environment& env,
                                                   const std::vector<std::string>& ports,
                                                   const std::vector<ShortcutEntry>& entries,
                                                   ShortcutsObserver& observer) {
  return OnEveryBoardAtOnce(
      env, ports, observer, [&](size_t i, const std::string& board, const StatusAnswer&) {
        // The download shortens the names in the table it is handed.
        std::vector<ShortcutEntry> table = entries;
        // The single-board download leaves its bar to its window; here each board's counts the
        // entries its board has answered.
        observer.reporter(i).setProgressRange(0, static_cast<int32_t>(table.size()));
        std::string portName = board;
        ShortcutsResult result;
        result.complete =
            DownloadSpeciesTable(env, portName, table, observer.reporter(i), &result.openError,
                                 [&](size_t sent) { observer.entriesSent(i, sent); });
        observer.downloadEnded(i, result);
        return result;
      });
}

const EveryBoardWords& ShortcutsAllWords() {
  static const EveryBoardWords words{.failureCaption = kSpeciesDownloadCaption,
                                     .unended = "the download did not end",
                                     .notStarted = "stopped before the download",
                                     .working = "sending",
                                     .unit = "entries",
                                     .summary = "boards took the species table",
                                     .kept = "a board not done may hold part of the species table"};
  return words;
}

SpeciesAll::SpeciesAll(std::vector<ShortcutEntry> entries, std::string file)
    : entries_(std::move(entries)), file_(std::move(file)) {}

std::vector<PortEnd> SpeciesAll::run(Environment& env, const std::vector<PortIdentity>& ports,
                                     BoardLedger& ledger) {
  ledger_ = &ledger;
  return PortEnds(DownloadShortcutsAtOnce(env, PortNames(ports), entries_, *this));
}

void SpeciesAll::entriesSent(size_t index, size_t sent) {
  ledger().progressed(index, static_cast<int32_t>(sent));
}

void SpeciesAll::downloadEnded(size_t index, const ShortcutsResult& result) {
  // A download that failed without a message fails for the cause its port gave.
  if (!result.complete)
    ledger().failSilently(index,
                          result.openError.empty() ? "the download failed" : result.openError);
}

void SpeciesAll::writeRunMembers(JsonWriter& json) const {
  json.member("file", file_);
  // The table sent is the run's: every board is sent the same.
  WriteShortcutTableMember(json, entries_);
}

}  // namespace doraviz
