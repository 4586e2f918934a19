#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/every_board/each_board_at_once.h"
#include "core/every_board/every_board_operation.h"
#include "core/firmware/board_traces.h"
#include "core/firmware/firmware_check.h"
#include "core/firmware/firmware_update.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/protocol/link_trace.h"
#include "core/report/reporter.h"

namespace doraviz {

// How one board's firmware update ended: FirmwareThreadProc's answer (0 burned, 1 any failure),
// and when its port could not be opened, the reason behind the message.
// After a burn, what the board's restart showed (nothing when the check was left out or the
// update failed).
struct FirmwareResult {
  uint32_t code = 1;
  std::string portError;
  bool traced = true;  // false when the board was left alone for want of its trace
  std::optional<FirmwareCheck> check;
};

using PortFirmware = BoardAtOnce<FirmwareResult>;

// Why a board that answered its status is not updated (BoardsObserver::skipped).
inline constexpr const char* kStatusNotUnderstoodText = "its status reply was not understood";
inline constexpr const char* kUpdateDeclinedText = "the update was declined";

// What a caller of UpdateFirmwareAtOnce gives every port's worker, beside the probe and status of
// BoardsObserver. Each call comes from the worker of that port, except the question.
class FirmwareObserver : public BoardsObserver {
 public:
  // The reporter of that board's update: its own, called from its worker alone. The image was
  // checked before any board was touched, so no worker asks it a question.
  virtual Reporter& reporter(size_t index) = 0;
  // Asked once, on the thread that called UpdateFirmwareAtOnce, when every board's status is in
  // and before any board hears a byte of the update (FirmwareAllQuestion: the boards and the
  // image). True updates them; false leaves every one alone. Not asked when no board is to be
  // updated or a stop came.
  virtual bool updateConfirmed(const std::string& question) = 0;
  // Where the exchange with the board on port `index` is traced, asked once its port is open and
  // before the board hears a byte of the update; nothing leaves the board alone.
  virtual LinkLog* traceLog(size_t index, const StatusAnswer& status) = 0;
  // The burn command went out to the board on port `index` and its worker now waits for it to
  // restart (only when the update checks the boards).
  virtual void checkStarted(size_t /*index*/) {}
  // The update of port `index` has ended, with its check when one was made.
  virtual void updateEnded(size_t /*index*/, const FirmwareResult& /*result*/) {}
};

// One board the update is about to go to: its port and its status answer, one that was understood.
struct BoardToUpdate {
  std::string port;
  StatusAnswer answer;
};

// The one question before every board is updated: how many boards, each one's port, type and
// version, and the image's name, size and checksum state. No is the safe answer.
std::string FirmwareAllQuestion(const FirmwareImage& image,
                                const std::vector<BoardToUpdate>& boards);

// The image, read and checked once (ReadFirmwareImage), to every board on `ports`: the probe and
// the status exchange on every port at the same time (ProbeAndAskStatus); then, once every status
// is in, the boards whose status reply was understood are named in one question
// (FirmwareAllQuestion, FirmwareObserver::updateConfirmed), and those the operator lets go get
// exactly the single-board update (OpenFirmwarePort, FirmwareThreadProc), again all at the same
// time, each board with its own port and trace and every one with the bytes that were checked. A
// board whose reply was not understood, and every board once the operator declined, is skipped
// (BoardsObserver::skipped). A board whose update fails stops no other. Returns when every worker
// has ended, with what became of each port in the order of `ports`. With `check`, each board
// that was sent the burn command is then waited for inside its own worker and asked its status
// (CheckFirmwareAfterBurn, against the version its status showed before), so the boards restart
// together and the wait costs the boot time once.
std::vector<PortFirmware> UpdateFirmwareAtOnce(
    Environment& env, const std::vector<std::string>& ports, const FirmwareImage& image,
    FirmwareObserver& observer, const std::optional<FirmwareCheckTiming>& check = std::nullopt);

// The check's last line: "n of m boards now run a new version", m the boards found, then the
// versions the boards answered with and how many did not come back or were not checked to the
// end: "2 of 3 boards now run a new version (2.00 on 2 boards; 1 board still runs its old
// version 1.04)".
std::string FirmwareCheckSummary(const std::vector<PortFirmware>& boards);

// True when the check was made on at least one board (its wait began).
bool AnyBoardChecked(const std::vector<PortFirmware>& boards);

// True when every board found came back with a new version (and at least one was found).
bool EveryBoardTookNewFirmware(const std::vector<PortFirmware>& boards);

// The row's last state of a board once the check has ended: "runs 2.00", "failed: still runs 1.04",
// "failed: did not come back".
std::string FirmwareCheckRowState(const FirmwareCheck& check);

// The words of firmware-all and All Boards' Update Firmware.
const EveryBoardWords& FirmwareAllWords();

// The image, read and checked once, to every board at once (UpdateFirmwareAtOnce): one question
// for all of them, asked of the face through the ledger once every status is in; each board's
// exchange traced into a file of its own in `traceFolder` on request; with `check`, each board's
// version read back after its restart. Each board's row counts the image bytes sent.
class FirmwareAll final : public EveryBoardOperation, private LedgerObserver<FirmwareObserver> {
 public:
  // `imageName`: the image as the run's document names it (its path, or its name); `traceFolder`
  // empty: no trace; `started` stamps each board's trace (BoardTraces).
  FirmwareAll(FirmwareImage image, std::string imageName, std::string traceFolder,
              const std::tm& started, std::optional<FirmwareCheckTiming> check);

  const char* command() const override { return "firmware-all"; }
  const EveryBoardWords& words() const override { return FirmwareAllWords(); }
  int32_t rowTotal() const override { return static_cast<int32_t>(image_.bytes.size()); }
  bool progressPacesTheBoards() const override { return true; }
  std::vector<PortEnd> run(Environment& env, const std::vector<PortIdentity>& ports,
                           BoardLedger& ledger) override;
  // Each checked board's word and the check's summary; the run succeeds only when every board
  // found came back with a new version. Nothing when no board was checked.
  std::optional<RunAfterword> afterword() const override;
  void writeRunMembers(JsonWriter& json) const override;
  void writeBoardMembers(size_t index, JsonWriter& json) const override;

 private:
  bool updateConfirmed(const std::string& question) override;
  LinkLog* traceLog(size_t index, const StatusAnswer& status) override;
  void checkStarted(size_t index) override;
  void updateEnded(size_t index, const FirmwareResult& result) override;

  const FirmwareImage image_;
  const std::string imageName_;
  const std::optional<FirmwareCheckTiming> check_;
  const std::string traceFolder_;
  const std::tm started_;
  std::optional<BoardTraces> traces_;  // the run's, once it has begun
  std::vector<PortFirmware> boards_;   // once run() has returned
};

}  // namespace doraviz
