// The All Boards dialog offscreen, following the simulated world's port list while it is open: a
// port plugged in gets its row and is probed and asked at once, one unplugged says so in its row
// until the next Find, a second name of a board shown is no new board; and the files of a board
// on an adapter with a serial number are named by it.
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <regex>

#include "support/scratch_folder.h"
#include "support/sim_fixture.h"
#include "ui/all_boards/all_boards_dialog.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/ui_test_support.h"

namespace doraviz::test {
namespace {

using ui::AllBoardsDialog;
using ui::BoardsTable;
namespace res = ui::res;

// Long enough for any run on the virtual clock, however busy the machine; it only bounds a hang.
constexpr int kRunLimitMs = 60000;

PortIdentity Ftdi(const std::string& serial) {
  PortIdentity identity;
  identity.description = "FTDI FT232R USB UART";
  identity.usb.emplace();
  identity.usb->vendorId = 0x0403;
  identity.usb->productId = 0x6001;
  identity.usb->serialNumber = serial;
  identity.usb->interfaceNumber = 0;
  return identity;
}

struct Fixture {
  SimWorld world;
  ScriptedServices scripted;
  std::unique_ptr<AllBoardsDialog> dialog;

  AllBoardsDialog& open() {
    dialog = std::make_unique<AllBoardsDialog>(world.env, scripted.services());
    dialog->show();
    return *dialog;
  }
  BoardsTable& table() { return *dialog->table(); }
  QPushButton* button(int id) { return ui::FindControl<QPushButton>(*dialog, id); }
  QString summary() { return ui::FindControl<QLabel>(*dialog, res::kSummaryLine)->text(); }
  QStringList column(BoardsTable::Column column) {
    QStringList texts;
    for (int row = 0; row < table().rows(); ++row) texts << table().text(row, column);
    return texts;
  }
};

}  // namespace

class AllBoardsPortsTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsFollowThePortList() {
    Fixture fixture;
    fixture.world.serial.addBoard("/dev/ttyS0");
    fixture.world.serial.addSilentPort("/dev/ttyS1");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"found", "not a board"}));

    // Plugged in: a row of its own, probed and asked for its status, the others left alone.
    sim::BoardConfig counted;
    counted.typeName = "1R";
    counted.records = sim::MakeRecords(7);
    sim::BoardModel& plugged = fixture.world.serial.addBoard("/dev/ttyUSB0", counted);
    fixture.world.serial.setIdentity("/dev/ttyUSB0", Ftdi("A50285BI"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.table().rows(), 3, kRunLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QCOMPARE(fixture.column(BoardsTable::kPort), (QStringList{"ttyS0", "ttyS1", "ttyUSB0"}));
    QCOMPARE(fixture.column(BoardsTable::kAdapter), (QStringList{"", "", "A50285BI"}));
    QCOMPARE(fixture.table().text(2, BoardsTable::kStatus),
             QString("1R:  ver 1.4   7/4000 records"));
    QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"found", "not a board", "found"}));
    QCOMPARE(plugged.state().commands, (std::vector<std::string>{"a#", "b#"}));
    QCOMPARE(fixture.world.serial.openCount("/dev/ttyS0"), 2);         // the first Find's alone
    QCOMPARE(fixture.summary(), QString("1 board found on 2 ports"));  // the Find's own

    // Unplugged: the row stays and says so, with what it said before.
    fixture.world.serial.unplug("/dev/ttyS0");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.table().text(0, BoardsTable::kOutcome),
                              QString("unplugged; found"), kRunLimitMs);
    QCOMPARE(fixture.table().rows(), 3);

    // A second name of a board shown is that board; the next port plugged in is a new one, and a
    // port plugged in again after it went is a new row too.
    fixture.world.serial.addAlias("/run/user/1000/doraviz/ports/field-board", "/dev/ttyUSB0");
    fixture.world.serial.addSilentPort("/dev/ttyUSB1");
    fixture.world.serial.addBoard("/dev/ttyS0");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.table().rows(), 5, kRunLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QCOMPARE(fixture.column(BoardsTable::kPort),
             (QStringList{"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyS0"}));
    QCOMPARE(fixture.column(BoardsTable::kOutcome),
             (QStringList{"unplugged; found", "not a board", "found", "not a board", "found"}));

    // Find lists the ports anew: the unplugged row goes, each device once.
    fixture.world.serial.unplug("/dev/ttyUSB1");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.table().text(3, BoardsTable::kOutcome),
                              QString("unplugged; not a board"), kRunLimitMs);
    fixture.button(res::kFindAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QCOMPARE(fixture.column(BoardsTable::kPort), (QStringList{"ttyS1", "ttyUSB0", "ttyS0"}));
    QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"not a board", "found", "found"}));
  }

  // A row whose port went keeps saying so whatever its board's work says after: a board at work
  // on it fails as an unplugged board does, and its row tells both.
  void anUnpluggedRowKeepsItsWordThroughItsOutcome() {
    BoardsTable table;
    table.setPorts({NameOnlyIdentity("/dev/ttyUSB0"), NameOnlyIdentity("/dev/ttyUSB1")});
    table.setOutcome(0, "uploading");
    table.setUnplugged(0);
    QCOMPARE(table.text(0, BoardsTable::kOutcome), QString("unplugged; uploading"));
    table.setOutcome(0, "failed: the upload ended early", "Upload aborted: the upload ended early");
    QCOMPARE(table.text(0, BoardsTable::kOutcome),
             QString("unplugged; failed: the upload ended early"));
    QCOMPARE(table.toolTip(0, BoardsTable::kOutcome),
             QString("unplugged; Upload aborted: the upload ended early"));
    table.setUnplugged(0);  // told twice, said once
    QCOMPARE(table.text(0, BoardsTable::kOutcome),
             QString("unplugged; failed: the upload ended early"));
    QCOMPARE(table.text(1, BoardsTable::kOutcome), QString("probing"));
    QVERIFY(!table.unplugged(1));
  }

  // Retrieve All names the file of a board on an adapter with a serial number by that number, then
  // the port, then the type; a board without one as before.
  void filesOfABoardWithASerialNumberAreNamedByIt() {
    Fixture fixture;
    fixture.world.serial.addBoard("/dev/ttyS0");
    fixture.world.serial.addBoard("/dev/ttyUSB3");
    fixture.world.serial.setIdentity("/dev/ttyUSB3", Ftdi("A50285BI"));
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    ScratchFolder records;
    fixture.scripted.files.paths = {QString::fromStdString(records.path())};
    fixture.button(res::kRetrieveAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    // The records files, and beside them the run's report (report_*.json), left out here.
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(records.path()))
      if (!entry.path().filename().string().starts_with("report_"))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    QCOMPARE(names.size(), 2);
    QVERIFY2(
        std::regex_match(names[0].toStdString(), std::regex("1Q_ttyS0_[0-9]{8}-[0-9]{6}\\.csv")),
        qPrintable(names[0]));
    QVERIFY2(std::regex_match(names[1].toStdString(),
                              std::regex("A50285BI_ttyUSB3_1Q_[0-9]{8}-[0-9]{6}\\.csv")),
             qPrintable(names[1]));
  }
};

}  // namespace doraviz::test

QTEST_MAIN(doraviz::test::AllBoardsPortsTest)
#include "all_boards_ports_test.moc"
