// "Retrieve All..." end to end: the All Boards dialog, offscreen, through the system's serial ports
// and clock, against board-sim boards on pseudo-terminals; each board's file byte for byte as
// doraviz-cli retrieve-all writes it for the same board.
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <regex>

#include "core/link/clock.h"
#include "core/platform/system_serial.h"
#include "core/protocol/board_commands.h"
#include "support/firmware_image.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"
#include "ui/all_boards/all_boards_dialog.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/ui_test_support.h"

namespace doraviz::test {
namespace {

namespace res = ui::res;
using ui::AllBoardsDialog;
using ui::BoardsTable;

// Every run waits for real ports: the machine's own silent ones cost their 1.68 s probe.
constexpr int kRunLimitMs = 60000;

// The one file in `folder` named "<type>_<port>_<YYYYMMDD-HHMMSS>.csv"; empty when there is none
// or more than one.
std::string FileOf(const std::string& folder, const std::string& type, const std::string& port) {
  const std::regex name(type + "_" + port + "_[0-9]{8}-[0-9]{6}\\.csv");
  std::vector<std::string> matches;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (std::regex_match(entry.path().filename().string(), name))
      matches.push_back(entry.path().string());
  return matches.size() == 1 ? matches.front() : "";
}

}  // namespace

class AllBoardsEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void retrieveAllWritesWhatRetrieveAllWrites() {
    ScratchFolder runtime;
    BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--records", "300"});
    BoardSimProcess beta(runtime.path(), {"--name", "beta", "--type", "1R", "--records", "120",
                                          "--record-width", "90", "--header", "Other,Header"});
    BoardSimProcess mute(runtime.path(), {"--name", "mute", "--silent", "a#"});
    for (const BoardSimProcess* board : {&alpha, &beta, &mute}) QVERIFY(board->started());
    // The window lists the virtual ports published there, as doraviz-cli does.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    const std::unique_ptr<SerialSystem> serial = MakeSystemSerial();
    const StopRequest noStop;
    Environment env{*serial, SystemClock(), noStop};
    const std::string window = runtime.path() + "/window", cli = runtime.path() + "/cli";
    std::filesystem::create_directory(window);

    ScriptedServices scripted;
    scripted.files.paths = {QString::fromStdString(window)};
    AllBoardsDialog dialog(env, scripted.services());
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    ui::FindControl<QPushButton>(dialog, res::kRetrieveAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QStringList outcomes;
    for (int row = 0; row < dialog.table()->rows(); ++row) {
      const QString port = dialog.table()->text(row, BoardsTable::kPort);
      if (port == "alpha" || port == "beta" || port == "mute")
        outcomes << port + ": " + dialog.table()->text(row, BoardsTable::kOutcome);
    }
    QCOMPARE(outcomes, (QStringList{"alpha: done", "beta: done", "mute: not a board"}));

    const Finished run = RunCli(runtime.path(), {"retrieve-all", cli}, std::chrono::seconds(60));
    QVERIFY2(run.exitCode == 0 || run.exitCode == 1, run.err.c_str());  // the machine's own ports
    for (const auto& [type, port] : {std::pair{"1Q", "alpha"}, {"1R", "beta"}}) {
      const std::string ours = FileOf(window, type, port), theirs = FileOf(cli, type, port);
      QVERIFY2(!ours.empty() && !theirs.empty(), port);
      QVERIFY2(ReadBytes(ours) == ReadBytes(theirs), port);
      QVERIFY(ReadBytes(ours)->size() > 1000);
    }
  }

  // "Stop" while a board keeps the update waiting for its loader's reply (a read of up to 10.6 s):
  // the run ends soon after, and the board is never sent the burn command. How long the run took
  // to end after the click is logged (a measure, not a limit).
  void stopEndsTheWaitForASilentLoader() {
    ScratchFolder runtime;
    const std::string dump = runtime.path() + "/received.bin";
    BoardSimProcess quiet(runtime.path(),
                          {"--name", "quiet", "--silent", "%h", "--dump-received", dump});
    QVERIFY(quiet.started());
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    const std::string image = runtime.path() + "/image.eeprom";
    WriteBytes(image, MakeImage(300));
    const std::unique_ptr<SerialSystem> serial = MakeSystemSerial();
    const StopRequest noStop;
    Environment env{*serial, SystemClock(), noStop};

    ScriptedServices scripted;
    scripted.files.paths = {QString::fromStdString(image)};
    scripted.boxes.answers = {true};  // should the update ask before it starts
    AllBoardsDialog dialog(env, scripted.services());
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    int row = -1;
    for (int i = 0; i < dialog.table()->rows(); ++i)
      if (dialog.table()->text(i, BoardsTable::kPort) == "quiet") row = i;
    QVERIFY(row >= 0);

    ui::FindControl<QPushButton>(dialog, res::kFirmwareAllButton)->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.table()->text(row, BoardsTable::kOutcome), QString("sending"),
                              kRunLimitMs);
    QTest::qWait(1000);  // the loader command has gone out; its reply is awaited
    QVERIFY(dialog.working());
    QElapsedTimer sinceStop;
    sinceStop.start();
    ui::FindControl<QPushButton>(dialog, res::kStopButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    qInfo("the run ended %lld ms after Stop", static_cast<long long>(sinceStop.elapsed()));

    QVERIFY2(dialog.table()->text(row, BoardsTable::kOutcome).startsWith("stopped"),
             qPrintable(dialog.table()->text(row, BoardsTable::kOutcome)));
    quiet.terminate();
    const std::optional<std::string> received = ReadBytes(dump);
    QVERIFY(received);
    QVERIFY(received->find("%h,1,") != std::string::npos);
    QVERIFY(received->find(std::string(reinterpret_cast<const char*>(board::kBurnCommand), 3)) ==
            std::string::npos);
  }
};

}  // namespace doraviz::test

QTEST_MAIN(doraviz::test::AllBoardsEndToEndTest)
#include "all_boards_e2e_test.moc"
