// The Manage Board dialog offscreen: what it shows from the status line, the shortcut list as files
// are loaded, the editor, the species download against the simulated board, and "Manage..." in the
// main window.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "core/report/port_open_failure.h"
#include "support/firmware_image.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/manage/manage_dialog.h"
#include "ui_test_support.h"

namespace doraviz::test {
namespace {

using ui::Manage;
namespace res = ui::res;
using ui::FindControl;

// The control is dereferenced unchecked, so `id` has to be that of a line edit which the dialog
// holds.
QString Text(const QWidget& dialog, int id) {
  return FindControl<QLineEdit>(dialog, id)->text();
}

// Each row of the list as "label|code|name".
QStringList Rows(const QWidget& dialog) {
  // An empty column still leaves its separator, so a shortcut with no code reads "B||Trout".
  // Blanks at the edges of a column are kept, which lets a test see what was trimmed and what was
  // not.
  QStringList rows;
  auto* list = FindControl<QTreeWidget>(dialog, res::kShortcutList);
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
  }
  return rows;
}

}  // namespace

// Each test slot builds its own SimWorld and ScriptedServices and then the dialog on top of them,
// in that order, so that the dialog is destroyed first. The scripted file dialog hands out the
// paths queued in `files.paths`, while `boxes.shown` and `files.requests` grow over a whole test,
// so their sizes count from its start. A slot ending in _data feeds its rows to the slot of the
// same name.
class ManageDialogTest : public QObject {
  Q_OBJECT

 private:
  // One folder serves all the slots and goes with the test object. Names may be used again, as
  // two.bcf is, since writing a file replaces its earlier content.
  QTemporaryDir folder_;

  QString writeFile(const QString& name, const std::string& bytes) {
    const QString path = folder_.filePath(name);
    // Binary mode keeps line ends and zero bytes as given. The stream is a temporary, so the file
    // is flushed and closed at the end of this statement, before a dialog can read it.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
  }

 private slots:
  // Each row streams its values in the order of the columns, and the test fetches them by column
  // name. A barMaximum of -1 leaves only the maximum uncompared: the bar's value and minimum are
  // still checked.
  void showsTheStatusLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("records");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("barValue");
    QTest::newRow("written") << "1Q:  ver 1.4   12/4000 records"
                             << "Type: 1Q"
                             << "Firmware Rev: 1.4"
                             << "Records: 12/4000" << 4000 << 12;
    QTest::newRow("fallback") << "????:  ver 0.0   0/0 records"
                              << "Type: ????"
                              << "Firmware Rev: 0.0"
                              << "Records: 0/0" << -1 << 0;
    // The whole capacity is the range, not its value modulo 65536 (4464).
    QTest::newRow("capacity beyond 16 bits") << "1Q:  ver 2.15   65600/70000 records"
                                             << "Type: 1Q"
                                             << "Firmware Rev: 2.15"
                                             << "Records: 65600/70000" << 70000 << 65600;
    // The line the main window shows for a board whose type holds control characters.
    QTest::newRow("controls written out") << "1Q\\x1b[2J\\nX:  ver 1.4   1/2 records"
                                          << "Type: 1Q\\x1b[2J\\nX"
                                          << "Firmware Rev: 1.4"
                                          << "Records: 1/2" << 2 << 1;
    // The type is what stands before the colon, its leading blank included. After the "Type: "
    // label that gives two blanks in a row.
    QTest::newRow("leading blank") << " 1Q:  ver 1.4   1/2 records"
                                   << "Type:  1Q"
                                   << "Firmware Rev: 1.4"
                                   << "Records: 1/2" << 2 << 1;
    // With 32 characters before the colon nothing is taken from the line: version and counts fall
    // back to zeros although they are well formed, and the type box stays empty, without even its
    // label.
    QTest::newRow("name of 32") << QString(32, 'Q') + ":  ver 1.4   1/2 records"
                                << ""
                                << "Firmware Rev: 0.0"
                                << "Records: 0/0" << -1 << 0;
    QTest::newRow("no status yet") << ""
                                   << ""
                                   << "Firmware Rev: 0.0"
                                   << "Records: 0/0" << -1 << 0;
    // The line breaks off after 12, with no "/capacity". What was read up to there stays, version
    // 1.4 and the count 12, while the capacity is 0 and the type box is empty.
    QTest::newRow("stops part way") << "1Q:  ver 1.4   12 records"
                                    << ""
                                    << "Firmware Rev: 1.4"
                                    << "Records: 12/0" << -1 << 0;
  }

  void showsTheStatusLine() {
    QFETCH(QString, line);
    SimWorld world;
    ScriptedServices scripted;
    Manage dialog(world.env, scripted.services());
    // The status goes in before the dialog is shown, and the fields are read only after that.
    dialog.setStatusText(line.toStdString());
    dialog.show();

    QFETCH(QString, type);
    QFETCH(QString, firmware);
    QFETCH(QString, records);
    QCOMPARE(Text(dialog, res::kTypeText), type);
    QCOMPARE(Text(dialog, res::kFirmwareText), firmware);
    QCOMPARE(Text(dialog, res::kRecordsText), records);
    auto* bar = FindControl<QProgressBar>(dialog, res::kFillBar);
    QFETCH(int, barMaximum);
    QFETCH(int, barValue);
    if (barMaximum >= 0) QCOMPARE(bar->maximum(), barMaximum);  // -1: an empty range
    QCOMPARE(bar->value(), barValue);
    QCOMPARE(bar->minimum(), 0);
  }

  // No board is added and no port is named here: the dialog opens from its status text alone.
  void opensWithEmptyListAndDisabledButtons() {
    SimWorld world;
    ScriptedServices scripted;
    Manage dialog(world.env, scripted.services());
    dialog.setStatusText("1Q:  ver 1.4   12/4000 records");
    dialog.show();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Board"));
    auto* list = FindControl<QTreeWidget>(dialog, res::kShortcutList);
    QCOMPARE(list->columnCount(), 3);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Position"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Code"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Name"));
    // The first column's width is the unit, so the test holds at whatever size the dialog gets. At
    // 40 pixels the other two would have to be 40 and 200.
    const int w = list->columnWidth(0);
    QVERIFY(w > 0);
    QCOMPARE(list->columnWidth(1), w);
    QCOMPARE(list->columnWidth(2), 5 * w);
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!FindControl<QPushButton>(dialog, res::kEditorButton)->isEnabled());
    QVERIFY(!FindControl<QPushButton>(dialog, res::kDownloadButton)->isEnabled());
    QVERIFY(FindControl<QPushButton>(dialog, res::kLoadShortcutsButton)->isEnabled());
    // With the focus starting in the list, Enter closes a freshly opened dialog instead of
    // pressing a button. QWidget::focusWidget() also answers when the window is not the active
    // one.
    QCOMPARE(dialog.focusWidget(), list);
  }

  // The keypad's Enter is the same key as the main one.
  void enterClicksTheFocusedButtonOrCloses_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }
  // Both halves run on one dialog. The first key press must leave it open, or the second half
  // would have nothing to close.
  void enterClicksTheFocusedButtonOrCloses() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    SimWorld world;
    ScriptedServices scripted;
    Manage dialog(world.env, scripted.services());
    dialog.show();
    auto* load = FindControl<QPushButton>(dialog, res::kLoadShortcutsButton);
    load->setFocus();
    QTest::keyClick(load, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // No path is queued, so the request counts as cancelled and loads nothing. That one was made
    // at all proves that Enter clicked the button.
    QCOMPARE(scripted.files.requests.size(), size_t{1});
    QVERIFY(dialog.isVisible());

    auto* list = FindControl<QTreeWidget>(dialog, res::kShortcutList);
    list->setFocus();
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!dialog.isVisible());
    // Enter in the list closes the dialog by accepting it, so the result differs from that of a
    // reject().
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void loadingFilesFillsAndShrinksTheList() {
    SimWorld world;
    ScriptedServices scripted;
    Manage dialog(world.env, scripted.services());
    dialog.show();
    auto* load = FindControl<QPushButton>(dialog, res::kLoadShortcutsButton);

    // Each line tries one rule. The second has no code and still takes a position. In the third
    // the blank after CD and the one before Eel survive, while the blank and tab at the line's end
    // are dropped. In the fourth, byte C5 followed by a plain letter is not valid UTF-8, so it is
    // read as Windows-1252 and shows as Å.
    const QString four =
        writeFile("four.bcf", "AB,Salmon\r\n,Trout\nCD , Eel \t\r\n\xC5L,\xC5land\n");
    scripted.files.paths = {four};
    load->click();
    QCOMPARE(scripted.files.requests.size(), size_t{1});
    QCOMPARE(scripted.files.requests[0].filter,
             QStringLiteral("Board Configuration Files (*.bcf)|*.bcf||"));
    QCOMPARE(scripted.files.requests[0].defaultSuffix, QStringLiteral("bcf"));
    QCOMPARE(scripted.files.requests[0].initialName, QString());  // the dialog starts with no name
    QCOMPARE(Rows(dialog), (QStringList{"A|AB|Salmon", "B||Trout", "C|CD | Eel",
                                        QString::fromUtf8("D|\u00c5L|\u00c5land")}));
    QVERIFY(FindControl<QPushButton>(dialog, res::kEditorButton)->isEnabled());
    QVERIFY(FindControl<QPushButton>(dialog, res::kDownloadButton)->isEnabled());

    // A shorter file shrinks the list.
    scripted.files.paths = {writeFile("two.bcf", "X,One\nY,Two\n")};
    load->click();
    QCOMPARE(Rows(dialog), (QStringList{"A|X|One", "B|Y|Two"}));
    QCOMPARE(dialog.shortcutCount(), 2);

    // Cancelled: nothing changes.
    load->click();
    // The only queued path went to the click before, so this request got none, which stands for a
    // cancel.
    QCOMPARE(Rows(dialog), (QStringList{"A|X|One", "B|Y|Two"}));

    // A file that cannot be opened: told under the program's name; the list stays, but the editor
    // now opens the file last chosen.
    const QString missing = folder_.filePath("missing.bcf");
    scripted.files.paths = {missing};
    load->click();
    QCOMPARE(scripted.boxes.shown.size(), size_t{1});
    QCOMPARE(scripted.boxes.shown[0].text, "Can't open " + missing + ": no such file");
    QCOMPARE(scripted.boxes.shown[0].caption, ui::ProgramName());
    QCOMPARE(Rows(dialog), (QStringList{"A|X|One", "B|Y|Two"}));
    FindControl<QPushButton>(dialog, res::kEditorButton)->click();
    QCOMPARE(scripted.editor.opened, QStringList{missing});
    QCOMPARE(scripted.boxes.shown.size(), size_t{1});  // the editor started: nothing to say

    // No editor could be started: a box names the file.
    scripted.editor.starts = false;
    FindControl<QPushButton>(dialog, res::kEditorButton)->click();
    QCOMPARE(scripted.boxes.shown.size(), size_t{2});
    QCOMPARE(scripted.boxes.shown[1].caption, ui::ProgramName());
    QCOMPARE(scripted.boxes.shown[1].text,
             "No editor could be started for " + missing +
                 ". Open it in a text editor, then load it again with \"Load Shortcuts...\".");
    scripted.editor.starts = true;

    // An empty file: no rows, and the buttons stay enabled.
    scripted.files.paths = {writeFile("empty.bcf", "")};
    load->click();
    QCOMPARE(Rows(dialog), QStringList{});
    QVERIFY(FindControl<QPushButton>(dialog, res::kDownloadButton)->isEnabled());
  }

  // Names read in UTF-8 or Windows-1252 show in their own letters; a file of more than 26 lines
  // says below the list that the rest was not read, until a file that was read whole.
  void shortcutFilesShowTheirLettersAndWhatWasNotRead() {
    SimWorld world;
    ScriptedServices scripted;
    Manage dialog(world.env, scripted.services());
    dialog.show();
    auto* load = FindControl<QPushButton>(dialog, res::kLoadShortcutsButton);
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("unreadLinesNote"));
    auto* list = FindControl<QTreeWidget>(dialog, res::kShortcutList);
    QVERIFY(note);
    QVERIFY(!note->isVisible());
    // Measured before the note has ever been shown: the list must be lower than this while the
    // note is visible and return to exactly this height afterwards.
    const int fullHeight = list->height();

    // The file starts with a UTF-8 byte order mark, which must not end up in the first code: the
    // row reads GF, with nothing before it.
    scripted.files.paths = {writeFile("utf8.bcf", "\xEF\xBB\xBFGF,Gr\u00fcnfink\nEU,\u20acuro\n")};
    load->click();
    QCOMPARE(Rows(dialog), (QStringList{QString::fromUtf8("A|GF|Gr\u00fcnfink"),
                                        QString::fromUtf8("B|EU|\u20acuro")}));
    // The same names in single bytes. FC and 80 are not valid UTF-8 where they stand, and 80 is
    // the euro sign in Windows-1252 but a control character in Latin-1, so the second row tells
    // those two apart.
    scripted.files.paths = {writeFile("cp1252.bcf", "GF,Gr\xFCnfink\nEU,\x80uro\n")};
    load->click();
    QCOMPARE(Rows(dialog), (QStringList{QString::fromUtf8("A|GF|Gr\u00fcnfink"),
                                        QString::fromUtf8("B|EU|\u20acuro")}));
    QVERIFY(!note->isVisible());

    std::string thirty;
    // Lines C1 to C30. Positions are single letters, so rows A to Z take the first 26 and the last
    // four are left out.
    for (int i = 1; i <= 30; ++i) thirty += "C" + std::to_string(i) + ",Name\n";
    scripted.files.paths = {writeFile("thirty.bcf", thirty)};
    load->click();
    QCOMPARE(Rows(dialog).size(), 26);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString::fromUtf8(kShortcutLinesNotReadText));
    // Below the list, not over it.
    QVERIFY(list->geometry().bottom() < note->geometry().top());
    QVERIFY(list->height() < fullHeight);

    // A file that is not read leaves the table, and its note, as they were.
    scripted.files.paths = {writeFile("utf16.bcf", std::string("\xFF\xFEG\0F\0\n\0", 8))};
    load->click();
    QCOMPARE(scripted.boxes.shown.size(), size_t{1});
    QVERIFY(scripted.boxes.shown[0].text.contains(QStringLiteral("not a text file")));
    QCOMPARE(Rows(dialog).size(), 26);
    QVERIFY(note->isVisible());

    scripted.files.paths = {writeFile("two.bcf", "X,One\nY,Two\n")};
    load->click();
    QVERIFY(!note->isVisible());
    QCOMPARE(list->height(), fullHeight);
  }

  void downloadsToTheBoard() {
    SimWorld world;
    sim::BoardModel& board = world.serial.addBoard("ttyS0");
    // This board does not answer the command f, so the download to it has to end in the handshake
    // timeout.
    world.serial.addBoard("ttyS1").config().silentTo = {"f"};
    ScriptedServices scripted;
    // The name has 29 characters and is sent cut to 20, ending at T. The second line has neither
    // code nor name, yet it counts as a shortcut and goes to the board as a bare comma.
    const QString path = writeFile("long.bcf", "AB,ABCDEFGHIJKLMNOPQRSTUVWXYZ123\n,\n");
    auto loadAndDownload = [&](Manage& dialog, const std::string& port) {
      dialog.setPortName(port);
      dialog.show();
      // Queued anew on each call, as the load that follows uses the path up.
      scripted.files.paths = {path};
      FindControl<QPushButton>(dialog, res::kLoadShortcutsButton)->click();
      auto* download = FindControl<QPushButton>(dialog, res::kDownloadButton);
      download->click();
      // On a worker: the table cannot be reloaded nor sent again until it has ended.
      QVERIFY(!download->isEnabled());
      QVERIFY(!FindControl<QPushButton>(dialog, res::kLoadShortcutsButton)->isEnabled());
      // The wait keeps the event loop turning, so the end of the worker can reach the dialog and
      // enable the button again.
      QTRY_VERIFY(download->isEnabled());
    };

    Manage dialog(world.env, scripted.services());
    loadAndDownload(dialog, "ttyS0");

    QCOMPARE(scripted.boxes.shown.size(), size_t{1});
    QCOMPARE(scripted.boxes.shown[0].caption, QStringLiteral("Species Download"));
    QCOMPARE(scripted.boxes.shown[0].text, QStringLiteral("Download complete"));
    QCOMPARE(board.state().speciesLines,
             (std::vector<std::string>{"AB,ABCDEFGHIJKLMNOPQRST", ","}));
    // The table holds the shortened name; the list still shows it as read.
    QCOMPARE(dialog.shortcuts()[0].name, std::string("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(Rows(dialog).first(), QStringLiteral("A|AB|ABCDEFGHIJKLMNOPQRSTUVWXYZ123"));

    // A second dialog on the same scripted services, so its message is the second in the list. The
    // port must be closed after the failed download too.
    Manage silent(world.env, scripted.services());
    loadAndDownload(silent, "ttyS1");
    QCOMPARE(scripted.boxes.shown.size(), size_t{2});
    QCOMPARE(scripted.boxes.shown[1].caption, QStringLiteral("Species Download"));
    QCOMPARE(scripted.boxes.shown[1].text, QStringLiteral("Timeout waiting for handshake"));
    QVERIFY(!world.serial.isOpen("ttyS1"));
  }

  // The download on a port that cannot be opened says so, with the port, the cause and what to
  // do; nothing is sent.
  void downloadToAPortThatCannotBeOpenedSaysWhy() {
    SimWorld world;
    world.serial.addBoard("ttyS0");
    // Kept to the end of the test so that ttyS0 stays in use. ttyS7 was never added, which gives
    // the second cause, a port that is not there.
    const PortHandle holder = world.serial.open("ttyS0", world.stop, nullptr);
    ScriptedServices scripted;
    for (const char* port : {"ttyS0", "ttyS7"}) {
      Manage dialog(world.env, scripted.services());
      dialog.setPortName(port);
      dialog.show();
      scripted.files.paths = {writeFile("table.bcf", "AB,Salmon\n")};
      FindControl<QPushButton>(dialog, res::kLoadShortcutsButton)->click();
      // There is no wait after this click: with a port that cannot be opened, the message has been
      // shown by the time it returns.
      FindControl<QPushButton>(dialog, res::kDownloadButton)->click();
    }
    QCOMPARE(scripted.boxes.shown.size(), size_t{2});
    QCOMPARE(scripted.boxes.shown[0].caption, QStringLiteral("Species Download"));
    QCOMPARE(scripted.boxes.shown[0].text,
             QStringLiteral("Could not open COM port\n\nttyS0 is in use by another program. "
                            "Close the program that holds it, then try again."));
    QCOMPARE(scripted.boxes.shown[1].caption, QStringLiteral("Species Download"));
    QCOMPARE(scripted.boxes.shown[1].text,
             QStringLiteral("Could not open COM port\n\nttyS7 is no longer there (unplugged?). "
                            "Plug the board in and press Find... again."));
    QVERIFY(world.serial.line("ttyS0")->board()->state().received.empty());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);  // the wait cursor went before the box
  }

  void manageOpensOnlyWithAPortSelected() {
    SimWorld world;
    ScriptedServices scripted;
    ui::CDoravizDlg main(world.env, scripted.services());
    main.show();
    auto* manageButton = FindControl<QPushButton>(main, res::kManageButton);

    // No board found yet: nothing opens (a dialog that did open is closed, so the test goes on).
    bool opened = false;
    // The timer fires from whichever event loop runs next. If the click opened a modal dialog,
    // that is the dialog's own loop, and the dialog is closed there. If not, it is the
    // processEvents() call below, which runs it while `opened` is still in scope.
    QTimer::singleShot(0, [&opened] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        opened = true;
        modal->close();
      }
    });
    manageButton->click();
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QCOMPARE(scripted.boxes.shown.size(), size_t{1});  // but a word on what finds one
    QCOMPARE(scripted.boxes.shown[0].caption, ui::ProgramName());
    QCOMPARE(scripted.boxes.shown[0].text, QString(kNoBoardFoundText));

    // The entry, the selection and the status line are set by hand, in place of a search for
    // boards.
    main.addPortEntry(QStringLiteral("ttyS0"));
    main.portList()->setCurrentIndex(0);
    main.statusLine()->setText(QStringLiteral("1Q:  ver 1.4   12/4000 records"));
    QString typeShown;
    // Arranged before the click, because the click does not return until the modal dialog has
    // closed. The text is copied out while the dialog exists. Were the callback never run, it
    // would stay empty and the comparison below would fail.
    WhenModalOpens([&](QDialog& dialog) {
      typeShown = Text(dialog, res::kTypeText);
      dialog.reject();
    });
    manageButton->click();
    QCOMPARE(typeShown, QStringLiteral("Type: 1Q"));
  }

  // A firmware update whose check read the board's status back leaves the main window's status
  // line (and the record count the upload takes) as the board answered after its restart, once
  // the dialog has closed.
  void theStatusLineShowsTheBoardAfterItsUpdate() {
    SimWorld world;
    world.serial.addBoard("ttyS0");
    ScriptedServices scripted;
    test::ScratchFolder folder;
    const std::string image = folder.file("new.eeprom");
    test::WriteBytes(image, test::MakeImage(300));
    scripted.files.paths = {QString::fromStdString(image)};
    ui::CDoravizDlg main(world.env, scripted.services());
    main.show();
    main.addPortEntry(QStringLiteral("ttyS0"));
    main.portList()->setCurrentIndex(0);
    main.statusLine()->setText(QStringLiteral("1Q:  ver 1.4   12/4000 records"));
    // Set to agree with the 12 in the line above, so that the 0 at the end can only come from the
    // update. The variable is global and keeps its value after the test.
    ui::g_boardRecordCount = 12;
    bool checked = false;
    WhenModalOpens([&](QDialog& dialog) {
      FindControl<QPushButton>(dialog, res::kUpdateFirmwareButton)->click();
      // The wait runs inside the modal dialog, where the worker's results arrive. Its outcome is
      // only noted here and verified after the dialog has closed: on a timeout the dialog is still
      // rejected, so the click that opened it can return.
      checked = QTest::qWaitFor([&] {
        return FindControl<QLabel>(dialog, res::kFirmwareCheckText)->text().contains("now runs");
      });
      dialog.reject();
    });
    FindControl<QPushButton>(main, res::kManageButton)->click();
    QVERIFY(checked);
    // Both parts come from the restarted board: version 2.0 in place of 1.4, and 0 records in
    // place of 12.
    QCOMPARE(main.statusLine()->text(), QStringLiteral("1Q:  ver 2.0   0/4000 records"));
    QCOMPARE(ui::g_boardRecordCount, 0);
  }
};

}  // namespace doraviz::test

// The class has Q_OBJECT in a .cpp file, so the code moc generates is included below, where the
// full class definition is already known.
QTEST_MAIN(doraviz::test::ManageDialogTest)
#include "manage_dialog_test.moc"
