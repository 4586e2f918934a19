#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_words.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/receipt/json_writer.h"

namespace doraviz {

// What an operation tells after the run's summary: the firmware update's version check.
struct RunAfterword {
  std::string caption;  // "Firmware Check"
  // Each board's last word, by the index of its port: "now runs version 2.00 (was 1.04)".
  std::vector<std::pair<size_t, std::string>> boards;
  std::string summary;    // "2 of 3 boards now run a new version (...)"
  bool succeeded = true;  // false: the run fails although every board completed
};

// One operation on every board at once, whole: what it does to each board, the words of its
// outcomes, what each board's row counts and what the run's document says of it. A face (a
// command of the command line, the All Boards dialog) makes one from what the operator chose,
// hands it its ledger (BoardLedger, whose view the face is) and shows what the ledger decides;
// neither face decides anything of its own. An operation is run once.
class EveryBoardOperation {
 public:
  virtual ~EveryBoardOperation() = default;

  // The command line's name of it, also the "command" of the run's document: "retrieve-all".
  virtual const char* command() const = 0;
  // The words of its outcomes, the same in both faces.
  virtual const EveryBoardWords& words() const = 0;
  // What each board's row counts up to where its status does not say: the entries or image bytes
  // to send (BoardLedger).
  virtual int32_t rowTotal() const { return 0; }
  // Each board waits for its progress to be shown before it goes on, so that a stop is never
  // behind what the operator saw (the firmware update, whose burn must not follow a stop).
  virtual bool progressPacesTheBoards() const { return false; }

  // On every port of `ports` at the same time: the probe, the status query and then the
  // operation on each board found, every port's news told to `ledger`, the run's one observer.
  // Returns once every port's worker has ended, with how far each got, in the order of `ports`.
  virtual std::vector<PortEnd> run(Environment& env, const std::vector<PortIdentity>& ports,
                                   BoardLedger& ledger) = 0;

  // Once run has returned: what the operation tells after the run's summary, if anything.
  virtual std::optional<RunAfterword> afterword() const { return std::nullopt; }
  // The run document's members for the whole run (the folder, the table or the image sent).
  virtual void writeRunMembers(JsonWriter& /*json*/) const {}
  // The document's members of the board on port `index`, one the operation was run on (its
  // records file, its version check).
  virtual void writeBoardMembers(size_t /*index*/, JsonWriter& /*json*/) const {}
};

// The part of an operation's own observer (RetrieveObserver, ShortcutsObserver, FirmwareObserver)
// that every operation hands its run's ledger alike: the probes, the statuses, the boards it
// leaves alone and each board's reporter. The operation adds what it alone asks.
template <typename Observer>
class LedgerObserver : public Observer {
 public:
  void probed(size_t index, const PortProbe& probe) final { ledger().probed(index, probe); }
  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) final {
    ledger().statusEnded(index, answer, error);
  }
  void skipped(size_t index, const std::string& why) final { ledger().skipped(index, why); }
  Reporter& reporter(size_t index) final { return ledger().reporter(index); }

 protected:
  BoardLedger& ledger() { return *ledger_; }
  BoardLedger* ledger_ = nullptr;  // the run's, set by run() before any worker starts
};

// The probe and the status query alone, on every port at once: the All Boards dialog's Find.
class FindAll final : public EveryBoardOperation {
 public:
  const char* command() const override { return "find"; }
  const EveryBoardWords& words() const override { return FindAllWords(); }
  std::vector<PortEnd> run(Environment& env, const std::vector<PortIdentity>& ports,
                           BoardLedger& ledger) override;
};

}  // namespace doraviz
