// The All Boards dialog offscreen, against several simulated boards on the virtual clock: the
// table the probe fills, each operation on every board compared with what the single-board
// operation sends one board, a failing board among good ones, a stop in the middle of the image,
// and the main window's board buttons while the dialog works.
#include <QCheckBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/firmware/firmware_update.h"
#include "core/probe/probe_boards.h"
#include "core/receipt/sha256.h"
#include "core/retrieval/records_file_name.h"
#include "core/retrieval/upload.h"
#include "core/species/species_download.h"
#include "core/status/status_query.h"
#include "doraviz_version.h"
#include "support/firmware_image.h"
#include "support/json_value.h"
#include "support/recording_reporter.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"
#include "ui/all_boards/all_boards_dialog.h"
#include "ui/all_boards/every_board_run.h"
#include "ui/app/main_dialog.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/ui_test_support.h"

namespace doraviz::test {
namespace {

using test::GatedClock;
using ui::AllBoardsDialog;
using ui::BoardsTable;
using ui::FindControl;
namespace res = ui::res;

// Long enough for any run on the virtual clock, however busy the machine; it only bounds a hang.
constexpr int kRunLimitMs = 60000;

// What the single-board operations send one board with `config`, alone on its port: the probe,
// the status query, then the operation, one after the other as the windows run them.
struct Alone {
  SimWorld world;
  sim::BoardModel* board;
  RecordingReporter reporter;

  explicit Alone(const sim::BoardConfig& config) {
    board = &world.serial.addBoard("alone", config);
    ProbePort(world.env, "alone");
    AskBoardStatus(world.env, "alone");
  }
};

std::string UploadAlone(const sim::BoardConfig& config, const std::string& path) {
  Alone alone(config);
  if (std::optional<UploadJob> job =
          PrepareUpload(alone.world.env, "alone", path, config.recordCount(), alone.reporter))
    UploadThreadProc(std::move(*job), alone.reporter, alone.world.clock);
  return ReadBytes(path).value_or("(no file)");
}

std::vector<uint8_t> DownloadAlone(const sim::BoardConfig& config,
                                   std::vector<ShortcutEntry> table) {
  Alone alone(config);
  std::string port = "alone";
  DownloadSpeciesTable(alone.world.env, port, table, alone.reporter);
  return alone.board->state().received;
}

std::vector<uint8_t> UpdateAlone(const sim::BoardConfig& config, const std::string& imagePath) {
  Alone alone(config);
  std::string portName = "alone";
  LinkLogText log;
  if (const std::optional<FirmwareImage> image = ReadFirmwareImage(alone.reporter, imagePath))
    if (PortHandle port = OpenFirmwarePort(alone.world.env, alone.reporter, portName,
                                           static_cast<int32_t>(image->bytes.size())))
      FirmwareThreadProc(*image, port, alone.world.env, alone.reporter, log);
  return alone.board->state().received;
}

// The ports of one test, its scripted services and files, and the dialog (which goes first).
struct Fixture {
  SimWorld world;
  ScriptedServices scripted;
  ScratchFolder folder;
  std::map<std::string, sim::BoardConfig> configs;
  std::map<std::string, sim::BoardModel*> boards;
  std::unique_ptr<AllBoardsDialog> dialog;

  void addBoard(const std::string& port, const sim::BoardConfig& config = {}) {
    configs[port] = config;
    boards[port] = &world.serial.addBoard(port, config);
  }
  // Opens the dialog and lets its first probe end. The check after a firmware update is left
  // out unless `check`: the other rows are about the update itself.
  AllBoardsDialog& open(bool check = false) {
    dialog = std::make_unique<AllBoardsDialog>(world.env, scripted.services());
    dialog->show();
    FindControl<QCheckBox>(*dialog, res::kAllCheckAfterUpdate)->setChecked(check);
    return *dialog;
  }
  BoardsTable& table() { return *dialog->table(); }
  QPushButton* button(int id) { return FindControl<QPushButton>(*dialog, id); }
  QString summary() { return FindControl<QLabel>(*dialog, res::kSummaryLine)->text(); }
  QStringList column(BoardsTable::Column column) {
    QStringList texts;
    for (int row = 0; row < table().rows(); ++row) texts << table().text(row, column);
    return texts;
  }
  // What each board received since the dialog's first probe.
  std::map<std::string, size_t> marks;
  void markReceived() {
    for (const auto& [port, board] : boards) marks[port] = board->state().received.size();
  }
  std::vector<uint8_t> receivedSinceMark(const std::string& port) {
    const std::vector<uint8_t>& received = boards[port]->state().received;
    return {received.begin() + static_cast<std::ptrdiff_t>(marks[port]), received.end()};
  }
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder.file(name);
    WriteBytes(path, bytes);
    return path;
  }
};

// The one file in `folder` whose name starts with `prefix`, or nothing.
std::optional<std::string> FileStartingWith(const std::string& folder, const std::string& prefix) {
  std::optional<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    if (found) return std::nullopt;
    found = entry.path().string();
  }
  return found;
}

std::vector<ShortcutEntry> SpeciesTable() {
  return {{0, 0, "AB", "Salmon"},
          {1, 0, "", "Brown Trout"},
          {2, 0, "EF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"}};
}
const char* const kSpeciesFile = "AB,Salmon\n,Brown Trout\nEF,ABCDEFGHIJKLMNOPQRSTUVWXYZ123\n";

}  // namespace

class AllBoardsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every listed port gets a row as the dialog opens, in the words of the command line; "Find"
  // asks them all again.
  void tableFillsFromTheProbe() {
    Fixture fixture;
    sim::BoardConfig percent;
    percent.probeAnswer = '%';
    percent.typeName = "1B";
    percent.records = sim::MakeRecords(7);
    sim::BoardConfig other;
    other.probeAnswer = 'x';
    sim::BoardConfig gone;
    gone.hangUpAfterBytesSent = 4;  // found, then unplugged while it answers its status
    fixture.addBoard("ttyS0");
    fixture.world.serial.addSilentPort("ttyS1");
    fixture.addBoard("ttyS2");  // a board another program holds
    fixture.addBoard("ttyS3", percent);
    fixture.addBoard("ttyS4", other);
    fixture.addBoard("/dev/serial/by-id/usb-board", gone);
    fixture.addBoard("ttyS6");  // the system's console: never opened, whatever is there
    fixture.world.serial.makeConsole("ttyS6");
    fixture.world.serial.addUnopenablePort("ttyS7");
    const PortHandle held = fixture.world.serial.open("ttyS2", fixture.world.stop, nullptr);
    QVERIFY(held);
    std::string goneError;
    {
      SimWorld world;
      world.serial.addBoard("/dev/serial/by-id/usb-board", gone);
      ProbePort(world.env, "/dev/serial/by-id/usb-board");
      AskBoardStatus(world.env, "/dev/serial/by-id/usb-board", &goneError);
    }

    AllBoardsDialog& dialog = fixture.open();
    QCOMPARE(dialog.windowTitle(), QString("All Boards"));
    QVERIFY(dialog.isModal());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    // A port's row shows the last part of its name, the whole name on hovering.
    QCOMPARE(
        fixture.column(BoardsTable::kPort),
        (QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyS4", "usb-board", "ttyS6", "ttyS7"}));
    QCOMPARE(fixture.table().toolTip(5, BoardsTable::kPort),
             QString("/dev/serial/by-id/usb-board"));
    QCOMPARE(fixture.column(BoardsTable::kType), (QStringList{"1Q", "", "", "1B", "", "", "", ""}));
    QCOMPARE(fixture.column(BoardsTable::kStatus),
             (QStringList{"1Q:  ver 1.4   0/4000 records", "", "", "1B:  ver 1.4   7/4000 records",
                          "", "", "", ""}));
    QCOMPARE(fixture.column(BoardsTable::kOutcome),
             (QStringList{"found", "not a board",
                          "cannot be opened: the port is in use by another program", "found",
                          "not a board", "failed: " + QString::fromStdString(goneError),
                          "skipped: system console", "cannot be opened: no such port"}));
    QCOMPARE(fixture.summary(), QString("3 boards found on 8 ports; 2 ports could not be opened"));
    QCOMPARE(fixture.world.serial.openCount("ttyS6"), 0);
    QVERIFY(fixture.boards["ttyS6"]->state().commands.empty());
    for (const std::string port :
         {"ttyS0", "ttyS1", "ttyS3", "ttyS4", "/dev/serial/by-id/usb-board"}) {
      QVERIFY2(!fixture.world.serial.isOpen(port), port.c_str());
      // A port where a board answered is opened again for its status.
      const bool board = port == "ttyS0" || port == "ttyS3" || port.ends_with("usb-board");
      QCOMPARE(fixture.world.serial.openCount(port), board ? 2 : 1);
    }

    fixture.button(res::kFindAllButton)->click();
    QVERIFY(dialog.working());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QCOMPARE(fixture.world.serial.openCount("ttyS0"), 4);
    QCOMPARE(fixture.boards["ttyS0"]->state().commands,
             (std::vector<std::string>{"a#", "b#", "a#", "b#"}));
    QCOMPARE(fixture.column(BoardsTable::kOutcome)[0], QString("found"));
  }

  // Without the system's port list the dialog starts nothing and says why, in the command line's
  // words; its buttons stay on for another try.
  void aPortListThatCannotBeHadStartsNothing() {
    Fixture fixture;
    fixture.addBoard("ttyS0");
    fixture.world.serial.failListing();

    AllBoardsDialog& dialog = fixture.open();
    QVERIFY(!dialog.working());
    QCOMPARE(fixture.table().rows(), 0);
    QCOMPARE(fixture.summary(), QString("The serial ports cannot be listed."));
    QCOMPARE(fixture.world.serial.openCount("ttyS0"), 0);
    QVERIFY(fixture.button(res::kFindAllButton)->isEnabled());
  }

  // Each row names its port's adapter by serial number, or else by its description; a board
  // behind two names (a virtual port linked to its device) has one row and is asked once.
  void adapterColumnAndOneRowPerDevice() {
    Fixture fixture;
    fixture.addBoard("/dev/ttyS0");
    fixture.addBoard("/dev/ttyUSB0");
    PortIdentity ftdi;
    ftdi.description = "FTDI FT232R USB UART";
    ftdi.usb.emplace();
    ftdi.usb->vendorId = 0x0403;
    ftdi.usb->productId = 0x6001;
    ftdi.usb->serialNumber = "A50285BI";
    fixture.world.serial.setIdentity("/dev/ttyUSB0", ftdi);
    fixture.addBoard("/dev/ttyACM0");
    PortIdentity acm;
    acm.description = "Arduino Uno";
    acm.usb.emplace();
    fixture.world.serial.setIdentity("/dev/ttyACM0", acm);
    fixture.world.serial.addAlias("/run/user/1000/doraviz/ports/field-board", "/dev/ttyUSB0");

    fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.dialog->working(), kRunLimitMs);

    QCOMPARE(fixture.column(BoardsTable::kPort), (QStringList{"ttyS0", "ttyUSB0", "ttyACM0"}));
    QCOMPARE(fixture.column(BoardsTable::kAdapter), (QStringList{"", "A50285BI", "Arduino Uno"}));
    QCOMPARE(fixture.table().toolTip(1, BoardsTable::kAdapter),
             QString("FTDI FT232R USB UART, 0403:6001, serial A50285BI"));
    QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"found", "found", "found"}));
    QCOMPARE(fixture.summary(), QString("3 boards found on 3 ports"));
    QCOMPARE(fixture.world.serial.openCount("/dev/ttyUSB0"), 2);  // probe and status, once each
  }

  // Each board's file holds what its own upload writes, named as retrieve-all names it; a board
  // that fails leaves the others done.
  void retrieveAllWritesWhatEachUploadWrites() {
    Fixture fixture;
    sim::BoardConfig first, second, unacknowledged;
    first.records = sim::MakeRecords(300);
    second.typeName = "1B";
    second.records = sim::MakeRecords(5, 200);
    second.header = "Other,Header";
    unacknowledged.rawReplies["d#"] = "%x:";
    fixture.addBoard("ttyS0", first);
    fixture.addBoard("ttyS1", second);
    fixture.addBoard("ttyS2", unacknowledged);
    fixture.world.serial.addSilentPort("ttyS3");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    ScratchFolder records;
    fixture.scripted.files.paths = {QString::fromStdString(records.path())};
    fixture.button(res::kRetrieveAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.scripted.files.requests.back().caption,
             QString("Folder for the records files"));
    for (const auto& [port, type] : {std::pair{"ttyS0", "1Q"}, {"ttyS1", "1B"}}) {
      const std::optional<std::string> file =
          FileStartingWith(records.path(), std::string(type) + "_" + port + "_");
      QVERIFY2(file, port);
      QVERIFY(file->ends_with(".csv"));
      QCOMPARE(ReadBytes(*file), UploadAlone(fixture.configs[port], fixture.folder.file(port)));
    }
    QCOMPARE(fixture.column(BoardsTable::kOutcome),
             (QStringList{"done", "done",
                          "failed: ttyS2: the board did not acknowledge the records command",
                          "not a board"}));
    QCOMPARE(fixture.table().bar(0)->value(), 300);
    QCOMPARE(fixture.summary(), QString("2 of 3 boards uploaded completely"));
    QVERIFY(fixture.scripted.boxes.shown.empty());  // the outcomes are the rows', not boxes
  }

  // A Retrieve All leaves its report beside the records files: the command line's document, each
  // board's file with its digest; "Save Report..." writes the same report where the operator says.
  void retrieveAllLeavesItsReportAndSaveReportWritesIt() {
    Fixture fixture;
    sim::BoardConfig board;
    board.records = sim::MakeRecords(20);
    fixture.addBoard("ttyS0", board);
    fixture.world.serial.addSilentPort("ttyS1");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    QVERIFY(fixture.button(res::kSaveReportButton)->isEnabled());  // the first probe's report

    ScratchFolder records;
    fixture.scripted.files.paths = {QString::fromStdString(records.path())};
    fixture.button(res::kRetrieveAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    const std::optional<std::string> reportPath = FileStartingWith(records.path(), "report_");
    QVERIFY(reportPath);
    QVERIFY(reportPath->ends_with(".json"));
    const std::optional<std::string> report = ReadBytes(*reportPath);
    QVERIFY(report);
    const JsonValue doc = ParseJson(*report);
    QCOMPARE(doc["command"].str(), std::string("retrieve-all"));
    QCOMPARE(doc["folder"].str(), records.path());
    QCOMPARE(doc["doraviz_version"].str(), std::string(DORAVIZ_VERSION));
    QCOMPARE(doc["boards"].array().size(), size_t{2});
    const JsonValue& first = doc["boards"][0];
    QCOMPARE(first["port"].str(), std::string("ttyS0"));
    QCOMPARE(first["outcome"].str(), std::string("ok"));
    QCOMPARE(first["version"].num(), 104.0);
    QCOMPARE(first["records_received"].num(), 20.0);
    const std::optional<std::string> file = ReadBytes(first["file"].str());
    QVERIFY(file);
    QCOMPARE(first["sha256"].str(), Sha256Hex(*file));
    QCOMPARE(doc["boards"][1]["outcome"].str(), std::string("no-board"));
    QCOMPARE(doc["summary"]["complete"].num(), 1.0);
    QCOMPARE(doc["summary"]["text"].str(), fixture.summary().toStdString());

    const std::string saved = fixture.folder.file("saved.json");
    fixture.scripted.files.paths = {QString::fromStdString(saved)};
    fixture.button(res::kSaveReportButton)->click();
    QCOMPARE(ReadBytes(saved), report);
  }

  // A board's text shows in the table with its control characters written out; its file keeps a
  // readable name, "unknown" for a board whose status was not understood.
  void aBoardsTextIsWrittenOutAndItsFileNamedReadably() {
    Fixture fixture;
    sim::BoardConfig faking, north;
    faking.typeName = "1Q\x1b[2J\nTrying x...Found!";
    faking.records = sim::MakeRecords(3);
    north.rawReplies["b#"] = "north\x1b]0;t\x07,104,2,10";
    north.records = sim::MakeRecords(2);  // as many as its status says: a complete upload
    fixture.addBoard("ttyS0", faking);
    fixture.addBoard("north-01", north);
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    ScratchFolder records;
    fixture.scripted.files.paths = {QString::fromStdString(records.path())};
    fixture.button(res::kRetrieveAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.column(BoardsTable::kType),
             (QStringList{"1Q\\x1b[2J\\nTrying x...Found!", "????"}));
    QCOMPARE(fixture.column(BoardsTable::kStatus),
             (QStringList{"1Q\\x1b[2J\\nTrying x...Found!:  ver 1.4   3/4000 records",
                          kFallbackStatusLine}));
    QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"done", "done"}));
    QVERIFY(FileStartingWith(records.path(), "1Q_[2J_Trying x...Found!_ttyS0_"));
    QVERIFY(FileStartingWith(records.path(), "unknown_north-01_"));
  }

  // "Stop" in the middle of a board's records: its records are not all there, so no file has
  // the name a complete board's file has; what came is in the partial file of that name.
  void stopMidRecordsKeepsWhatCameUnderThePartialName() {
    Fixture fixture;
    sim::BoardConfig config;
    config.records = sim::MakeRecords(2000);
    fixture.addBoard("ttyS0", config);
    GatedClock clock(fixture.world.clock, 5);
    Environment env{fixture.world.serial, clock, fixture.world.stop};
    fixture.dialog = std::make_unique<AllBoardsDialog>(env, fixture.scripted.services());
    fixture.dialog->show();
    AllBoardsDialog& dialog = *fixture.dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    ScratchFolder records;
    fixture.scripted.files.paths = {QString::fromStdString(records.path())};
    fixture.button(res::kRetrieveAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(clock.held(), kRunLimitMs);
    fixture.button(res::kStopButton)->click();
    clock.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    const QString outcome = fixture.table().text(0, BoardsTable::kOutcome);
    QVERIFY2(outcome.startsWith("stopped at "), qPrintable(outcome));
    // The records received, and beside them the run's report, which says where they are.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(records.path()))
      if (entry.path().filename().string().rfind("report_", 0) != 0)
        names.push_back(entry.path().filename().string());
    QCOMPARE(names.size(), size_t{1});
    const std::optional<std::string> reportPath = FileStartingWith(records.path(), "report_");
    QVERIFY(reportPath);
    const JsonValue report = ParseJson(ReadBytes(*reportPath).value_or(""));
    QCOMPARE(report["boards"][0]["outcome"].str(), std::string("stopped"));
    // The same file, whichever separator the platform's path takes.
    const std::string partialFile = report["boards"][0]["partial_file"].str();
    QVERIFY2(Utf8Path(partialFile) == Utf8Path(records.file(names[0])), partialFile.c_str());
    QVERIFY2(names[0].rfind("1Q_ttyS0_", 0) == 0 && names[0].ends_with(".partial.csv"),
             names[0].c_str());
    const std::optional<std::string> kept = ReadBytes(records.file(names[0]));
    QVERIFY(kept);
    const std::string whole = UploadAlone(config, fixture.folder.file("alone.csv"));
    QVERIFY(kept->size() > config.header.size() + 255);
    QVERIFY(kept->size() < whole.size());
    QVERIFY(*kept == whole.substr(0, kept->size()));
    fixture.dialog.reset();  // before the clock it runs on
  }

  void anExistingFileIsNeverReplaced() {
    ScratchFolder folder;
    WriteBytes(folder.file("1Q_ttyS0_20240102-030405.csv"), "old");
    WriteBytes(folder.file("1Q_ttyS0_20240102-030405-2.csv"), "old");
    QCOMPARE(UnusedPath(folder.file("1Q_ttyS0_20240102-030405.csv")),
             folder.file("1Q_ttyS0_20240102-030405-3.csv"));
    QCOMPARE(UnusedPath(folder.file("new.trace")), folder.file("new.trace"));
    std::filesystem::create_directory(folder.file("a.d"));
    WriteBytes(folder.file("a.d/name"), "old");
    QCOMPARE(UnusedPath(folder.file("a.d/name")), folder.file("a.d/name-2"));
#ifndef _WIN32
    // A link to nothing takes its name too: a file made there would appear where it points.
    std::filesystem::create_symlink(folder.file("elsewhere.csv"), folder.file("link.csv"));
    QCOMPARE(UnusedPath(folder.file("link.csv")), folder.file("link-2.csv"));
    QVERIFY(!std::filesystem::exists(folder.file("elsewhere.csv")));
#endif
  }

  // The file is read and shown once; each board gets what its own download sends it.
  void downloadShortcutsSendsWhatEachDownloadSends() {
    Fixture fixture;
    sim::BoardConfig refusing;
    refusing.silentTo.emplace("f");
    fixture.addBoard("ttyS0");
    fixture.addBoard("ttyS1", refusing);
    fixture.addBoard("ttyS2");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    fixture.markReceived();

    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("table.bcf", kSpeciesFile))};
    fixture.button(res::kShortcutsAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(ui::QtFileFilter(fixture.scripted.files.requests.back().filter),
             QString("Board Configuration Files (*.bcf)"));
    auto* list = FindControl<QTreeWidget>(dialog, res::kAllShortcutList);
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(2)->text(0), QString("C"));
    QCOMPARE(list->topLevelItem(2)->text(2), QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ123"));
    for (const std::string port : {"ttyS0", "ttyS1", "ttyS2"})
      QCOMPARE(fixture.receivedSinceMark(port),
               DownloadAlone(fixture.configs[port], SpeciesTable()));
    QCOMPARE(fixture.column(BoardsTable::kOutcome),
             (QStringList{"done", "failed: Timeout waiting for handshake", "done"}));
    QCOMPARE(fixture.table().bar(0)->value(), 3);
    QCOMPARE(fixture.summary(), QString("2 of 3 boards took the species table"));
  }

  // A file of more than 26 lines: the operator is told the rest was not read, and every board is
  // sent the first 26.
  void aLongShortcutFileIsToldAndItsFirst26Sent() {
    Fixture fixture;
    fixture.addBoard("ttyS0");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    std::string lines;
    for (int i = 1; i <= 27; ++i) lines += "C" + std::to_string(i) + ",Name\n";
    fixture.scripted.files.paths = {QString::fromStdString(fixture.writeFile("long.bcf", lines))};
    fixture.button(res::kShortcutsAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.scripted.boxes.shown.size(), size_t{1});
    QCOMPARE(fixture.scripted.boxes.shown[0].text, QString(kShortcutLinesNotReadText));
    QCOMPARE(FindControl<QTreeWidget>(dialog, res::kAllShortcutList)->topLevelItemCount(), 26);
    QCOMPARE(fixture.boards["ttyS0"]->state().speciesLines.size(), size_t{26});
    QCOMPARE(fixture.column(BoardsTable::kOutcome), QStringList{"done"});
  }

  // Every text column is as wide as its widest text, so a long status line and a failure's
  // reason read whole without hovering; the dialog can be made larger, and the table takes what it
  // grows by while the buttons keep to the bottom edge.
  void columnsFitTheirTextsAndTheTableGrows() {
    Fixture fixture;
    sim::BoardConfig full;
    full.records = sim::MakeRecords(3000);
    fixture.addBoard("ttyS0", full);
    fixture.addBoard("ttyS1");
    const PortHandle held = fixture.world.serial.open("ttyS1", fixture.world.stop, nullptr);
    QVERIFY(held);
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    BoardsTable& table = fixture.table();
    QCOMPARE(table.text(0, BoardsTable::kStatus), QString("1Q:  ver 1.4   3000/4000 records"));
    QVERIFY(table.text(1, BoardsTable::kOutcome).startsWith("cannot be opened: "));
    const QFontMetrics metrics(table.font());
    for (auto column : {BoardsTable::kPort, BoardsTable::kAdapter, BoardsTable::kType,
                        BoardsTable::kStatus, BoardsTable::kOutcome})
      for (int row = 0; row < table.rows(); ++row) {
        const QString text = table.text(row, column);
        QVERIFY2(table.header()->sectionSize(column) >= metrics.horizontalAdvance(text),
                 qPrintable(text + " is cut"));
      }

    // Larger: the table grows by as much; the buttons and the summary move down with the edge.
    const QSize smallest = dialog.size();
    QCOMPARE(dialog.minimumSize(), smallest);
    QVERIFY(dialog.maximumSize().width() > smallest.width());
    QVERIFY(dialog.maximumSize().height() > smallest.height());
    const QRect tableBefore = table.geometry();
    QWidget* stop = ControlById(dialog, res::kStopButton);
    QWidget* summary = ControlById(dialog, res::kSummaryLine);
    const QRect stopBefore = stop->geometry();
    const QRect summaryBefore = summary->geometry();
    dialog.resize(smallest + QSize(200, 120));
    QCOMPARE(table.geometry().size(), tableBefore.size() + QSize(200, 120));
    QCOMPARE(stop->geometry(), stopBefore.translated(0, 120));
    QCOMPARE(summary->geometry().width(), summaryBefore.width() + 200);
    QVERIFY(table.geometry().bottom() < summary->geometry().top());
    QVERIFY(ControlById(dialog, res::kAllShortcutList)->geometry().bottom() < dialog.height());
  }

  // A table no board can take is refused with the download's own words, before any port opens.
  void aRefusedShortcutFileTouchesNoPort() {
    Fixture fixture;
    fixture.addBoard("ttyS0");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    const int opened = fixture.world.serial.openCount("ttyS0");
    const std::string path = fixture.writeFile("bad.bcf", "AB,Salmon\nC\rD,Trout\n");
    ShortcutTable table;
    int32_t count = 0;
    RecordingReporter reader;
    QCOMPARE(ReadShortcutFile(path, table, count, reader), 0);
    const std::optional<std::string> refusal =
        SpeciesTableRefusal(std::span<const ShortcutEntry>(table.data(), size_t(count)));
    QVERIFY(refusal);

    const QString missing = QString::fromStdString(fixture.folder.file("missing.bcf"));
    fixture.scripted.files.paths = {QString::fromStdString(path), missing};
    fixture.button(res::kShortcutsAllButton)->click();
    fixture.button(res::kShortcutsAllButton)->click();

    QCOMPARE(fixture.scripted.boxes.shown.size(), size_t{2});
    QCOMPARE(fixture.scripted.boxes.shown[0].caption, QString(kSpeciesDownloadCaption));
    QCOMPARE(fixture.scripted.boxes.shown[0].text, QString::fromStdString(*refusal));
    QCOMPARE(fixture.scripted.boxes.shown[1].text, "Can't open " + missing + ": no such file");
    QVERIFY(!dialog.working());
    QCOMPARE(fixture.world.serial.openCount("ttyS0"), opened);
    QCOMPARE(FindControl<QTreeWidget>(dialog, res::kAllShortcutList)->topLevelItemCount(), 2);
  }

  // Each board gets what its own update sends it, traced into a file of its own; a board
  // unplugged in the middle of the image fails alone.
  void updateFirmwareSendsWhatEachUpdateSends() {
    Fixture fixture;
    sim::BoardConfig unplugged;
    unplugged.hangUpAfterImageBytes = 300;
    fixture.addBoard("ttyS0");
    fixture.addBoard("ttyS1", unplugged);
    fixture.addBoard("ttyS2");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    fixture.markReceived();

    const std::string image = fixture.writeFile("new.eeprom", MakeImage(600));
    ScratchFolder traces;
    fixture.scripted.files.paths = {QString::fromStdString(image),
                                    QString::fromStdString(traces.path())};
    FindControl<QCheckBox>(dialog, res::kTraceCheck)->setChecked(true);
    fixture.scripted.boxes.answers = {true};  // the one question before the boards are updated
    fixture.button(res::kFirmwareAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.scripted.files.requests[0].initialName, QString("*.eeprom"));
    QCOMPARE(fixture.scripted.files.requests[1].caption, QString("Folder for the trace files"));
    for (const std::string port : {"ttyS0", "ttyS1", "ttyS2"}) {
      QCOMPARE(fixture.receivedSinceMark(port), UpdateAlone(fixture.configs[port], image));
      const std::optional<std::string> trace = FileStartingWith(traces.path(), "1Q_" + port + "_");
      QVERIFY2(trace && trace->ends_with(".trace"), port.c_str());
      QVERIFY(ReadBytes(*trace)->find(" ms)>>%h,1,115200#\r\n") != std::string::npos);
    }
    QVERIFY(fixture.boards["ttyS0"]->state().burned);
    QCOMPARE(fixture.boards["ttyS1"]->state().burnCount, 0);
    QCOMPARE(fixture.column(BoardsTable::kOutcome),
             (QStringList{"done", "failed: " + QString(kImageSendFailedText), "done"}));
    QCOMPARE(fixture.summary(),
             QString("2 of 3 boards took the image and were sent the burn command"));
    // The question, and no box of any board's own: the outcomes are the rows'.
    QCOMPARE(fixture.scripted.boxes.shown.size(), size_t{1});
    QVERIFY(fixture.scripted.boxes.shown[0].question);
  }

  // A damaged image is asked about once for every board; the answer holds for all of them.
  void checksumQuestionAskedOnce_data() {
    QTest::addColumn<bool>("send");
    QTest::newRow("sent") << true;
    QTest::newRow("declined") << false;
  }
  void checksumQuestionAskedOnce() {
    QFETCH(bool, send);
    Fixture fixture;
    for (const std::string port : {"ttyS0", "ttyS1", "ttyS2"}) fixture.addBoard(port);
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    fixture.markReceived();

    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("damaged.eeprom", MakeImage(40, 5)))};
    // The damaged image's question first; sent, the boards are named in a question of their own.
    fixture.scripted.boxes.answers = {send, true};
    fixture.button(res::kFirmwareAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.scripted.boxes.shown.size(), size_t(send ? 2 : 1));
    QVERIFY(fixture.scripted.boxes.shown[0].question);
    QCOMPARE(fixture.scripted.boxes.shown[0].caption, QString(kFirmwareCaption));
    QVERIFY(fixture.scripted.boxes.shown[0].text.contains("0x05"));
    for (const std::string port : {"ttyS0", "ttyS1", "ttyS2"}) {
      // The board refuses to burn a damaged image, but it was sent the burn command.
      QCOMPARE(fixture.boards[port]->state().burnCount, send ? 1 : 0);
      if (!send) QVERIFY(fixture.receivedSinceMark(port).empty());
    }
    if (send)
      QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"done", "done", "done"}));
  }

  // Once every board's status is in, one question names the boards to be updated and the image,
  // before any board hears a byte of the update; a board whose status reply was not understood is
  // not named, and is skipped whatever the answer.
  void firmwareAsksOnceNamingTheBoardsAndTheImage_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void firmwareAsksOnceNamingTheBoardsAndTheImage() {
    QFETCH(bool, yes);
    Fixture fixture;
    sim::BoardConfig strange, newer;
    strange.typeName = "X9";  // a reply that is not understood
    newer.typeName = "1R";
    newer.versionCode = 112;
    fixture.addBoard("ttyS0");
    fixture.addBoard("ttyS1", strange);
    fixture.addBoard("ttyS2", newer);
    // Asked through boxes that note what the rows said at that moment.
    struct : ui::MessageBoxes {
      void show(QWidget*, const QString&, const QString&) override { ++shown; }
      bool ask(QWidget*, const QString& caption, const QString& text) override {
        asked << caption + ": " + text;
        rowsWhenAsked = fixture->column(BoardsTable::kOutcome);
        for (const auto& [port, board] : fixture->boards)
          receivedWhenAsked += fixture->receivedSinceMark(port).size();
        return answer;
      }
      Fixture* fixture = nullptr;
      bool answer = false;
      int shown = 0;
      QStringList asked, rowsWhenAsked;
      size_t receivedWhenAsked = 0;
    } boxes;
    boxes.fixture = &fixture;
    boxes.answer = yes;
    fixture.dialog = std::make_unique<AllBoardsDialog>(
        fixture.world.env,
        ui::WindowServices{boxes, fixture.scripted.files, fixture.scripted.editor});
    AllBoardsDialog& dialog = *fixture.dialog;
    dialog.show();
    FindControl<QCheckBox>(dialog, res::kAllCheckAfterUpdate)->setChecked(false);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    fixture.markReceived();

    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("new.eeprom", MakeImage(600)))};
    fixture.button(res::kFirmwareAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(boxes.asked, QStringList{QString(kFirmwareCaption) +
                                      ": Update the firmware of 2 boards?\nttyS0: 1Q ver 1.4\n"
                                      "ttyS2: 1R ver 1.12\nImage new.eeprom: 600 bytes, checksum "
                                      "correct."});
    QCOMPARE(boxes.rowsWhenAsked,
             (QStringList{"found", "skipped: its status reply was not understood", "found"}));
    // Every board had been probed and asked for its status again, and nothing more.
    QCOMPARE(boxes.receivedWhenAsked, size_t{3 * 4});
    QCOMPARE(boxes.shown, 0);
    const std::vector<uint8_t> probeAndStatus{'a', '#', 'b', '#'};
    QCOMPARE(fixture.receivedSinceMark("ttyS1"), probeAndStatus);
    QCOMPARE(fixture.boards["ttyS1"]->state().versionCode, 104);
    const QString skipped = "skipped: its status reply was not understood";
    if (yes) {
      for (const std::string port : {"ttyS0", "ttyS2"}) {
        QVERIFY(fixture.boards[port]->state().burned);
        QCOMPARE(fixture.receivedSinceMark(port),
                 UpdateAlone(fixture.configs[port], fixture.folder.file("new.eeprom")));
      }
      QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{"done", skipped, "done"}));
      QCOMPARE(fixture.summary(), QString("2 of 3 boards took the image and were sent the burn "
                                          "command; 1 board skipped"));
    } else {
      for (const std::string port : {"ttyS0", "ttyS2"})
        QCOMPARE(fixture.receivedSinceMark(port), probeAndStatus);
      const QString declined = "skipped: the update was declined";
      QCOMPARE(fixture.column(BoardsTable::kOutcome), (QStringList{declined, skipped, declined}));
      QCOMPARE(fixture.summary(), QString("0 of 3 boards took the image and were sent the burn "
                                          "command; 3 boards skipped"));
    }
  }

  // The real box: No is its default, so Enter leaves every board alone.
  void firmwareQuestionDefaultsToNo() {
    Fixture fixture;
    fixture.addBoard("ttyS0");
    ui::DesktopMessageBoxes boxes;
    fixture.dialog = std::make_unique<AllBoardsDialog>(
        fixture.world.env,
        ui::WindowServices{boxes, fixture.scripted.files, fixture.scripted.editor});
    AllBoardsDialog& dialog = *fixture.dialog;
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    fixture.markReceived();
    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("new.eeprom", MakeImage(40)))};

    QString text;
    bool noIsDefault = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      text = box->text();
      noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
      QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    fixture.button(res::kFirmwareAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QVERIFY2(text.startsWith("Update the firmware of 1 board?\nttyS0: 1Q ver 1.4\n"),
             qPrintable(text));
    QVERIFY(noIsDefault);
    QCOMPARE(fixture.receivedSinceMark("ttyS0"), (std::vector<uint8_t>{'a', '#', 'b', '#'}));
    QCOMPARE(fixture.boards["ttyS0"]->state().burnCount, 0);
  }

  // "Stop" in the middle of the image, and closing the dialog there: no board is sent the burn
  // command, the workers are waited for and each row says where its board stopped.
  void stopMidImageSendsNoBurnCommand_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Stop") << false;
    QTest::newRow("closing the dialog") << true;
  }
  void stopMidImageSendsNoBurnCommand() {
    QFETCH(bool, byClosing);
    Fixture fixture;
    for (const std::string port : {"ttyS0", "ttyS1", "ttyS2"}) fixture.addBoard(port);
    fixture.world.serial.addSilentPort("ttyS3");
    AllBoardsDialog& dialog = fixture.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("new.eeprom", MakeImage(600)))};
    fixture.scripted.boxes.answers = {true};
    fixture.button(res::kFirmwareAllButton)->click();
    // Each board waits until its bar shows a chunk sent: the first to show one is stopped there.
    int stoppedRow = -1;
    for (int row = 0; row < 3; ++row)
      connect(fixture.table().bar(row), &QProgressBar::valueChanged, &dialog, [&, row](int value) {
        if (stoppedRow >= 0 || value < 256) return;
        stoppedRow = row;
        if (byClosing)
          QMetaObject::invokeMethod(
              &dialog, [&] { dialog.reject(); }, Qt::QueuedConnection);
        else
          fixture.button(res::kStopButton)->click();
      });
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QVERIFY(stoppedRow >= 0);
    QCOMPARE(dialog.isVisible(), !byClosing);
    for (const auto& [port, board] : fixture.boards) {
      QCOMPARE(board->state().burnCount, 0);
      QVERIFY(board->state().image.size() < 600);
      QVERIFY(!fixture.world.serial.isOpen(port));
    }
    if (!byClosing)
      QCOMPARE(fixture.table().text(stoppedRow, BoardsTable::kOutcome),
               QString("stopped at 256 of 600 image bytes"));
    // The others stopped wherever they stood.
    for (const QString& outcome : fixture.column(BoardsTable::kOutcome).mid(0, 3))
      QVERIFY2(outcome.startsWith("stopped "), qPrintable(outcome));
    // A board whose probe the stop cut short counts only as a port not probed to the end.
    const QString summary = fixture.summary();
    QVERIFY2(summary.startsWith("Stopped: 0 of "), qPrintable(summary));
    QVERIFY2(summary.contains(" boards took the image and were sent the burn command; "),
             qPrintable(summary));
    QVERIFY2(summary.endsWith(QString("; no board was sent the burn command after it; a board not "
                                      "updated ") +
                              kNotBurnedText),
             qPrintable(summary));
  }

  // While the dialog works, no single-board operation can be started from the main window.
  void mainWindowBoardButtonsOffWhileTheDialogWorks() {
    Fixture fixture;
    fixture.addBoard("ttyS0");
    const std::string image = fixture.writeFile("new.eeprom", MakeImage(600));
    ui::CDoravizDlg window(fixture.world.env, fixture.scripted.services());
    window.show();
    const QList<int> boardControls = {res::kPortList, res::kFindButton, res::kRetrieveButton,
                                      res::kManageButton, res::kSendGButton};
    auto enabled = [&] {
      QList<bool> states;
      for (int id : boardControls) states << ui::ControlById(window, id)->isEnabled();
      return states;
    };
    QList<bool> whileWorking, afterwards;
    QString caption;
    WhenModalOpens([&](QDialog& opened) {
      auto& dialog = static_cast<AllBoardsDialog&>(opened);
      caption = dialog.windowTitle();
      // Its first probe ends before the update begins.
      if (!QTest::qWaitFor([&] { return !dialog.working(); }, kRunLimitMs)) {
        dialog.close();
        return;
      }
      fixture.scripted.files.paths = {QString::fromStdString(image)};
      fixture.scripted.boxes.answers = {true};
      FindControl<QPushButton>(dialog, res::kFirmwareAllButton)->click();
      connect(dialog.table()->bar(0), &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value == 256) whileWorking = enabled();
      });
      if (QTest::qWaitFor([&] { return !dialog.working(); }, kRunLimitMs)) afterwards = enabled();
      dialog.close();
    });
    QTest::mouseClick(ui::ControlById(window, res::kAllBoardsButton), Qt::LeftButton);

    QCOMPARE(caption, QString("All Boards"));
    QCOMPARE(whileWorking, (QList<bool>{false, false, false, false, false}));
    QCOMPARE(afterwards, (QList<bool>{true, true, true, true, true}));
    QVERIFY(fixture.boards["ttyS0"]->state().burned);
    QVERIFY(!fixture.world.serial.isOpen("ttyS0"));
  }

  // With the box checked (as the dialog opens) each board's worker waits for its restart and
  // reads its version back: each row says what the board runs and its Status column shows it as
  // it answered, and the summary counts the new versions on a line of its own.
  void firmwareCheckTellsWhatEachBoardRuns() {
    using AfterBurn = sim::BoardConfig::AfterBurn;
    Fixture fixture;
    sim::BoardConfig renewed, kept, gone;
    renewed.bootTime = kept.bootTime = std::chrono::seconds(12);
    kept.afterBurn = AfterBurn::kOldFirmware;
    gone.afterBurn = AfterBurn::kNeverBack;
    fixture.addBoard("ttyS0", renewed);
    fixture.addBoard("ttyS1", kept);
    fixture.addBoard("ttyS2", gone);
    AllBoardsDialog& dialog = fixture.open(/*check=*/true);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("new.eeprom", MakeImage(600)))};
    fixture.scripted.boxes.answers = {true};
    fixture.button(res::kFirmwareAllButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.column(BoardsTable::kOutcome),
             (QStringList{"now runs version 2.00 (was 1.04)",
                          "still runs version 1.04 after restarting", "did not come back"}));
    QCOMPARE(fixture.table().text(0, BoardsTable::kStatus),
             QString("1Q:  ver 2.0   0/4000 records"));
    QCOMPARE(fixture.summary(),
             QString("3 of 3 boards took the image and were sent the burn command\n"
                     "Firmware Check: 1 of 3 boards now run a new version (2.00 on 1 board; 1 "
                     "board still runs its old version 1.04; 1 board did not come back)"));
    QCOMPARE(fixture.boards["ttyS0"]->state().commands.back(), std::string("b#"));
  }

  // Stop while the boards restart ends the wait at once: the row says the check was not
  // finished, and the board heard nothing after its burn command.
  void stopDuringTheCheckEndsTheWait() {
    Fixture fixture;
    sim::BoardConfig gone;
    gone.afterBurn = sim::BoardConfig::AfterBurn::kNeverBack;
    fixture.addBoard("ttyS0", gone);
    AllBoardsDialog& dialog = fixture.open(/*check=*/true);
    // A wait with no end of its own: only the stop can end it.
    dialog.setFirmwareCheckTiming(
        {std::chrono::seconds(10), std::chrono::seconds(1), std::chrono::hours(24 * 365)});
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);
    fixture.scripted.files.paths = {
        QString::fromStdString(fixture.writeFile("new.eeprom", MakeImage(600)))};
    fixture.scripted.boxes.answers = {true};
    fixture.button(res::kFirmwareAllButton)->click();
    QTRY_COMPARE_WITH_TIMEOUT(fixture.table().text(0, BoardsTable::kOutcome),
                              QString("waiting for the board to restart"), kRunLimitMs);
    fixture.button(res::kStopButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.working(), kRunLimitMs);

    QCOMPARE(fixture.table().text(0, BoardsTable::kOutcome), QString("not finished"));
    QVERIFY2(fixture.summary().contains("Firmware Check: 0 of 1 board now runs a new version (1 "
                                        "board was not checked to the end)"),
             qPrintable(fixture.summary()));
    const std::vector<uint8_t>& heard = fixture.boards["ttyS0"]->state().received;
    QCOMPARE(std::vector<uint8_t>(heard.end() - 3, heard.end()),
             (std::vector<uint8_t>{0x23, 0xAA, 0x55}));
  }
};

}  // namespace doraviz::test

QTEST_MAIN(doraviz::test::AllBoardsTest)
#include "all_boards_test.moc"
