#include "core/species/species_all.h"

#include "core/species/species_download.h"

namespace doraviz {

std::vector<PortShortcuts> DownloadShortcutsAtOnce(Environment& env,
                                                   const std::vector<std::string>& ports,
                                                   const std::vector<ShortcutEntry>& entries,
                                                   ShortcutsObserver& observer) {
  return OnEveryBoardAtOnce(
      env, ports, observer, [&](size_t i, const std::string& board, const StatusAnswer&) {
        // The download shortens the names in the table it is handed.
        std::vector<ShortcutEntry> table = entries;
        std::string portName = board;
        ShortcutsResult result;
        result.complete =
            DownloadSpeciesTable(env, portName, table, observer.reporter(i), &result.openError,
                                 [&](size_t sent) { observer.entriesSent(i, sent); });
        observer.downloadEnded(i, result);
        return result;
      });
}

}  // namespace doraviz
