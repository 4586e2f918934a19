// "Update Firmware..." in the Manage Board dialog offscreen, against the simulated board's loader
// on the virtual clock: the open dialog, the log box and the progress bar while the worker runs,
// the messages it shows, the button held off during a transfer and a close that waits for it.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "core/manage/firmware_update.h"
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
const QString kCaption = kFirmwareCaption;
const QString kDone = kFirmwareDownloadedText;

using test::MakeImage;
using ui::FindControl;

// The trace the core writes for the same transfer on a board of its own, with the box's line ends.
QString ExpectedLog(const std::string& imagePath) {
  SimWorld world;
  world.serial.addBoard(kPort);
  struct : Reporter {
    void showMessage(MessageKind, const std::string&, const std::string&) override {}
  } reporter;
  std::string name = kPort;
  LinkLogText log;
  if (const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath))
    if (PortHandle port =
            OpenFirmwarePort(world.env, reporter, name, static_cast<int32_t>(image->bytes.size())))
      FirmwareThreadProc(*image, port, world.env, reporter, log);
  return QString::fromStdString(log.text()).replace("\r\n", "\n");
}

QStringList Texts(const ScriptedMessageBoxes& boxes) {
  QStringList texts;
  for (const ShownMessage& m : boxes.shown) texts << m.caption + ": " + m.text;
  return texts;
}

// Message boxes that also note whether the watched dialog was still open, and said it was waiting.
class WatchingBoxes final : public ui::MessageBoxes {
 public:
  void watch(QDialog& dialog) { dialog_ = &dialog; }

  void show(QWidget*, const QString&, const QString& text) override {
    auto* note = dialog_->findChild<QLabel*>(QStringLiteral("waitingNote"));
    shown << text;
    dialogOpen << dialog_->isVisible();
    noteShown << (note && note->isVisible());
  }
  bool ask(QWidget*, const QString&, const QString&) override { return false; }

  QStringList shown;
  QList<bool> dialogOpen, noteShown;

 private:
  QDialog* dialog_ = nullptr;
};

}  // namespace

class ManageFirmwareTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  QString writeImage(const QString& name, const std::string& bytes) {
    const QString path = folder_.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
  }

  struct Window {
    SimWorld world;
    sim::BoardModel* board;
    Manage dialog;
    explicit Window(ui::WindowServices services, const sim::BoardConfig& config = {})
        : dialog(world.env, services) {
      board = &world.serial.addBoard(kPort, config);
      dialog.setStatusText("1Q:  ver 1.4   12/4000 records");
      dialog.setPortName(kPort);
      dialog.show();
    }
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
    connect(window.bar(), &QProgressBar::valueChanged, [&](int value) { positions << value; });

    window.button()->click();
    QCOMPARE(scripted.files.requests.size(), size_t{1});
    QCOMPARE(ui::QtFileFilter(scripted.files.requests[0].filter),
             QString("EEPROM files (*.eeprom)"));
    QCOMPARE(scripted.files.requests[0].initialName, QString("*.eeprom"));
    QVERIFY2(!window.button()->isEnabled(), "no second transfer while one runs");

    QTRY_VERIFY(window.button()->isEnabled());
    QCOMPARE(Texts(scripted.boxes), QStringList{kCaption + ": " + kDone});
    QCOMPARE(window.log()->toPlainText(), ExpectedLog(path.toStdString()));
    QCOMPARE(window.bar()->maximum(), 300);
    QCOMPARE(positions, (QList<int>{0, 256, 300}));
    QVERIFY(window.board->state().burned);
    QCOMPARE(window.board->state().image, std::vector<uint8_t>(image.begin(), image.end()));
  }

  void secondTransferAppendsBelowTheFirst() {
    const QString path = writeImage("new.eeprom", MakeImage(10));
    ScriptedServices scripted;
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
    QTest::newRow("damaged, confirmed")
        << QByteArray::fromStdString(MakeImage(40, 5)) << true << false
        << QStringList{kCaption + ": " + question, kCaption + ": " + kChecksumNoteText,
                       kCaption + ": " + kDone};
    QTest::newRow("damaged, refused") << QByteArray::fromStdString(MakeImage(40, 5)) << false
                                      << false << QStringList{kCaption + ": " + question};
    QTest::newRow("silent board") << QByteArray::fromStdString(MakeImage(40)) << false << true
                                  << QStringList{kCaption +
                                                 ": No response from board to download command"};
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
    if (silentBoard) config.silentTo.insert("%h");
    Window window(scripted.services(), config);
    window.button()->click();
    QTRY_VERIFY(window.button()->isEnabled());
    QTRY_COMPARE(Texts(scripted.boxes), messages);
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

  void closingWaitsForTheTransfer() {
    ScriptedFileDialogs files;
    files.paths = {writeImage("new.eeprom", MakeImage(600))};
    WatchingBoxes boxes;
    RecordingEditorLauncher editor;
    Window window({boxes, files, editor});
    boxes.watch(window.dialog);
    window.button()->click();
    // The worker waits for its first log entry to be taken on this thread: it cannot have ended.
    window.dialog.reject();
    QVERIFY(!window.dialog.isVisible());
    QCOMPARE(boxes.shown, QStringList{kDone});
    QCOMPARE(boxes.dialogOpen, QList<bool>{true});
    QCOMPARE(boxes.noteShown, QList<bool>{true});
    QVERIFY(window.board->state().burned);
  }
};

}  // namespace doraviz::test

QTEST_MAIN(doraviz::test::ManageFirmwareTest)
#include "manage_firmware_test.moc"
