// "Find..." and "&Retrieve Data..." in the main window against simulated boards on the virtual
// clock, with the file dialog and the message boxes scripted.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <future>

#include "core/platform/output_file.h"
#include "core/probe/probe_boards.h"
#include "core/report/port_open_failure.h"
#include "core/status/status_query.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/discovery/find_boards_dialog.h"
#include "ui/ui_test_support.h"

using doraviz::sim::BoardConfig;
using doraviz::sim::MakeRecords;
using doraviz::test::GatedClock;
using doraviz::test::RecordingEditorLauncher;
using doraviz::test::ScriptedFileDialogs;
using doraviz::test::ScriptedMessageBoxes;
using doraviz::test::SimWorld;
using doraviz::test::WhenModalOpens;
using doraviz::ui::CDoravizDlg;
using doraviz::ui::ControlById;
using doraviz::ui::FindControl;
using doraviz::ui::g_boardRecordCount;
using doraviz::ui::g_foundBoards;
namespace res = doraviz::ui::res;
namespace test = doraviz::test;

namespace {

BoardConfig Board(const std::string& type, int records) {
  BoardConfig config;
  config.typeName = type;
  config.records = MakeRecords(records);
  return config;
}

// The bytes the upload stores for a board: its header line, then its records with LF as CR LF.
std::string ExpectedFile(const BoardConfig& config) {
  std::string text;
  for (const std::string& record : config.records) text += record + "\r\n";
  return config.header + "\r" + test::TextModeBytes(text);
}

bool ProbeEnded(QDialog& find) {
  auto* dialog = qobject_cast<doraviz::ui::cFindBoards*>(&find);
  return dialog && dialog->probeDone();
}

// Ports whose open waits until the test lets it go: a port that takes its time, so the test can
// see the windows while the probe or a query is under way.
class HeldOpens final : public doraviz::SerialSystem {
 public:
  explicit HeldOpens(doraviz::SerialSystem& inner) : inner_(inner) {}
  void hold(const std::string& name) { held_.push_back(name); }
  void release() { released_.set_value(); }

  bool listPorts(std::vector<std::string>& names) override { return inner_.listPorts(names); }
  doraviz::PortHandle open(const std::string& name, const doraviz::StopRequest& stop,
                           std::string* error) override {
    if (std::find(held_.begin(), held_.end(), name) != held_.end()) releasedFuture_.wait();
    return inner_.open(name, stop, error);
  }
  bool usesWindowsPortNames() const override { return inner_.usesWindowsPortNames(); }

 private:
  doraviz::SerialSystem& inner_;
  std::vector<std::string> held_;  // set before the window opens, read by the workers
  std::promise<void> released_;
  std::shared_future<void> releasedFuture_ = released_.get_future().share();
};

// The boards, the file dialog, the message boxes and the editor of one test, and its main window
// (which goes first, once its workers have ended).
struct WindowFixture {
  explicit WindowFixture(bool windowsNames = false) : world(windowsNames) {}

  SimWorld world;
  test::ScratchFolder folder;
  ScriptedFileDialogs files;  // answers as if cancelled once its paths are used up
  ScriptedMessageBoxes boxes;
  RecordingEditorLauncher editor;
  std::unique_ptr<CDoravizDlg> dialog;

  CDoravizDlg& open() { return open(world.env); }
  CDoravizDlg& open(doraviz::Environment& env) {
    dialog = std::make_unique<CDoravizDlg>(env, doraviz::ui::WindowServices{boxes, files, editor});
    dialog->show();
    return *dialog;
  }
  void select(const QString& port) {
    const int index = dialog->addPortEntry(port);
    dialog->portList()->setCurrentIndex(index);
  }
  // The path the next save dialog answers with.
  QString chooseFile(const std::string& name) {
    const QString path = QString::fromStdString(folder.file(name));
    files.paths.push_back(path);
    return path;
  }
};

// A window whose uploads run on a GatedClock, held after the fifth chunk of a 2,000-record board
// on ttyS0, uploading into a file that holds yesterday's records.
struct HeldUploadFixture {
  WindowFixture window;
  GatedClock clock{window.world.clock, 5};
  doraviz::Environment env{window.world.serial, clock, window.world.stop};
  BoardConfig board = Board("1Q", 2000);
  std::unique_ptr<CDoravizDlg> dialog;
  QString path;
  const std::string old = "yesterday's records";

  CDoravizDlg& start() {
    window.world.serial.addBoard("ttyS0", board);
    path = window.chooseFile("records.csv");
    test::WriteBytes(path.toStdString(), old);
    doraviz::ui::g_boardStatus.reset();
    dialog = std::make_unique<CDoravizDlg>(
        env, doraviz::ui::WindowServices{window.boxes, window.files, window.editor});
    dialog->show();
    const int index = dialog->addPortEntry("ttyS0");
    dialog->portList()->setCurrentIndex(index);
    dialog->OnRetrieveData();
    return *dialog;
  }
  ~HeldUploadFixture() {
    clock.open();    // never left holding a worker
    dialog.reset();  // waits for it
  }
};

}  // namespace

class FindRetrieveWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The probe runs once, before the dialog shows; closing it refills the list in sort order,
  // selects the first entry and shows its status.
  void findFillsSortsAndShowsFirstStatus() {
    WindowFixture fixture;
    auto& serial = fixture.world.serial;
    serial.addBoard("ttyS2", Board("2B", 7));
    serial.addSilentPort("ttyS0");
    serial.addBoard("ttyS1", Board("1Q", 12));
    serial.addUnopenablePort("ttyS3");
    CDoravizDlg& dialog = fixture.open();
    dialog.addPortEntry("stale");

    QString caption, log;
    WhenModalOpens([&](QDialog& find) {
      caption = find.windowTitle();
      QTRY_VERIFY(ProbeEnded(find));
      log = FindControl<QPlainTextEdit>(find, res::kProbeLog)->toPlainText();
      QTest::mouseClick(ControlById(find, res::kOk), Qt::LeftButton);
    });
    QTest::mouseClick(ControlById(dialog, res::kFindButton), Qt::LeftButton);
    QTRY_VERIFY(!dialog.waitingForBoard());

    QCOMPARE(caption, QString("Find Boards"));
    QCOMPARE(log, QString("Trying ttyS2...Found!\nTrying ttyS0...\nTrying ttyS1...Found!\n"
                          "Trying ttyS3(err)\n"));
    QCOMPARE(g_foundBoards, (std::vector<std::string>{"ttyS2", "ttyS1"}));
    QCOMPARE(dialog.portList()->count(), 2);
    QCOMPARE(dialog.portList()->itemText(0), QString("ttyS1"));
    QCOMPARE(dialog.portList()->itemText(1), QString("ttyS2"));
    QCOMPARE(dialog.portList()->currentIndex(), 0);
    QCOMPARE(dialog.statusLine()->text(), QString("1Q:  ver 1.4   12/4000 records"));
    QCOMPARE(g_boardRecordCount, 12);
    // Probed once (OK does not probe again); the status asked of the first entry only.
    QCOMPARE(serial.openCount("ttyS0"), 1);
    QCOMPARE(serial.line("ttyS2")->board()->state().commands, (std::vector<std::string>{"a#"}));
    QCOMPARE(serial.line("ttyS1")->board()->state().commands,
             (std::vector<std::string>{"a#", "b#"}));
  }

  // The list reads as people name ports (the short name; on Windows the COM name with its
  // friendly name), shows the whole name on hovering, and every operation opens the whole name.
  void portListShowsReadableNamesAndOpensTheWholeName() {
    WindowFixture fixture;
    auto& serial = fixture.world.serial;
    const std::string usb = "/dev/ttyUSB0",
                      virtualPort = "/run/user/1000/doraviz/ports/field-board";
    serial.addBoard(usb, Board("1Q", 3));
    doraviz::PortIdentity ftdi;
    ftdi.description = "FTDI FT232R USB UART";
    serial.setIdentity(usb, ftdi);
    serial.addBoard(virtualPort, Board("1B", 5));
    CDoravizDlg& dialog = fixture.open();
    WhenModalOpens([](QDialog& find) {
      QTRY_VERIFY(ProbeEnded(find));
      find.accept();
    });
    dialog.OnFindBoards();
    QTRY_VERIFY(!dialog.waitingForBoard());

    QComboBox& list = *dialog.portList();
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.itemText(0), QString("field-board"));
    QCOMPARE(list.itemText(1), QString("ttyUSB0"));
    QCOMPARE(list.currentIndex(), 0);
    QCOMPARE(list.toolTip(), QString::fromStdString(virtualPort));
    QCOMPARE(dialog.statusLine()->text(), QString("1B:  ver 1.4   5/4000 records"));

    list.setCurrentIndex(1);
    QCOMPARE(list.toolTip(), QString::fromStdString(usb) + "\nFTDI FT232R USB UART");
    QCOMPARE(dialog.selectedPortName(), std::optional<std::string>(usb));
    const int opened = serial.openCount(usb);
    dialog.QueryBoardStatus();
    QTRY_VERIFY(!dialog.waitingForBoard());
    QCOMPARE(serial.openCount(usb), opened + 1);
    QCOMPARE(dialog.statusLine()->text(), QString("1Q:  ver 1.4   3/4000 records"));
  }
  void windowsPortListShowsTheFriendlyName() {
    WindowFixture fixture(/*windowsNames=*/true);
    auto& serial = fixture.world.serial;
    serial.addBoard("COM3", Board("1Q", 3));
    serial.addBoard("COM10", Board("1B", 5));
    doraviz::PortIdentity ftdi;
    ftdi.description = "USB Serial Port (COM10)";
    serial.setIdentity("COM10", ftdi);
    CDoravizDlg& dialog = fixture.open();
    WhenModalOpens([](QDialog& find) {
      QTRY_VERIFY(ProbeEnded(find));
      find.accept();
    });
    dialog.OnFindBoards();
    QTRY_VERIFY(!dialog.waitingForBoard());

    QComboBox& list = *dialog.portList();
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.itemText(0), QString("COM10 - USB Serial Port"));
    QCOMPARE(list.itemText(1), QString("COM3"));
    QCOMPARE(list.toolTip(), QString("\\\\.\\COM10\nUSB Serial Port (COM10)"));
    QCOMPARE(dialog.selectedPortName(), std::optional<std::string>("\\\\.\\COM10"));
    QCOMPARE(dialog.statusLine()->text(), QString("1B:  ver 1.4   5/4000 records"));
  }

  void findWithNoBoardEmptiesTheListAndKeepsTheStatus() {
    WindowFixture fixture;
    fixture.world.serial.addSilentPort("ttyS0");
    CDoravizDlg& dialog = fixture.open();
    dialog.addPortEntry("ttyS9");
    dialog.statusLine()->setText("kept");
    g_foundBoards = {"ttyS9"};  // found by an earlier Find, since unplugged
    WhenModalOpens([](QDialog& find) { find.reject(); });  // Esc refills the list as OK does
    dialog.OnFindBoards();
    QVERIFY(g_foundBoards.empty());
    QCOMPARE(dialog.portList()->count(), 0);
    QCOMPARE(dialog.statusLine()->text(), QString("kept"));
  }

  // The dialog shows at once and answers while a port takes its time: the log has a line per
  // port in the list's order from the start, each one's outcome coming as its port ends; OK waits
  // for nothing once the probe has ended. The text at the end is what it always was.
  void findShowsTheLogWhilePortsAnswer() {
    WindowFixture fixture;
    auto& serial = fixture.world.serial;
    serial.addBoard("ttyS0", Board("1Q", 3));
    serial.addBoard("ttyS1", Board("1R", 4));  // its open takes until the test lets it go
    serial.addSilentPort("ttyS2");
    HeldOpens held(serial);
    held.hold("ttyS1");
    doraviz::Environment env{held, fixture.world.clock, fixture.world.stop};
    CDoravizDlg& dialog = fixture.open(env);

    QString whileHeld, atEnd;
    bool doneWhileHeld = true;
    WhenModalOpens([&](QDialog& find) {
      auto* log = FindControl<QPlainTextEdit>(find, res::kProbeLog);
      QTRY_COMPARE(log->toPlainText(),
                   QString("Trying ttyS0...Found!\nTrying ttyS1\nTrying ttyS2...\n"));
      whileHeld = log->toPlainText();
      doneWhileHeld = ProbeEnded(find);
      held.release();
      QTRY_VERIFY(ProbeEnded(find));
      atEnd = log->toPlainText();
      QTest::mouseClick(ControlById(find, res::kOk), Qt::LeftButton);
    });
    dialog.OnFindBoards();
    QTRY_VERIFY(!dialog.waitingForBoard());

    QVERIFY(!doneWhileHeld);
    QCOMPARE(atEnd, QString("Trying ttyS0...Found!\nTrying ttyS1...Found!\nTrying ttyS2...\n"));
    QCOMPARE(g_foundBoards, (std::vector<std::string>{"ttyS0", "ttyS1"}));
    QCOMPARE(dialog.portList()->count(), 2);
    QCOMPARE(dialog.statusLine()->text(), QString("1Q:  ver 1.4   3/4000 records"));
  }

  // Closing the dialog by Esc or the close box before the probe has ended stops it: a port not
  // yet opened is sent nothing, the close waits for the ports under way, and the boards found by
  // then fill the list. OK waits for the probe's end and takes every board.
  void closingFindEarly_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stops");
    QTest::newRow("Esc") << "Esc" << true;
    QTest::newRow("close box") << "close" << true;
    QTest::newRow("OK") << "OK" << false;
  }
  void closingFindEarly() {
    QFETCH(QString, how);
    QFETCH(bool, stops);
    WindowFixture fixture;
    auto& serial = fixture.world.serial;
    serial.addBoard("ttyS0", Board("1Q", 3));
    serial.addBoard("ttyS1", Board("1R", 4));
    HeldOpens held(serial);
    held.hold("ttyS1");
    doraviz::Environment env{held, fixture.world.clock, fixture.world.stop};
    CDoravizDlg& dialog = fixture.open(env);

    bool closedAtTheEnd = false;
    QString note;
    WhenModalOpens([&](QDialog& find) {
      auto* log = FindControl<QPlainTextEdit>(find, res::kProbeLog);
      QTRY_COMPARE(log->toPlainText(), QString("Trying ttyS0...Found!\nTrying ttyS1\n"));
      // The held port is let go while the dialog waits for it to end.
      QTimer::singleShot(20, [&] {
        if (auto* shown = find.findChild<QLabel*>("waitingNote")) note = shown->text();
        held.release();
      });
      if (how == "Esc")
        QTest::keyClick(&find, Qt::Key_Escape);
      else if (how == "close")
        find.close();
      else
        QTest::mouseClick(ControlById(find, res::kOk), Qt::LeftButton);
      closedAtTheEnd = !find.isVisible() && ProbeEnded(find);
    });
    dialog.OnFindBoards();
    QTRY_VERIFY(!dialog.waitingForBoard());

    QVERIFY(closedAtTheEnd);  // closed once its worker had ended
    QCOMPARE(note, stops ? QString("Stopping the search...")
                         : QString("Waiting for the ports to answer..."));
    QVERIFY(!serial.isOpen("ttyS1"));
    if (stops) {
      QVERIFY(serial.line("ttyS1")->board()->state().received.empty());
      QCOMPARE(g_foundBoards, (std::vector<std::string>{"ttyS0"}));
    } else {
      QCOMPARE(g_foundBoards, (std::vector<std::string>{"ttyS0", "ttyS1"}));
    }
    QCOMPARE(dialog.portList()->count(), stops ? 1 : 2);
    QCOMPARE(dialog.statusLine()->text(), QString("1Q:  ver 1.4   3/4000 records"));
  }

  // An operation cannot start before the status of the chosen board has come: the buttons are
  // off meanwhile (the port list is not: a newer choice may come), so the upload sizes its
  // progress for the board chosen, never for the one before.
  void operationsWaitForTheChosenStatus() {
    WindowFixture fixture;
    fixture.world.serial.addBoard("ttyS0", Board("1Q", 250));
    fixture.world.serial.addBoard("ttyS1", Board("1R", 40));
    HeldOpens held(fixture.world.serial);
    held.hold("ttyS1");
    doraviz::Environment env{held, fixture.world.clock, fixture.world.stop};
    CDoravizDlg& dialog = fixture.open(env);
    const int first = dialog.addPortEntry("ttyS0");
    const int second = dialog.addPortEntry("ttyS1");
    dialog.portList()->setCurrentIndex(first);
    emit dialog.portList()->activated(first);
    QTRY_VERIFY(!dialog.waitingForBoard());
    QCOMPARE(g_boardRecordCount, 250);

    dialog.portList()->setCurrentIndex(second);
    emit dialog.portList()->activated(second);
    QTest::qWait(20);  // the window answers while the port takes its time
    QVERIFY(dialog.waitingForBoard());
    for (int id : {res::kFindButton, res::kRetrieveButton, res::kManageButton, res::kSendGButton,
                   res::kAllBoardsButton})
      QVERIFY2(!ControlById(dialog, id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(dialog.portList()->isEnabled());
    QCOMPARE(g_boardRecordCount, 250);

    held.release();
    QTRY_VERIFY(!dialog.waitingForBoard());
    QCOMPARE(g_boardRecordCount, 40);
    const QString path = fixture.chooseFile("records.csv");
    QTest::mouseClick(ControlById(dialog, res::kRetrieveButton), Qt::LeftButton);
    QCOMPARE(dialog.progressBar()->maximum(), 40);
    QTRY_COMPARE(fixture.boxes.shown.size(), size_t{1});
    QCOMPARE(fixture.boxes.shown[0].text, "40 records uploaded to " + path);
    QTRY_VERIFY(!dialog.workers().busy());
  }

  void retrieveWritesTheFileAndShowsTheMessage() {
    WindowFixture fixture;
    BoardConfig board = Board("1Q", 250);
    fixture.world.serial.addBoard("ttyS0", board);
    const QString path = fixture.chooseFile("records.csv");
    CDoravizDlg& dialog = fixture.open();
    fixture.select("ttyS0");
    g_boardRecordCount = 250;
    const auto& files = fixture.files;
    const auto& boxes = fixture.boxes;

    QTest::mouseClick(ControlById(dialog, res::kRetrieveButton), Qt::LeftButton);
    QCOMPARE(files.requests.size(), size_t{1});
    QCOMPARE(files.requests[0].filter, QString("Comma Separated Value Files (*.csv)|*.csv||"));
    QCOMPARE(files.requests[0].defaultSuffix, QString("csv"));
    QVERIFY(files.requests[0].refuseReadOnly);
    QCOMPARE(dialog.progressBar()->maximum(), 250);

    QTRY_COMPARE(boxes.shown.size(), size_t{1});
    QCOMPARE(boxes.shown[0].caption, QString("Upload complete"));
    QCOMPARE(boxes.shown[0].text, "250 records uploaded to " + path);
    QTRY_VERIFY(!dialog.workers().busy());
    QCOMPARE(dialog.progressBar()->value(), 0);  // back to 0 once the message was closed
    QCOMPARE(test::ReadBytes(path.toStdString()), ExpectedFile(board));
    QVERIFY(!fixture.world.serial.isOpen("ttyS0"));
  }

  void retrieveCancelledOpensNoPort() {
    WindowFixture fixture;
    fixture.world.serial.addBoard("ttyS0");
    const auto& files = fixture.files;  // answers as if cancelled
    CDoravizDlg& dialog = fixture.open();
    dialog.OnRetrieveData();  // no board found yet: not even the file dialog, but a word on Find
    QCOMPARE(files.requests.size(), size_t{0});
    QCOMPARE(fixture.boxes.shown.size(), size_t{1});
    QCOMPARE(fixture.boxes.shown[0].caption, doraviz::ui::ProgramName());
    QCOMPARE(fixture.boxes.shown[0].text, QString(doraviz::kNoBoardFoundText));
    fixture.select("ttyS0");
    dialog.OnRetrieveData();
    QCOMPARE(files.requests.size(), size_t{1});
    QCOMPARE(fixture.world.serial.openCount("ttyS0"), 0);
    QVERIFY(!dialog.workers().busy());
    QCOMPARE(fixture.boxes.shown.size(), size_t{1});  // a cancelled file dialog says nothing
  }

  // A port that cannot be opened once the file was chosen is told in a box, with its cause and
  // what to do; the file is not touched and no worker starts.
  void retrieveOnAPortThatCannotBeOpenedSaysWhy_data() {
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("told");
    QTest::newRow("unplugged") << false
                               << "Could not open COM port\n\nttyS0 is no longer there "
                                  "(unplugged?). Plug the board in and press Find... again.";
    QTest::newRow("held by another program")
        << true
        << "Could not open COM port\n\nttyS0 is in use by another program. Close the program "
           "that holds it, then try again.";
  }

  void retrieveOnAPortThatCannotBeOpenedSaysWhy() {
    QFETCH(bool, held);
    QFETCH(QString, told);
    WindowFixture fixture;
    doraviz::PortHandle holder;
    if (held) {
      fixture.world.serial.addBoard("ttyS0");
      holder = fixture.world.serial.open("ttyS0", fixture.world.stop, nullptr);
    }
    const QString path = fixture.chooseFile("records.csv");
    CDoravizDlg& dialog = fixture.open();
    fixture.select("ttyS0");
    dialog.OnRetrieveData();
    QCOMPARE(fixture.files.requests.size(), size_t{1});
    QCOMPARE(fixture.boxes.shown.size(), size_t{1});
    QCOMPARE(fixture.boxes.shown[0].caption, doraviz::ui::ProgramName());
    QCOMPARE(fixture.boxes.shown[0].text, told);
    QVERIFY(!dialog.workers().busy());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".part"));
  }

  // Closing the window while an upload runs asks whether to stop it. Yes stops it within a
  // second of the board's time: the file keeps yesterday's records, the records received are in
  // the partial file beside it, and the message says so before the window goes.
  void closingDuringAnUploadAndAnsweringYesStopsIt() {
    HeldUploadFixture fixture;
    CDoravizDlg& dialog = fixture.start();
    QTRY_VERIFY(fixture.clock.held());
    fixture.window.boxes.answers = {true};
    // Opened from the wait for the worker, once the question has been answered.
    QTimer::singleShot(0, [&] { fixture.clock.open(); });
    dialog.close();

    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.workers().busy());
    const auto& shown = fixture.window.boxes.shown;
    QCOMPARE(shown.size(), size_t{2});
    QVERIFY(shown[0].question);
    QCOMPARE(shown[0].caption, QString("Retrieve Data"));
    QCOMPARE(shown[1].caption, QString("Upload aborted"));
    const std::string path = fixture.path.toStdString();
    const std::string partial = doraviz::PartialFileName(path);
    QVERIFY2(shown[1].text.contains("the upload was stopped; " + fixture.path +
                                    " was left as it was; the records received are in " +
                                    QString::fromStdString(partial)),
             qPrintable(shown[1].text));
    QCOMPARE(test::ReadBytes(path), fixture.old);
    const std::optional<std::string> kept = test::ReadBytes(partial);
    QVERIFY(kept);
    const std::string whole = ExpectedFile(fixture.board);
    QVERIFY(kept->size() > fixture.board.header.size() + 255);
    QVERIFY(kept->size() < whole.size());
    QVERIFY(*kept == whole.substr(0, kept->size()));
    const double stoppedAfterMs = std::chrono::duration<double, std::milli>(
                                      fixture.window.world.clock.now() - fixture.clock.openedAt)
                                      .count();
    QVERIFY2(stoppedAfterMs < 1000, qPrintable(QString::number(stoppedAfterMs)));
    QVERIFY(!fixture.window.world.serial.isOpen("ttyS0"));
  }

  // No keeps the window open and the upload running: it finishes whole, and the window then
  // closes without asking again.
  void closingDuringAnUploadAndAnsweringNoKeepsItRunning() {
    HeldUploadFixture fixture;
    CDoravizDlg& dialog = fixture.start();
    QTRY_VERIFY(fixture.clock.held());
    fixture.window.boxes.answers = {false};
    dialog.close();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.workers().busy());

    fixture.clock.open();
    QTRY_VERIFY(!dialog.workers().busy());
    dialog.close();
    QVERIFY(!dialog.isVisible());
    const auto& shown = fixture.window.boxes.shown;
    QCOMPARE(shown.size(), size_t{2});
    QVERIFY(shown[0].question);
    QCOMPARE(shown[1].caption, QString("Upload complete"));
    QCOMPARE(test::ReadBytes(fixture.path.toStdString()), ExpectedFile(fixture.board));
    QVERIFY(!test::ReadBytes(doraviz::PartialFileName(fixture.path.toStdString())));
  }

  // The status the window read of the port says how many records to expect: fewer is not a
  // complete upload.
  void retrieveExpectsTheRecordsTheStatusReported() {
    WindowFixture fixture;
    BoardConfig board = Board("1Q", 30);
    board.reportedRecordCount = 60;
    fixture.world.serial.addBoard("ttyS0", board);
    const QString path = fixture.chooseFile("records.csv");
    CDoravizDlg& dialog = fixture.open();
    fixture.select("ttyS0");
    dialog.QueryBoardStatus();
    QTRY_COMPARE(g_boardRecordCount, 60);  // the query runs off the window
    QTRY_VERIFY(ControlById(dialog, res::kRetrieveButton)->isEnabled());

    dialog.OnRetrieveData();
    QTRY_COMPARE(fixture.boxes.shown.size(), size_t{1});
    QTRY_VERIFY(!dialog.workers().busy());
    QCOMPARE(fixture.boxes.shown[0].caption, QString("Upload aborted"));
    QVERIFY2(fixture.boxes.shown[0].text.contains("the board holds 60 records and 30 came"),
             qPrintable(fixture.boxes.shown[0].text));
    QVERIFY(!test::ReadBytes(path.toStdString()));
    QCOMPARE(test::ReadBytes(doraviz::PartialFileName(path.toStdString())), ExpectedFile(board));
  }

  void twoUploadsAtOnceEachWriteTheirOwnFile() {
    WindowFixture fixture;
    BoardConfig first = Board("1Q", 400);
    BoardConfig second = Board("2B", 300);
    second.header = "Second board";
    fixture.world.serial.addBoard("ttyS0", first);
    fixture.world.serial.addBoard("ttyS1", second);
    const QString firstPath = fixture.chooseFile("first.csv");
    const QString secondPath = fixture.chooseFile("second.csv");
    CDoravizDlg& dialog = fixture.open();
    const auto& boxes = fixture.boxes;

    fixture.select("ttyS0");
    dialog.OnRetrieveData();
    fixture.select("ttyS1");
    dialog.OnRetrieveData();

    QTRY_COMPARE(boxes.shown.size(), size_t{2});
    QTRY_VERIFY(!dialog.workers().busy());
    QStringList texts{boxes.shown[0].text, boxes.shown[1].text};
    texts.sort();
    QCOMPARE(texts, QStringList({"300 records uploaded to " + secondPath,
                                 "400 records uploaded to " + firstPath}));
    QCOMPARE(test::ReadBytes(firstPath.toStdString()), ExpectedFile(first));
    QCOMPARE(test::ReadBytes(secondPath.toStdString()), ExpectedFile(second));
  }
};

QTEST_MAIN(FindRetrieveWindowTest)
#include "find_retrieve_window_test.moc"
