// The All Boards dialog, offscreen, following the system's port list through real board-sim
// processes: a board published while the dialog is open gets its row and is probed and asked at
// once (its virtual ports' folder made after the dialog opened), a board that goes away (its link
// removed) says "unplugged", and a board unplugged in the middle of its upload fails as an
// unplugged board does.
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <optional>

#include "core/link/clock.h"
#include "core/platform/system_serial.h"
#include "support/process.h"
#include "support/scratch_folder.h"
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

// The row of the port whose short name is `port`, the last one where several are; nothing when
// there is none.
std::optional<int> RowOf(AllBoardsDialog& dialog, const QString& port) {
  std::optional<int> found;
  for (int row = 0; row < dialog.table()->rows(); ++row)
    if (dialog.table()->text(row, BoardsTable::kPort) == port) found = row;
  return found;
}

QString OutcomeOf(AllBoardsDialog& dialog, const QString& port) {
  const std::optional<int> row = RowOf(dialog, port);
  return row ? dialog.table()->text(*row, BoardsTable::kOutcome) : QString();
}

}  // namespace

class AllBoardsPortsEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void boardsPublishedAndRemovedAreFollowed() {
    ScratchFolder runtime;  // no virtual ports' folder in it yet
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    const std::unique_ptr<SerialSystem> serial = MakeSystemSerial();
    const StopRequest noStop;
    Environment env{*serial, SystemClock(), noStop};
    ScriptedServices scripted;
    AllBoardsDialog dialog(env, scripted.services());
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QVERIFY(!RowOf(dialog, "alpha"));

    {
      BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--type", "1R", "--records", "12"});
      QVERIFY(alpha.started());
      QTRY_COMPARE_WITH_TIMEOUT(OutcomeOf(dialog, "alpha"), QString("found"), kRunLimitMs);
      const int row = *RowOf(dialog, "alpha");
      QCOMPARE(dialog.table()->text(row, BoardsTable::kStatus),
               QString("1R:  ver 1.4   12/4000 records"));
      QCOMPARE(alpha.terminate(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(OutcomeOf(dialog, "alpha"), QString("unplugged; found"), kRunLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    // Unplugged while its records come: the upload fails as it does for any board unplugged, and
    // the row says both.
    BoardSimProcess beta(runtime.path(),
                         {"--name", "beta", "--records", "3000", "--record-width", "90"});
    QVERIFY(beta.started());
    QTRY_COMPARE_WITH_TIMEOUT(OutcomeOf(dialog, "beta"), QString("found"), kRunLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    ScratchFolder records;
    scripted.files.paths = {QString::fromStdString(records.path())};
    ui::FindControl<QPushButton>(dialog, res::kRetrieveAllButton)->click();
    QVERIFY(dialog.working());
    // The operation listed the ports anew: the row of the board that went is gone.
    QVERIFY(!RowOf(dialog, "alpha"));
    const int row = *RowOf(dialog, "beta");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.table()->bar(row)->value() > 10, kRunLimitMs);
    beta.terminate();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(OutcomeOf(dialog, "beta").startsWith("unplugged; failed: "),
                              qPrintable(OutcomeOf(dialog, "beta")), kRunLimitMs);
  }
};

}  // namespace doraviz::test

QTEST_MAIN(doraviz::test::AllBoardsPortsEndToEndTest)
#include "all_boards_ports_e2e_test.moc"
