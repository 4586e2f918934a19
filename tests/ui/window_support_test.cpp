// The pieces the windows share: the window reporter from a worker thread (message boxes and
// progress, posted or sent), the progress bar's range rules, the sorted port list, file filters
// and the dialog font.
#include <QAbstractButton>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QtTest>
#include <atomic>
#include <thread>

#include "ui/common/dialog_units.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/progress_bar.h"
#include "ui/common/sorted_combo.h"
#include "ui/common/window_reporter.h"
#include "ui/common/worker_tracker.h"
#include "ui/ui_test_support.h"

using doraviz::MessageKind;
using doraviz::test::ScriptedMessageBoxes;
using doraviz::test::WhenModalOpens;
using namespace doraviz::ui;

namespace {

// Keeps this (the user-interface) thread from serving events for a moment. A worker's call that
// must wait for this thread cannot return meanwhile; one that wrongly does not wait returns.
void ServeNoEventsForAMoment() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

class WindowSupportTest : public QObject {
  Q_OBJECT

 private slots:
  void workerMessageWaitsUntilDismissed_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shownCaption");
    QTest::newRow("own caption") << "Upload complete"
                                 << "Upload complete";
    QTest::newRow("no caption: the program file's name") << ""
                                                         << "window_support_test";
  }
  void workerMessageWaitsUntilDismissed() {
    QFETCH(QString, caption);
    QFETCH(QString, shownCaption);
    QWidget owner;
    ScriptedMessageBoxes boxes;
    WindowReporter reporter(&owner, boxes);
    WorkerTracker workers;

    std::atomic<bool> returned{false};
    workers.start([&] {
      reporter.showMessage(MessageKind::Failure, "Unable to create output file",
                           caption.toStdString());
      returned = true;
    });
    ServeNoEventsForAMoment();
    QVERIFY2(!returned, "the worker went on before its box was shown");
    workers.waitForAll();

    QVERIFY(returned);
    QCOMPARE(boxes.shown.size(), size_t(1));
    QCOMPARE(boxes.shown[0].caption, shownCaption);
    QCOMPARE(boxes.shown[0].text, QString("Unable to create output file"));
  }

  void workerQuestionTakesTheAnswer_data() {
    QTest::addColumn<bool>("scripted");
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true << true;
    QTest::newRow("no") << true << false;
    QTest::newRow("no answer given: No") << false << false;
  }
  void workerQuestionTakesTheAnswer() {
    QFETCH(bool, scripted);
    QFETCH(bool, answer);
    QWidget owner;
    ScriptedMessageBoxes boxes;
    if (scripted) boxes.answers.push_back(answer);
    WindowReporter reporter(&owner, boxes);
    WorkerTracker workers;
    std::atomic<bool> got{!answer};
    workers.start([&] { got = reporter.askYesNo("Replace the firmware?", "Firmware Download"); });
    workers.waitForAll();
    QCOMPARE(got.load(), answer);
    QVERIFY(boxes.shown.at(0).question);
  }

  // The real box, on the user-interface thread: caption, text as plain text, OK closes it.
  void realMessageBoxShowsPlainText() {
    QWidget owner;
    DesktopMessageBoxes boxes;
    WindowReporter reporter(&owner, boxes);
    QString caption, text;
    Qt::TextFormat format = Qt::AutoText;
    WhenModalOpens([&](QDialog& dialog) {
      auto& box = static_cast<QMessageBox&>(dialog);
      caption = box.windowTitle();
      text = box.text();
      format = box.textFormat();
      box.button(QMessageBox::Ok)->click();
    });
    reporter.showMessage(MessageKind::Success, "3 records uploaded to <b>C:\\data.csv</b>",
                         "Upload complete");
    QCOMPARE(caption, QString("Upload complete"));
    QCOMPARE(text, QString("3 records uploaded to <b>C:\\data.csv</b>"));
    QCOMPARE(format, Qt::PlainText);
  }

  // The kind of a message is for the command line: a window shows the same box for every kind.
  void realMessageBoxIsTheSameForEveryKind() {
    QWidget owner;
    DesktopMessageBoxes boxes;
    WindowReporter reporter(&owner, boxes);
    QStringList seen;
    for (MessageKind kind : {MessageKind::Success, MessageKind::Failure, MessageKind::Note}) {
      WhenModalOpens([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        seen << QString("%1|%2|%3|%4|%5")
                    .arg(box.windowTitle(), box.text())
                    .arg(int(box.icon()))
                    .arg(int(box.standardButtons()))
                    .arg(box.width());
        box.button(QMessageBox::Ok)->click();
      });
      reporter.showMessage(kind, "Download complete", "Species Download");
    }
    QCOMPARE(seen.size(), qsizetype(3));
    QVERIFY(seen[0].startsWith("Species Download|Download complete|"));
    QCOMPARE(seen[1], seen[0]);
    QCOMPARE(seen[2], seen[0]);
  }

  // The real box is as wide as its caption needs in a bold title font with room for the frame's
  // buttons, however short its text; a text wider than that sets the width alone.
  void realMessageBoxFitsItsCaption() {
    QWidget owner;
    DesktopMessageBoxes boxes;
    WindowReporter reporter(&owner, boxes);
    const auto shownWidth = [&](const std::string& text, const std::string& caption) {
      int width = 0;
      WhenModalOpens([&](QDialog& dialog) {
        width = dialog.width();
        static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok)->click();
      });
      reporter.showMessage(MessageKind::Note, text, caption);
      return width;
    };
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int titleBar = owner.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const char* caption : {"Species Download", "Firmware Download"}) {
      const int needed = QFontMetrics(bold).horizontalAdvance(caption) + 3 * titleBar;
      const int width = shownWidth("Download complete", caption);
      QVERIFY2(width >= needed,
               qPrintable(QString("%1: %2 < %3").arg(caption).arg(width).arg(needed)));
    }
    const std::string wide(120, 'W');
    QCOMPARE(shownWidth(wide, "Species Download"), shownWidth(wide, "X"));
  }

  // The open dialog as the windows ask for it: the image's starts with "*.eeprom"; a typed name
  // that names no file is chosen all the same; a typed pattern lists what it matches instead.
  void realOpenDialog_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("initialName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");       // empty: nothing chosen, the dialog stays open
    QTest::addColumn<QStringList>("filters");  // the filters then, the last one selected
    const QString eepromPairs = "EEPROM files|*.eeprom||";
    const QString bcfPairs = "Board Configuration Files (*.bcf)|*.bcf||";
    const QStringList eeprom{"EEPROM files (*.eeprom)"};
    const QStringList bcf{"Board Configuration Files (*.bcf)"};
    QTest::newRow("image, missing name") << eepromPairs << "eeprom"
                                         << "*.eeprom"
                                         << "new.eeprom"
                                         << "new.eeprom" << eeprom;
    QTest::newRow("image, the initial pattern") << eepromPairs << "eeprom"
                                                << "*.eeprom"
                                                << "*.eeprom"
                                                << "" << eeprom;
    QTest::newRow("shortcuts, missing name without suffix") << bcfPairs << "bcf"
                                                            << ""
                                                            << "gone"
                                                            << "gone.bcf" << bcf;
    QTest::newRow("shortcuts, another pattern") << bcfPairs << "bcf"
                                                << ""
                                                << "*.txt"
                                                << "" << (bcf + QStringList{"*.txt"});
  }
  void realOpenDialog() {
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(QString, initialName);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QStringList, filters);
    QTemporaryDir folder;
    QWidget owner;
    FileDialog dialog(&owner, {QString(), filter, suffix, initialName}, QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the test types into Qt's own
    dialog.setDirectory(folder.path());

    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.nameFilters(), QStringList{QtFileFilter(filter)});
    QCOMPARE(QtFileFilter(filter), filters.first());
    QCOMPARE(dialog.defaultSuffix(), suffix);
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    QCOMPARE(name->text(), initialName);

    dialog.open();  // shown, not run modally
    name->setText(typed);
    dialog.accept();
    if (chosen.isEmpty()) {
      QVERIFY(dialog.isVisible());
      QCOMPARE(dialog.nameFilters(), filters);
      QCOMPARE(dialog.selectedNameFilter(), filters.last());
      QCOMPARE(name->text(), typed);
      dialog.reject();
    } else {
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(dialog.chosenPath(), QDir::toNativeSeparators(folder.filePath(chosen)));
    }
  }

  // The folder dialog takes an existing folder at once; a typed name of one that does not exist is
  // offered to be made: agreed, it is made (parents too) and chosen; declined, the dialog stays
  // open and nothing is made. A file of that name is no folder.
  void realFolderDialog_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("boxes");
    QTest::newRow("an existing folder") << "here" << QList<bool>{} << true << 0;
    QTest::newRow("a new folder, made") << "new/records" << QList<bool>{true} << true << 1;
    QTest::newRow("a new folder, declined") << "new" << QList<bool>{false} << false << 1;
    QTest::newRow("a file") << "file.csv" << QList<bool>{} << false << 1;
  }
  void realFolderDialog() {
    QFETCH(QString, typed);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, chosen);
    QFETCH(int, boxes);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("here"));
    QFile file(folder.filePath("file.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget owner;
    ScriptedMessageBoxes scripted;
    scripted.answers.assign(answers.begin(), answers.end());
    FolderDialog dialog(&owner, QStringLiteral("Folder for the records files"), scripted);
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the test types into Qt's own
    dialog.setDirectory(folder.path());
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);

    dialog.open();
    name->setText(typed);
    dialog.accept();
    QCOMPARE(int(scripted.shown.size()), boxes);
    const QString path = QDir::toNativeSeparators(folder.filePath(typed));
    if (boxes > 0) {
      QCOMPARE(scripted.shown[0].caption, QStringLiteral("Folder for the records files"));
      QVERIFY2(scripted.shown[0].text.startsWith(path + "\n"), qPrintable(scripted.shown[0].text));
      QCOMPARE(scripted.shown[0].question, !answers.isEmpty());
    }
    if (chosen) {
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(dialog.chosenPath(), path);
      QVERIFY(QFileInfo(path).isDir());
    } else {
      QVERIFY(dialog.isVisible());
      QVERIFY(!QFileInfo(path).isDir());
      dialog.reject();
    }
  }

  // Posted progress does not wait for the user-interface thread: it arrives when that thread
  // next serves its events.
  void postedProgressDoesNotWait() {
    QProgressBar bar;
    SetProgressRange(bar, 0, 100);
    ScriptedMessageBoxes boxes;
    WindowReporter reporter(nullptr, boxes, &bar, Delivery::Posted);
    // This thread serves no events while the worker runs; a call that waited would hang here.
    std::thread worker([&] { reporter.setProgressPosition(40); });
    worker.join();
    QCOMPARE(bar.value(), 0);
    QTRY_COMPARE(bar.value(), 40);
  }

  // Sent progress has reached the bar when the worker's call returns.
  void sentProgressWaits() {
    QProgressBar bar;
    SetProgressRange(bar, 0, 100);
    ScriptedMessageBoxes boxes;
    WindowReporter reporter(nullptr, boxes, &bar, Delivery::Sent);
    WorkerTracker workers;
    std::atomic<bool> returned{false};
    workers.start([&] {
      reporter.setProgressPosition(40);
      returned = true;
    });
    ServeNoEventsForAMoment();
    QVERIFY2(!returned, "the worker went on before the bar had moved");
    workers.waitForAll();
    QVERIFY(returned);
    QCOMPARE(bar.value(), 40);
  }

  void progressBarRange_data() {
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");
    QTest::newRow("inside") << 0 << 12 << 5 << 5;
    QTest::newRow("beyond the end: full") << 0 << 12 << 13 << 12;
    QTest::newRow("below the start: empty") << 0 << 12 << -1 << 0;
    QTest::newRow("empty range: an empty bar") << 0 << 0 << 5 << 0;
  }
  void progressBarRange() {
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, position);
    QFETCH(int, value);
    QProgressBar bar;
    SetProgressRange(bar, low, high);
    SetProgressPosition(bar, position);
    QCOMPARE(bar.value(), value);
    QVERIFY(bar.maximum() > bar.minimum());  // never Qt's busy animation
  }

  void sortedPortList_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("selectAfter");  // index selected after that many were added; -1 none
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("selected");
    QTest::newRow("sorted, nothing selected")
        << QStringList{"COM4", "COM1", "COM3"} << -1 << QStringList{"COM1", "COM3", "COM4"} << "";
    QTest::newRow("case does not count")
        << QStringList{"com2", "COM3", "COM1"} << -1 << QStringList{"COM1", "com2", "COM3"} << "";
    QTest::newRow("selection stays on its entry")
        << QStringList{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"} << 0
        << QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB1"} << "/dev/ttyUSB1";
  }
  void sortedPortList() {
    QFETCH(QStringList, added);
    QFETCH(int, selectAfter);
    QFETCH(QStringList, shown);
    QFETCH(QString, selected);
    QComboBox list;
    list.setEditable(true);
    for (qsizetype i = 0; i < added.size(); ++i) {
      AddSortedEntry(list, added[i]);
      if (i == selectAfter) list.setCurrentIndex(0);
    }
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
    QCOMPARE(entries, shown);
    QCOMPARE(list.currentIndex() < 0 ? QString() : list.itemText(list.currentIndex()), selected);
  }

  void fileFilter_data() {
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("filter");
    QTest::newRow("one pair") << "Comma Separated Value Files (*.csv)|*.csv||"
                              << "Comma Separated Value Files (*.csv)";
    QTest::newRow("several patterns, every file")
        << "Shortcut Files|*.bcf;*.txt|All Files (*.*)|*.*||"
        << "Shortcut Files (*.bcf *.txt);;All Files (*)";
  }
  void fileFilter() {
    QFETCH(QString, pairs);
    QFETCH(QString, filter);
    QCOMPARE(QtFileFilter(pairs), filter);
  }

  // A layout's font that is not installed gives way to the platform's font at the same size.
  void dialogFontStandsIn() {
    if (QFontDatabase::hasFamily(kShellDialogFont)) QSKIP("the layouts' own font is installed");
    const QFont font = DialogFont(kShellDialogFont, 8);
    QCOMPARE(font.pointSize(), 8);
    QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    const DialogUnits units(font);
    QVERIFY(units.baseWidth() > 0 && units.baseHeight() > 0);
  }
};

QTEST_MAIN(WindowSupportTest)
#include "window_support_test.moc"
