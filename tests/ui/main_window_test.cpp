// The main window against simulated boards on the virtual clock: its start, the status query on a
// choice of port, the "!!!" button, the system menu with the About box, its layout and closing
// while a worker runs.
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>
#include <future>

#include "core/status/status_query.h"
#include "core/status/status_reply.h"
#include "support/sim_fixture.h"
#include "ui/app/about_dialog.h"
#include "ui/app/doraviz_app.h"
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/common/window_reporter.h"
#include "ui/ui_test_support.h"

using doraviz::kFallbackStatusLine;
using doraviz::sim::BoardConfig;
using doraviz::sim::MakeRecords;
using doraviz::test::ScriptedMessageBoxes;
using doraviz::test::ScriptedServices;
using doraviz::test::SimWorld;
using doraviz::test::WhenModalOpens;
using doraviz::ui::CAboutDlg;
using doraviz::ui::CDoravizDlg;
using doraviz::ui::ControlById;
using doraviz::ui::FindControl;
using doraviz::ui::g_boardRecordCount;
namespace res = doraviz::ui::res;

namespace {

// Waits until the window has the answer of the board it asked (the status of the chosen port,
// "!!!"): it asks on a worker and stays free meanwhile.
void Settle(CDoravizDlg& dialog) {
  QTRY_VERIFY(!dialog.waitingForBoard());
}

// Chooses a port-list entry as the user does: drops the list and clicks the entry; then waits
// for the status of the board on it.
void ChooseEntry(CDoravizDlg& dialog, const QString& name) {
  QComboBox& list = *dialog.portList();
  const int index = list.findText(name);
  QVERIFY2(index >= 0, qPrintable(name + " is not in the list"));
  list.showPopup();
  QAbstractItemView* view = list.view();
  const QModelIndex entry = view->model()->index(index, 0);
  view->scrollTo(entry);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
  QTRY_VERIFY(!view->isVisible());
  Settle(dialog);
}

QByteArray Received(SimWorld& world, const std::string& port) {
  const auto& bytes = world.serial.line(port)->board()->state().received;
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

// What the system menu lists: its entries' texts, "-" for a separator.
QStringList MenuEntries(QMenu& menu) {
  QStringList entries;
  for (QAction* action : menu.actions()) entries << (action->isSeparator() ? "-" : action->text());
  return entries;
}

// A window with the simulated ports of a test. The dialog is made after the ports so the test's
// ports are all in place when the window starts.
struct WindowFixture {
  SimWorld world;
  ScriptedServices scripted;
  std::unique_ptr<CDoravizDlg> dialog;

  CDoravizDlg& open() {
    dialog = std::make_unique<CDoravizDlg>(world.env, scripted.services());
    dialog->show();
    return *dialog;
  }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // First: g_boardRecordCount is still as the program starts.
  void startState() {
    QCOMPARE(g_boardRecordCount, 1);
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();

    QCOMPARE(dialog.windowTitle(), QString("Doduvazur "));
    QCOMPARE(dialog.portList()->count(), 0);
    QCOMPARE(dialog.portList()->currentIndex(), -1);
    QVERIFY(dialog.portList()->isEditable());
    QCOMPARE(dialog.statusLine()->text(), QString());
    QVERIFY(dialog.statusLine()->isReadOnly());
    QCOMPARE(dialog.progressBar()->value(), 0);

    // Not resizable; a minimize box, no maximize box.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

    // No default button, not even the one that has the focus.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      QVERIFY2(!button->isDefault(), qPrintable(button->text()));
      button->setFocus();
      QVERIFY2(!button->isDefault(), qPrintable(button->text()));
    }
    QCOMPARE(g_boardRecordCount, 1);
  }

  void choosingPortShowsStatus_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("recordCount");
    QTest::newRow("plain reply") << "plain"
                                 << "1Q:  ver 1.4   12/4000 records" << 12;
    QTest::newRow("framed reply") << "framed"
                                  << "1Q:  ver 2.15   0/4000 records" << 0;
    QTest::newRow("garbage") << "garbage" << kFallbackStatusLine << 0;
    QTest::newRow("silent port") << "silent" << kFallbackStatusLine << 0;
    QTest::newRow("controls in the type") << "controls"
                                          << "1Q\\x1b[2J\\nX:  ver 1.4   0/4000 records" << 0;
  }
  void choosingPortShowsStatus() {
    QFETCH(QString, answer);
    QFETCH(QString, line);
    QFETCH(int, recordCount);

    WindowFixture fixture;
    BoardConfig other;  // chosen afterwards: the line and the count follow the new choice
    other.typeName = "1X";
    other.records = MakeRecords(3);
    fixture.world.serial.addBoard("COM1", other);
    BoardConfig config;
    if (answer == "plain") config.records = MakeRecords(12);
    if (answer == "framed") {
      config.framedStatus = true;
      config.versionCode = 215;
    }
    if (answer == "garbage") config.rawReplies["b#"] = "e%%\x01";
    if (answer == "controls") config.typeName = "1Q\x1b[2J\nX";
    if (answer == "silent")
      fixture.world.serial.addSilentPort("COM2");
    else
      fixture.world.serial.addBoard("COM2", config);

    CDoravizDlg& dialog = fixture.open();
    dialog.addPortEntry("COM2");
    dialog.addPortEntry("COM1");
    g_boardRecordCount = 77;
    ChooseEntry(dialog, "COM2");
    QCOMPARE(dialog.statusLine()->text(), line);
    QCOMPARE(g_boardRecordCount, recordCount);

    ChooseEntry(dialog, "COM1");
    QCOMPARE(dialog.statusLine()->text(), QString("1X:  ver 1.4   3/4000 records"));
    QCOMPARE(g_boardRecordCount, 3);
  }

  // The port cannot be had: gone, or held by a worker's upload. The status line no longer names
  // the board chosen before: it shows what a rejected reply shows, and the record count follows.
  // "!!!" tells why it could not reach the board. Nothing reaches the holder's link.
  void portThatCannotBeOpened_data() {
    QTest::addColumn<bool>("heldByWorker");
    QTest::addColumn<QString>("cause");
    QTest::newRow("cannot be opened") << false << "COM2: no such port";
    QTest::newRow("held by a worker") << true << "COM2: the port is in use by another program";
  }
  void portThatCannotBeOpened() {
    QFETCH(bool, heldByWorker);
    QFETCH(QString, cause);
    WindowFixture fixture;
    BoardConfig good;
    good.records = MakeRecords(12);
    fixture.world.serial.addBoard("COM1", good);
    if (heldByWorker)
      fixture.world.serial.addBoard("COM2");
    else
      fixture.world.serial.addUnopenablePort("COM2");
    doraviz::PortHandle held =
        heldByWorker ? fixture.world.serial.open("COM2", fixture.world.stop, nullptr) : nullptr;

    CDoravizDlg& dialog = fixture.open();
    dialog.addPortEntry("COM1");
    dialog.addPortEntry("COM2");
    ChooseEntry(dialog, "COM1");
    QCOMPARE(dialog.statusLine()->text(), QString("1Q:  ver 1.4   12/4000 records"));
    QCOMPARE(g_boardRecordCount, 12);

    ChooseEntry(dialog, "COM2");
    QCOMPARE(dialog.statusLine()->text(), QString(kFallbackStatusLine));
    QCOMPARE(g_boardRecordCount, 0);
    const auto& boxes = fixture.scripted.boxes.shown;
    QVERIFY(boxes.empty());  // a choice of port shows no box

    QTest::mouseClick(ControlById(dialog, res::kSendGButton), Qt::LeftButton);
    Settle(dialog);
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].caption, doraviz::ui::ProgramName());
    QVERIFY2(boxes[0].text.contains(cause + "."), qPrintable(boxes[0].text));
    QCOMPARE(dialog.statusLine()->text(), QString(kFallbackStatusLine));

    if (heldByWorker) {
      // The holder's own exchange goes on undisturbed: the board saw only its bytes.
      uint32_t written = 0;
      QVERIFY(held->write(std::string("b#"), written));
      fixture.world.clock.sleepMs(500);
      uint8_t reply[64] = {};
      uint32_t received = 0;
      QVERIFY(held->read(reply, sizeof reply, received));
      QVERIFY(received > 0 && reply[0] == '1');
      QCOMPARE(Received(fixture.world, "COM2"), QByteArray("b#"));
    }
  }

  // Choices made faster than the boards answer: the line shows the answer of the newest one only,
  // never one of an older choice, and the count is that board's. A port chosen again while its
  // query runs is asked once that query has let go of it, so it is never found busy.
  void newestChoiceWins_data() {
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("recordCount");
    QTest::newRow("two boards") << QStringList{"COM1", "COM2"} << "1B:  ver 1.4   5/4000 records"
                                << 5;
    QTest::newRow("silent, then a board")
        << QStringList{"COM3", "COM2"} << "1B:  ver 1.4   5/4000 records" << 5;
    QTest::newRow("three in a row")
        << QStringList{"COM2", "COM3", "COM1"} << "1Q:  ver 1.4   12/4000 records" << 12;
    QTest::newRow("the same port again")
        << QStringList{"COM1", "COM1"} << "1Q:  ver 1.4   12/4000 records" << 12;
  }
  void newestChoiceWins() {
    QFETCH(QStringList, choices);
    QFETCH(QString, line);
    QFETCH(int, recordCount);
    WindowFixture fixture;
    BoardConfig first, second;
    first.records = MakeRecords(12);
    second.typeName = "1B";
    second.records = MakeRecords(5);
    fixture.world.serial.addBoard("COM1", first);
    fixture.world.serial.addBoard("COM2", second);
    fixture.world.serial.addSilentPort("COM3");
    CDoravizDlg& dialog = fixture.open();
    for (const char* port : {"COM1", "COM2", "COM3"}) dialog.addPortEntry(port);
    QStringList shown;
    connect(dialog.statusLine(), &QLineEdit::textChanged,
            [&](const QString& text) { shown << text; });

    // Each choice as the list makes it, the next one before the window has had any answer.
    for (const QString& port : choices) {
      const int index = dialog.portList()->findText(port);
      dialog.portList()->setCurrentIndex(index);
      emit dialog.portList()->activated(index);
      QVERIFY(dialog.waitingForBoard());
    }
    Settle(dialog);
    QCOMPARE(shown, QStringList{line});
    QCOMPARE(g_boardRecordCount, recordCount);
    if (choices.count("COM1") == 2)  // asked twice, found free both times
      QCOMPARE(Received(fixture.world, "COM1"), QByteArray("b#b#"));
  }

  void sendG_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selected");  // empty: none
    QTest::addColumn<QString>("typed");     // into the list's edit field after the choice
    QTest::addColumn<QString>("receiver");  // the port that gets "g"; empty: none

    QTest::newRow("empty list") << QStringList{} << ""
                                << ""
                                << "";
    QTest::newRow("nothing selected") << QStringList{"COM1", "COM2"} << ""
                                      << ""
                                      << "";
    QTest::newRow("a typed name is no selection") << QStringList{"COM1", "COM2"} << ""
                                                  << "COM3"
                                                  << "";
    QTest::newRow("selected entry") << QStringList{"COM1", "COM2"} << "COM2"
                                    << ""
                                    << "COM2";
    QTest::newRow("typed name besides the selection") << QStringList{"COM1", "COM2"} << "COM1"
                                                      << "COM3"
                                                      << "COM1";
  }
  void sendG() {
    QFETCH(QStringList, entries);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    QFETCH(QString, receiver);

    WindowFixture fixture;
    const std::vector<std::string> ports{"COM1", "COM2", "COM3"};
    for (const std::string& port : ports) fixture.world.serial.addBoard(port);
    CDoravizDlg& dialog = fixture.open();
    for (const QString& entry : entries) dialog.addPortEntry(entry);
    if (!selected.isEmpty()) ChooseEntry(dialog, selected);
    if (!typed.isEmpty()) {
      dialog.portList()->lineEdit()->clear();
      QTest::keyClicks(dialog.portList()->lineEdit(), typed);
    }

    std::map<std::string, QByteArray> before;
    std::map<std::string, int> opensBefore;
    for (const std::string& port : ports) {
      before[port] = Received(fixture.world, port);
      opensBefore[port] = fixture.world.serial.openCount(port);
    }
    const QString lineBefore = dialog.statusLine()->text();
    QTest::mouseClick(ControlById(dialog, res::kSendGButton), Qt::LeftButton);
    Settle(dialog);

    for (const std::string& port : ports) {
      const bool gets = receiver.toStdString() == port;
      const QByteArray sent = Received(fixture.world, port).mid(before[port].size());
      QCOMPARE(sent, gets ? QByteArray("g") : QByteArray());
      QCOMPARE(fixture.world.serial.openCount(port) - opensBefore[port], gets ? 1 : 0);
      QVERIFY(!fixture.world.serial.isOpen(port));  // closed again
    }
    QCOMPARE(dialog.statusLine()->text(), lineBefore);  // nothing is shown
    QVERIFY(fixture.scripted.boxes.shown.empty());
  }

  // Only a choice of entry moves the selection: text typed into the list's edit field, completed
  // or not, stays text when the field loses the focus or takes Enter. No port is asked anything.
  void typedTextNeverChoosesAPort_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::newRow("a letter, then Tab") << "c" << int(Qt::Key_Tab);
    QTest::newRow("a whole name, then Tab") << "COM3" << int(Qt::Key_Tab);
    QTest::newRow("a letter, then Enter") << "c" << int(Qt::Key_Return);
    QTest::newRow("a whole name, then Enter") << "COM1" << int(Qt::Key_Return);
  }
  void typedTextNeverChoosesAPort() {
    QFETCH(QString, typed);
    QFETCH(int, key);

    WindowFixture fixture;
    const std::vector<std::string> ports{"COM1", "COM2", "COM3"};
    for (const std::string& port : ports) fixture.world.serial.addBoard(port);
    CDoravizDlg& dialog = fixture.open();
    for (const std::string& port : ports) dialog.addPortEntry(QString::fromStdString(port));
    ChooseEntry(dialog, "COM2");
    const QString line = dialog.statusLine()->text();
    std::map<std::string, QByteArray> before;
    for (const std::string& port : ports) before[port] = Received(fixture.world, port);

    dialog.activateWindow();  // focus moves, and is lost, only in the active window
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The list's popup gives the activation back a little after it has closed.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&dialog));
    QComboBox& list = *dialog.portList();
    list.setFocus();
    QVERIFY(list.hasFocus());
    list.lineEdit()->clear();
    QTest::keyClicks(&list, typed);
    QTest::keyClick(&list, Qt::Key(key));
    if (key == Qt::Key_Tab) QVERIFY(!list.hasFocus());

    QCOMPARE(list.currentIndex(), list.findText("COM2"));
    QCOMPARE(dialog.selectedPortName(), std::optional<std::string>("COM2"));
    QCOMPARE(list.lineEdit()->text(), typed);  // nothing was completed into the field
    for (const std::string& port : ports)
      QCOMPARE(Received(fixture.world, port).mid(before[port].size()), QByteArray());
    QCOMPARE(dialog.statusLine()->text(), line);
  }

  // Esc and Enter never close the main window, wherever the focus is: Enter clicks the push
  // button that has the focus and does nothing elsewhere (the keypad's Enter is the same key); Esc
  // does nothing.
  void enterAndEscNeverClose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
  }
  void enterAndEscNeverClose() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, clicks);
    const auto press = [&](QWidget* target) {
      target->setFocus();
      QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };

    WindowFixture fixture;
    fixture.world.serial.addBoard("COM1");
    CDoravizDlg& dialog = fixture.open();
    dialog.addPortEntry("COM1");
    ChooseEntry(dialog, "COM1");
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    const qsizetype sentBefore = Received(fixture.world, "COM1").size();
    press(ControlById(dialog, res::kSendGButton));
    Settle(dialog);
    QCOMPARE(Received(fixture.world, "COM1").mid(sentBefore), QByteArray(clicks ? "g" : ""));
    QVERIFY(dialog.isVisible());

    // Neither the status line nor the port list (its edit field) is a button: nothing happens.
    press(dialog.statusLine());
    QVERIFY(dialog.isVisible());
    press(dialog.portList());
    QVERIFY(dialog.isVisible());
    press(dialog.portList()->lineEdit());
    QVERIFY(dialog.isVisible());
    press(&dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(Received(fixture.world, "COM1").mid(sentBefore), QByteArray(clicks ? "g" : ""));
  }

  // While an upload runs, the keys leave the window open and working (no waiting note); only a
  // close waits for the worker, saying so.
  void keysNeverCloseDuringAnUpload() {
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dialog.workers().start([released] { released.wait(); });

    bool waitedWithTheNote = false;
    QTimer::singleShot(0, [&] {
      auto* note = dialog.findChild<QLabel*>("waitingNote");
      waitedWithTheNote = dialog.isVisible() && note && note->isVisible();
      release.set_value();
    });
    for (int key : {int(Qt::Key_Enter), int(Qt::Key_Return), int(Qt::Key_Escape)}) {
      dialog.portList()->setFocus();
      QTest::keyClick(dialog.portList(), Qt::Key(key),
                      key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QVERIFY(dialog.isVisible());
      QVERIFY(dialog.workers().busy());
      QVERIFY(!dialog.findChild<QLabel*>("waitingNote")->isVisible());
    }

    dialog.close();
    QVERIFY(waitedWithTheNote);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.workers().busy());
  }

  // The window closes as a window does: by a close event (its close box, Alt+F4) and by the
  // system menu's Close.
  void closesByItsCloseBoxAndSystemMenu() {
    {
      WindowFixture fixture;
      CDoravizDlg& dialog = fixture.open();
      QVERIFY(dialog.close());
      QVERIFY(!dialog.isVisible());
    }
    {
      WindowFixture fixture;
      CDoravizDlg& dialog = fixture.open();
      dialog.OnSysCommand(CDoravizDlg::kCloseCommand, 0);
      QVERIFY(!dialog.isVisible());
    }
  }

  void systemMenuEndsWithAbout() {
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();
    QMenu* menu = dialog.systemMenu();
    if (!menu) QSKIP("the About entry is in the window manager's menu here");
    const QStringList entries = MenuEntries(*menu);
    QCOMPARE(entries.mid(entries.size() - 2), (QStringList{"-", "&About Doduvazur..."}));
  }

  void systemMenuOpens_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Alt+Space") << true;
    QTest::newRow("right-click on the background") << false;
  }
  void systemMenuOpens() {
    QFETCH(bool, byKey);
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();
    QMenu* menu = dialog.systemMenu();
    if (!menu) QSKIP("the window manager opens the system menu here");
    dialog.activateWindow();  // the shortcut is the active window's
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (byKey) {
      QTest::keyClick(&dialog, Qt::Key_Space, Qt::AltModifier);
    } else {
      const QPoint background(dialog.width() - 4, dialog.height() - 4);
      QContextMenuEvent click(QContextMenuEvent::Mouse, background, dialog.mapToGlobal(background));
      QApplication::sendEvent(&dialog, &click);
    }
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
  }

  void aboutBoxOpensAndCloses() {
    WindowFixture fixture;
    fixture.world.serial.addBoard("COM1");
    CDoravizDlg& dialog = fixture.open();
    dialog.addPortEntry("COM1");
    ChooseEntry(dialog, "COM1");
    const QString line = dialog.statusLine()->text();

    QString caption, version;
    bool okIsDefault = false;
    WhenModalOpens([&](QDialog& box) {
      caption = box.windowTitle();
      if (auto* text = box.findChild<QLabel*>("versionText")) version = text->text();
      auto* ok = FindControl<QPushButton>(box, res::kOk);
      okIsDefault = ok && ok->isDefault();
      if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Chosen from the system menu where the window has one of its own.
    if (QMenu* menu = dialog.systemMenu())
      menu->actions().last()->trigger();
    else
      dialog.OnSysCommand(CDoravizDlg::kAboutCommand, 0);

    QCOMPARE(caption, QString("About Doduvazur"));
    QCOMPARE(version, QString("Doduvazur, Version 1.04"));
    QVERIFY(okIsDefault);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.portList()->currentText(), QString("COM1"));
    QCOMPARE(dialog.statusLine()->text(), line);
  }

  // The other windows take the keypad's Enter as their OK button's key, wherever the focus is.
  void keypadEnterTakesOkInTheOtherWindows_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("focusOnOk");
    QTest::newRow("About, on OK") << "About" << true;
    QTest::newRow("Find Boards, on OK") << "Find Boards" << true;
    QTest::newRow("Find Boards, on the probe log") << "Find Boards" << false;
  }
  void keypadEnterTakesOkInTheOtherWindows() {
    QFETCH(QString, window);
    QFETCH(bool, focusOnOk);
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();

    QString caption;
    bool closedByKey = false;
    WhenModalOpens([&](QDialog& box) {
      caption = box.windowTitle();
      box.activateWindow();
      QWidget* target = focusOnOk ? ControlById(box, res::kOk) : ControlById(box, res::kProbeLog);
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
      closedByKey = !box.isVisible() && box.result() == QDialog::Accepted;
      if (!closedByKey) box.reject();
    });
    if (window == "About")
      dialog.OnSysCommand(CDoravizDlg::kAboutCommand, 0);
    else
      dialog.OnFindBoards();
    QCOMPARE(caption, window == "About" ? QString("About Doduvazur") : window);
    QVERIFY(closedByKey);
    QVERIFY(dialog.isVisible());
  }

  // The layout is given in dialog units of the window's font: a quarter of its average character
  // width across, an eighth of its height down.
  void layoutFollowsDialogUnits() {
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();
    const QFontMetrics metrics(dialog.font());
    const double across =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    const int down = metrics.height();
    const auto x = [&](int units) { return qRound(units * std::round(across) / 4.0); };
    const auto y = [&](int units) { return qRound(units * down / 8.0); };

    QCOMPARE(dialog.size(), QSize(x(299), y(307)));
    QCOMPARE(ControlById(dialog, res::kSendGButton)->geometry(),
             QRect(x(275), y(241), x(17), y(13)));
    QCOMPARE(ControlById(dialog, res::kRetrieveButton)->geometry(),
             QRect(x(57), y(282), x(69), y(18)));
    QCOMPARE(ControlById(dialog, res::kAllBoardsButton)->geometry(),
             QRect(x(207), y(282), x(69), y(18)));
    // The status line ends where the progress bar ends; "Find..." starts where the bar starts.
    QCOMPARE(dialog.statusLine()->geometry().right(), dialog.progressBar()->geometry().right());
    QCOMPARE(ControlById(dialog, res::kFindButton)->x(), dialog.progressBar()->x());

    // Tab order is layout order; "All Boards...", added later, comes last.
    QStringList order;
    QWidget* widget = dialog.portList();
    do {
      if (widget->focusPolicy() & Qt::TabFocus && widget->parentWidget() == &dialog)
        order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != dialog.portList());
    QCOMPARE(order, (QStringList{"1000", "1001", "1004", "1005", "1006", "1022", "1036"}));

    // The logo, centred.
    auto* picture = FindControl<QLabel>(dialog, res::kPicture);
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().size(), QSize(500, 500));
    QCOMPARE(picture->alignment(), Qt::AlignCenter);
  }

  // The application runs the main window modally and ends when it has closed.
  void applicationEndsWithItsWindow() {
    SimWorld world;
    ScriptedServices scripted;
    doraviz::ui::CDoravizApp app(world.env, scripted.services());
    QString caption;
    WhenModalOpens([&](QDialog& window) {
      caption = window.windowTitle();
      window.close();
    });
    QVERIFY(!app.InitInstance());
    QCOMPARE(caption, QString("Doduvazur "));
    QCOMPARE(QCoreApplication::organizationName(), QString("Zodirazov"));
  }

  // Closing waits for a worker that reports to the window, says so, and still serves the
  // worker's message box.
  void closingWaitsForWorker() {
    WindowFixture fixture;
    CDoravizDlg& dialog = fixture.open();
    ScriptedMessageBoxes boxes;
    doraviz::ui::WindowReporter reporter(&dialog, boxes, dialog.progressBar());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dialog.workers().start([&reporter, released] {
      released.wait();
      reporter.setProgressPosition(5);
      reporter.showMessage(doraviz::MessageKind::Success, "1 records uploaded to out.csv",
                           "Upload complete");
    });

    bool openWhileWaiting = false, noteShown = false;
    QTimer::singleShot(0, [&] {
      openWhileWaiting = dialog.isVisible();
      auto* note = dialog.findChild<QLabel*>("waitingNote");
      noteShown =
          note && note->isVisible() && note->text() == "Waiting for the transfer to finish...";
      release.set_value();
    });
    dialog.close();

    QVERIFY(openWhileWaiting);
    QVERIFY(noteShown);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.workers().busy());
    QCOMPARE(boxes.shown.size(), size_t(1));
    QCOMPARE(boxes.shown[0].caption, QString("Upload complete"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
