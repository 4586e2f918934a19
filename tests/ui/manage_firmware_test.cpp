// "Update Firmware..." in the Manage Board dialog offscreen, against the simulated board's loader
// on the virtual clock: the open dialog, the log box and the progress bar while the worker runs,
// the messages it shows, the button held off during a transfer and a close that waits for it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "core/firmware/firmware_check.h"
#include "core/firmware/firmware_update.h"
#include "core/status/status_line_fields.h"
#include "core/text/shown_text.h"
#include "support/firmware_image.h"
#include "support/sim_fixture.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/manage/manage_dialog.h"
#include "ui_test_support.h"

namespace doraviz::test {
namespace {

using ui::Manage;
namespace res = ui::res;

constexpr const char* kPort = "ttyS0";
// Held as QStrings so that they join with + into the "caption: text" entries that Texts() returns.
const QString kCaption = kFirmwareCaption;
const QString kDone = kFirmwareDownloadedText;

using test::MakeImage;
using ui::FindControl;

// The trace the core writes for the same transfer on a board of its own.
std::string TraceOf(const std::string& imagePath, const sim::BoardConfig& config = {}) {
  SimWorld world;
  world.serial.addBoard(kPort, config);
  struct : Reporter {
    void showMessage(MessageKind, const std::string&, const std::string&) override {}
  } reporter;
  std::string name = kPort;
  LinkLogText log;
  if (const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath))
    if (PortHandle port =
            OpenFirmwarePort(world.env, reporter, name, static_cast<int32_t>(image->bytes.size())))
      FirmwareThreadProc(*image, port, world.env, reporter, log);
  return log.text();
}

// That trace with the box's line ends.
QString ExpectedLog(const std::string& imagePath) {
  return QString::fromStdString(TraceOf(imagePath)).replace("\r\n", "\n");
}

// One string per box, in the order shown, so a single comparison checks captions, texts, order and
// count. Questions and plain messages look alike here.
QStringList Texts(const ScriptedMessageBoxes& boxes) {
  QStringList texts;
  for (const ShownMessage& m : boxes.shown) texts << m.caption + ": " + m.text;
  return texts;
}

// Message boxes that also note whether the watched dialog was still open, and said it was waiting.
class WatchingBoxes final : public ui::MessageBoxes {
 public:
  // Must be called before the first box is shown, since show() follows this pointer. It can't be a
  // constructor argument: the dialog is itself built from services that include these boxes.
  void watch(QDialog& dialog) { dialog_ = &dialog; }

  void show(QWidget*, const QString&, const QString& text) override {
    // Looked up anew for each box. A note that doesn't exist counts as not shown.
    auto* note = dialog_->findChild<QLabel*>(QStringLiteral("waitingNote"));
    shown << text;
    dialogOpen << dialog_->isVisible();
    noteShown << (note && note->isVisible());
  }
  bool ask(QWidget*, const QString&, const QString&) override { return false; }

  // The three lists grow together: entry i of each describes the same box.
  QStringList shown;
  QList<bool> dialogOpen, noteShown;

 private:
  QDialog* dialog_ = nullptr;
};

}  // namespace

class ManageFirmwareTest : public QObject {
  Q_OBJECT

 private:
  // Shared by the tests and removed with the test object. A test that reuses a file name
  // overwrites the earlier file.
  QTemporaryDir folder_;

  QString writeImage(const QString& name, const std::string& bytes) {
    const QString path = folder_.filePath(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used. Binary mode keeps image bytes from being changed as line ends.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
  }

  struct Window {
    SimWorld world;
    sim::BoardModel* board;
    Manage dialog;
    // The check after the burn is left out unless `check`: the other rows are about the
    // transfer.
    explicit Window(ui::WindowServices services, const sim::BoardConfig& config = {},
                    bool check = false)
        : dialog(world.env, services) {
      board = &world.serial.addBoard(kPort, config);
      dialog.setStatusText("1Q:  ver 1.4   12/4000 records");
      dialog.setPortName(kPort);
      dialog.show();
      FindControl<QCheckBox>(dialog, res::kCheckAfterUpdate)->setChecked(check);
    }
    QString checkText() { return FindControl<QLabel>(dialog, res::kFirmwareCheckText)->text(); }
    QString field(int id) { return FindControl<QLineEdit>(dialog, id)->text(); }
    QPushButton* button() { return FindControl<QPushButton>(dialog, res::kUpdateFirmwareButton); }
    QPlainTextEdit* log() { return FindControl<QPlainTextEdit>(dialog, res::kLinkLog); }
    QProgressBar* bar() { return FindControl<QProgressBar>(dialog, res::kFillBar); }
  };

 private slots:
  void transferShowsItsTraceAndProgress() {
    const std::string image = MakeImage(300);
    const QString path = writeImage("new.eeprom", image);
    ScriptedServices scripted;
    scripted.files.paths = {path};
    Window window(scripted.services());
    QList<int> positions;
    // Qt emits valueChanged only when the value differs from the last one, so repeated positions
    // leave no entry.
    connect(window.bar(), &QProgressBar::valueChanged, [&](int value) { positions << value; });

    window.button()->click();
    QCOMPARE(scripted.files.requests.size(), size_t{1});
    QCOMPARE(ui::QtFileFilter(scripted.files.requests[0].filter),
             QString("EEPROM files (*.eeprom)"));
    QCOMPARE(scripted.files.requests[0].initialName, QString("*.eeprom"));
    QVERIFY2(!window.button()->isEnabled(), "no second transfer while one runs");

    // Waiting here serves events, which the worker needs in order to hand over its log entries. A
    // plain sleep would leave it stuck.
    QTRY_VERIFY(window.button()->isEnabled());
    QCOMPARE(Texts(scripted.boxes), QStringList{kCaption + ": " + kDone});
    QCOMPARE(window.log()->toPlainText(), ExpectedLog(path.toStdString()));
    QCOMPARE(window.bar()->maximum(), 300);
    // The 300 bytes show as the start, one step of 256, and the remaining 44 that make 300.
    QCOMPARE(positions, (QList<int>{0, 256, 300}));
    QVERIFY(window.board->state().burned);
    QCOMPARE(window.board->state().image, std::vector<uint8_t>(image.begin(), image.end()));
  }

  void secondTransferAppendsBelowTheFirst() {
    const QString path = writeImage("new.eeprom", MakeImage(10));
    ScriptedServices scripted;
    // One path for each click. With a single path the second dialog would count as cancelled.
    scripted.files.paths = {path, path};
    Window window(scripted.services());
    window.button()->click();
    QTRY_VERIFY(window.button()->isEnabled());
    window.button()->click();
    QTRY_VERIFY(window.button()->isEnabled());
    // The second trace stands below the first, its times counted from its own start.
    const QString once = ExpectedLog(path.toStdString());
    const QString log = window.log()->toPlainText();
    QVERIFY(log.startsWith(once));
    const QString second = log.mid(once.size());
    QVERIFY(second.startsWith("(0 ms)>>%h,1,115200#\n"));
    // The second trace is compared by its first line and its number of lines, not stamp by stamp.
    QCOMPARE(second.count('\n'), once.count('\n'));
    QCOMPARE(Texts(scripted.boxes),
             (QStringList{kCaption + ": " + kDone, kCaption + ": " + kDone}));
  }

  void messagesOfTheExchange_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("silentBoard");
    QTest::addColumn<QStringList>("messages");
    const QString question =
        "The checksum of the image file is 0x05, not 0: the file may be damaged. Send it to the "
        "board anyway?";
    // The 5 given to MakeImage is the checksum that the question reports as 0x05. Confirming adds
    // a note before the final message.
    QTest::newRow("damaged, confirmed")
        << QByteArray::fromStdString(MakeImage(40, 5)) << true << false
        << QStringList{kCaption + ": " + question, kCaption + ": " + kChecksumNoteText,
                       kCaption + ": " + kDone};
    QTest::newRow("damaged, refused") << QByteArray::fromStdString(MakeImage(40, 5)) << false
                                      << false << QStringList{kCaption + ": " + question};
    // This image raises no question, so the answer in the confirm column goes unused.
    QTest::newRow("silent board") << QByteArray::fromStdString(MakeImage(40)) << false << true
                                  << QStringList{kCaption +
                                                 ": No response from board to download command"};
    // 65536 is one byte over the limit. The size message is the sole one, with no question about
    // the checksum.
    QTest::newRow("too large")
        << QByteArray(65536, 'x') << false << false
        << QStringList{kCaption +
                       ": Image file too large: 65536 bytes. The board takes at most 65535. "
                       "Nothing was sent."};
  }

  void messagesOfTheExchange() {
    QFETCH(QByteArray, image);
    QFETCH(bool, confirm);
    QFETCH(bool, silentBoard);
    QFETCH(QStringList, messages);
    ScriptedServices scripted;
    scripted.files.paths = {writeImage("image.eeprom", image.toStdString())};
    scripted.boxes.answers = {confirm};
    sim::BoardConfig config;
    // Must be set before the Window is made, because its constructor adds the board with this
    // configuration.
    if (silentBoard) config.silentTo.insert("%h");
    Window window(scripted.services(), config);
    window.button()->click();
    QTRY_VERIFY(window.button()->isEnabled());
    // Retried as well, so the check doesn't depend on the button and the message box being updated
    // in a particular order.
    QTRY_COMPARE(Texts(scripted.boxes), messages);
  }

  // What the loader answers is shown written out (ShownBoardText), so a line break or an escape
  // sequence in a reply neither starts a line that reads as an entry of the log nor acts on the
  // box: one line an entry, as on a board whose replies are plain. The trace keeps the bytes.
  void loaderRepliesAreShownWrittenOut_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("prompt");
    QTest::newRow("line break in the answer to the download command")
        << QByteArray("%h:OK\r\n(0 ms)<<(1 bytes): #") << QByteArray("#");
    QTest::newRow("escape sequences in the answer")
        << QByteArray("%h:OK\x1b[2J\x1b]0;title\x07") << QByteArray("#");
    QTest::newRow("line break after the prompt") << QByteArray("%h:OK") << QByteArray("#\r\n>");
  }
  void loaderRepliesAreShownWrittenOut() {
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, prompt);
    const QString path = writeImage("new.eeprom", MakeImage(300));
    ScriptedServices scripted;
    scripted.files.paths = {path};
    sim::BoardConfig config;
    config.loaderReply = reply.toStdString();
    config.loaderPrompt = prompt.toStdString();
    Window window(scripted.services(), config);

    window.button()->click();
    QTRY_VERIFY(window.button()->isEnabled());
    QCOMPARE(Texts(scripted.boxes), QStringList{kCaption + ": " + kDone});
    const QString shown = window.log()->toPlainText();
    const QString trace = QString::fromStdString(TraceOf(path.toStdString(), config));
    const QString answer = QString::fromLatin1(reply), again = QString::fromLatin1(prompt);
    QVERIFY2(trace.contains(answer) && trace.contains(again), "the trace keeps the board's bytes");
    QString written = trace;
    written.replace(answer, QString::fromStdString(ShownBoardText(reply.toStdString())))
        .replace(again, QString::fromStdString(ShownBoardText(prompt.toStdString())))
        .replace("\r\n", "\n");
    QCOMPARE(shown, written);
    QCOMPARE(shown.count('\n'), ExpectedLog(path.toStdString()).count('\n'));
    for (const QChar c : shown)
      QVERIFY2(c == '\n' || c.category() != QChar::Other_Control,
               qPrintable(QString("U+%1 in the box").arg(c.unicode(), 4, 16, QChar('0'))));
  }

  void cancelledMissingOrEmptyFileTouchesNoPort() {
    ScriptedServices scripted;
    scripted.files.paths = {QString(), folder_.filePath("missing.eeprom"),
                            writeImage("empty.eeprom", "")};
    Window window(scripted.services());
    window.button()->click();  // cancelled
    QVERIFY(scripted.boxes.shown.empty());
    window.button()->click();
    window.button()->click();
    QCOMPARE(Texts(scripted.boxes),
             (QStringList{ui::ProgramName() + ": Can't open " + folder_.filePath("missing.eeprom") +
                              ": no such file",
                          kCaption + ": " + kEmptyImageText}));
    QCOMPARE(window.world.serial.openCount(kPort), 0);
    QVERIFY(window.log()->toPlainText().isEmpty());
    QVERIFY(window.button()->isEnabled());
  }

  // The image is read once, when the operator chose it: rewritten in place while the worker
  // sends it (a build or a copy still writing it), the board gets the bytes that were checked.
  void theBoardGetsTheBytesThatWereChecked() {
    const std::string checked = MakeImage(600);
    const QString path = writeImage("new.eeprom", checked);
    ScriptedServices scripted;
    scripted.files.paths = {path};
    Window window(scripted.services());
    window.button()->click();
    // The worker waits for its first log entry to be taken on this thread: it has sent no chunk.
    writeImage("new.eeprom", std::string(600, '\x5a'));
    QTRY_VERIFY(window.button()->isEnabled());
    QCOMPARE(Texts(scripted.boxes), QStringList{kCaption + ": " + kDone});
    QCOMPARE(window.board->state().image, std::vector<uint8_t>(checked.begin(), checked.end()));
    QVERIFY(window.board->state().burned);
  }

  // The update on a port that cannot be opened says so, with the port, the cause and what to do,
  // before anything is sent.
  void portThatCannotBeOpenedSaysWhy() {
    ScriptedServices scripted;
    scripted.files.paths = {writeImage("image.eeprom", MakeImage(40))};
    Window window(scripted.services());
    const PortHandle holder = window.world.serial.open(kPort, window.world.stop, nullptr);
    window.button()->click();
    QCOMPARE(Texts(scripted.boxes),
             QStringList{kCaption +
                         ": Could not open COM port\n\nttyS0 is in use by another program. Close "
                         "the program that holds it, then try again."});
    QVERIFY(window.board->state().received.empty());
    QVERIFY(window.log()->toPlainText().isEmpty());
    QVERIFY(window.button()->isEnabled());
  }

  // With the box checked (as the dialog opens) the worker waits for the board to restart after
  // the burn and reads its version back: the dialog says what it found, and where the board
  // answered its fields and the main window's line take the new status. The trace is the
  // transfer's alone.
  void checkAfterTheBurn_data() {
    QTest::addColumn<int>("afterBurn");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("firmwareRev");
    QTest::newRow("new firmware") << int(sim::BoardConfig::AfterBurn::kNewFirmware)
                                  << "now runs version 2.00 (was 1.04)"
                                  << QString::fromStdString(FormatFirmwareText(2, 0));
    QTest::newRow("old firmware")
        << int(sim::BoardConfig::AfterBurn::kOldFirmware)
        << "still runs version 1.04 after restarting: it did not take the new firmware"
        << QString::fromStdString(FormatFirmwareText(1, 4));
    QTest::newRow("never back") << int(sim::BoardConfig::AfterBurn::kNeverBack)
                                << "did not come back"
                                << QString::fromStdString(FormatFirmwareText(1, 4));
  }
  void checkAfterTheBurn() {
    QFETCH(int, afterBurn);
    QFETCH(QString, found);
    QFETCH(QString, firmwareRev);
    const QString path = writeImage("new.eeprom", MakeImage(300));
    ScriptedServices scripted;
    scripted.files.paths = {path};
    sim::BoardConfig config;
    config.bootTime = std::chrono::seconds(14);
    config.afterBurn = static_cast<sim::BoardConfig::AfterBurn>(afterBurn);
    Window window(scripted.services(), config, /*check=*/true);
    QVERIFY(FindControl<QCheckBox>(window.dialog, res::kCheckAfterUpdate)->isEnabled());

    window.button()->click();
    QTRY_VERIFY(window.button()->isEnabled());

    const QStringList texts = Texts(scripted.boxes);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kCaption + ": " + kDone);
    QVERIFY2(texts[1].startsWith(QString(kFirmwareCheckCaption) + ": The board " + found),
             qPrintable(texts[1]));
    QVERIFY2(window.checkText().startsWith(QString(kFirmwareCheckCaption) + ": " + found),
             qPrintable(window.checkText()));
    QCOMPARE(window.field(res::kFirmwareText), firmwareRev);
    const bool answered = afterBurn != int(sim::BoardConfig::AfterBurn::kNeverBack);
    QCOMPARE(window.dialog.statusAfterUpdate().has_value(), answered);
    if (answered) {
      // The board's own count now, 0 records, where the line the dialog opened with said 12.
      QCOMPARE(window.field(res::kRecordsText), QString::fromStdString(FormatRecordsText(0, 4000)));
      QCOMPARE(window.dialog.statusAfterUpdate()->line,
               std::string(afterBurn == 0 ? "1Q:  ver 2.0   0/4000 records"
                                          : "1Q:  ver 1.4   0/4000 records"));
    }
    QCOMPARE(window.log()->toPlainText(), ExpectedLog(path.toStdString()));
    QVERIFY(!window.world.serial.isOpen(kPort));
  }

  // Closing the dialog while the worker waits for the board ends the wait at once: the check says
  // it was not finished, and the board heard nothing after the burn command.
  void closingDuringTheCheckEndsTheWait() {
    const QString path = writeImage("new.eeprom", MakeImage(300));
    WatchingBoxes boxes;
    ScriptedFileDialogs files;
    files.paths = {path};
    RecordingEditorLauncher editor;
    sim::BoardConfig config;
    config.afterBurn = sim::BoardConfig::AfterBurn::kNeverBack;
    Window window({boxes, files, editor}, config, /*check=*/true);
    boxes.watch(window.dialog);
    // A wait with no end of its own: only the close can end it.
    window.dialog.setFirmwareCheckTiming(
        {std::chrono::seconds(10), std::chrono::seconds(1), std::chrono::hours(24 * 365)});

    window.button()->click();
    QTRY_VERIFY(window.checkText().contains("waiting for the board to restart"));
    window.dialog.reject();

    QVERIFY(!window.dialog.isVisible());
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[0], kDone);
    QVERIFY2(boxes.shown[1].startsWith("The board not finished: stopped while waiting"),
             qPrintable(boxes.shown[1]));
    const std::vector<uint8_t>& heard = window.board->state().received;
    QVERIFY(heard.size() >= 3);
    QCOMPARE(std::vector<uint8_t>(heard.end() - 3, heard.end()),
             (std::vector<uint8_t>{0x23, 0xAA, 0x55}));
  }

  void closingWaitsForTheTransfer() {
    ScriptedFileDialogs files;
    files.paths = {writeImage("new.eeprom", MakeImage(600))};
    WatchingBoxes boxes;
    RecordingEditorLauncher editor;
    // The boxes, files and editor are declared first, so they outlive the dialog that uses them.
    Window window({boxes, files, editor});
    boxes.watch(window.dialog);
    window.button()->click();
    // The worker waits for its first log entry to be taken on this thread: it cannot have ended.
    window.dialog.reject();
    // No retry here: reject() itself must return only after the transfer has ended and the dialog
    // has closed.
    QVERIFY(!window.dialog.isVisible());
    QCOMPARE(boxes.shown, QStringList{kDone});
    // The closing message came while the dialog was still open, so the wait happened before it was
    // hidden.
    QCOMPARE(boxes.dialogOpen, QList<bool>{true});
    QCOMPARE(boxes.noteShown, QList<bool>{true});
    QVERIFY(window.board->state().burned);
  }
};

}  // namespace doraviz::test

// Supplies main() with the QApplication that widgets need. The class is declared in a .cpp file,
// so its moc output is included below.
QTEST_MAIN(doraviz::test::ManageFirmwareTest)
#include "manage_firmware_test.moc"
