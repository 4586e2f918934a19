// The main window's event loop while it works a board: the real window, the real serial ports and
// board-sim boards on pseudo-terminals at 115200 baud. For each action the operator can start
// from the main window, the longest stall of the user-interface thread's event loop (a 1 ms timer
// that notes how late it fires) from the click until the window has shown the outcome, and that
// whole time:
//   choosing a port whose board answers, and one whose board is silent to the status command;
//   Find with one board, and with fifteen ports silent to the probe beside one board (until the
//   status of the board found shows; with the time until the probe log was complete and the log,
//   which must read as it always did);
//   Retrieve Data (500 records), Manage with its species download (26 entries), and "!!!".
//
// usage: bench_window_stalls [--runs N]
// Runs offscreen unless a display is there (e.g. under xvfb-run).
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_setting.h"
#include "core/link/serial_link.h"
#include "core/platform/system_serial.h"
#include "support/process.h"
#include "ui/app/main_dialog.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/common/window_services.h"
#include "ui/manage/manage_dialog.h"
#include "window_stand_ins.h"

namespace {

using namespace doraviz;
using bench::LoadAverage;
using bench::NoEditor;
using bench::NotedBoxes;
namespace res = ui::res;

// File dialogs answer with the path set for the next action; boxes are noted, not shown.
class ChosenFiles final : public ui::FileDialogs {
 public:
  QString askSaveFileName(QWidget*, const ui::FileDialogRequest&) override { return path; }
  QString askOpenFileName(QWidget*, const ui::FileDialogRequest&) override { return path; }
  QString askFolder(QWidget*, const QString&) override { return {}; }
  QString path;
};

// The event loop's longest stall while `start` runs and until `done` holds, and the whole time.
struct Measured {
  double stallMs = 0;
  double wholeMs = 0;
  bool ended = false;
  double probeMs = 0;  // Find: from the click to the log's last outcome
};

Measured Measure(const std::function<void()>& start, const std::function<bool()>& done,
                 int limitMs = 60000) {
  QElapsedTimer sinceTick, whole;
  qint64 longest = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, sinceTick.nsecsElapsed());
    sinceTick.start();
  });
  Measured measured;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(2);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) {
      measured.ended = true;
      loop.quit();
    } else if (whole.elapsed() > limitMs) {
      loop.quit();
    }
  });
  sinceTick.start();
  whole.start();
  ticker.start();
  poll.start();
  // The action starts from the event loop, as a click does.
  QTimer::singleShot(0, [&] { start(); });
  loop.exec();
  // A stall still under way when the outcome showed counts too.
  longest = std::max(longest, sinceTick.nsecsElapsed());
  measured.stallMs = double(longest) / 1e6;
  measured.wholeMs = double(whole.nsecsElapsed()) / 1e6;
  return measured;
}

// One scenario's window, its boards and its services.
struct Scene {
  explicit Scene(const std::string& name) : folder(bench::FreshRuntime("doraviz-stalls", name)) {}
  ~Scene() {
    window.reset();
    sims.clear();
    std::filesystem::remove_all(folder);
  }

  test::BoardSimProcess& addBoard(const std::vector<std::string>& options) {
    sims.push_back(std::make_unique<test::BoardSimProcess>(DORAVIZ_BOARD_SIM, "", options));
    return *sims.back();
  }
  ui::CDoravizDlg& open() {
    serial = MakeSystemSerial();
    env = std::make_unique<Environment>(Environment{*serial, SystemClock(), noStop});
    window = std::make_unique<ui::CDoravizDlg>(*env, ui::WindowServices{boxes, files, editor});
    window->show();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    return *window;
  }
  // Puts `port` into the list and chooses it as the operator does; true once its status shows.
  bool choose(const std::string& port) {
    QComboBox& list = *window->portList();
    const int index = window->addPortEntry(QString::fromStdString(port));
    window->statusLine()->setText("-");
    list.setCurrentIndex(index);
    emit list.activated(index);
    return Measure([] {}, [&] { return idle(); }).ended;
  }
  // The window shows its outcome and takes every button again.
  bool idle() const {
    return window->statusLine()->text() != "-" && !QApplication::activeModalWidget() &&
           ui::ControlById(*window, res::kRetrieveButton)->isEnabled() &&
           ui::ControlById(*window, res::kSendGButton)->isEnabled() && !window->workers().busy();
  }

  std::string folder;
  std::vector<std::unique_ptr<test::BoardSimProcess>> sims;
  std::unique_ptr<SerialSystem> serial;
  const StopRequest noStop;  // the main window's own work has no Stop
  std::unique_ptr<Environment> env;
  ChosenFiles files;
  NotedBoxes boxes;
  NoEditor editor;
  std::unique_ptr<ui::CDoravizDlg> window;
};

struct Row {
  std::string what;
  std::vector<Measured> runs;
  std::string note;
};

void Print(const Row& row) {
  double stall = 0;
  std::vector<double> wholes;
  bool allEnded = true;
  for (const Measured& m : row.runs) {
    stall = std::max(stall, m.stallMs);
    wholes.push_back(m.wholeMs);
    allEnded = allEnded && m.ended;
  }
  std::sort(wholes.begin(), wholes.end());
  const double median = wholes.empty() ? 0 : wholes[wholes.size() / 2];
  std::vector<double> probes;
  for (const Measured& m : row.runs) probes.push_back(m.probeMs);
  std::sort(probes.begin(), probes.end());
  std::string note = row.note;
  if (!probes.empty() && probes.back() > 0)
    note = "probe log complete after " + std::to_string(int(probes[probes.size() / 2])) +
           " ms (median); " + note;
  std::printf("%-38s %10.1f %10.1f  %s%s\n", row.what.c_str(), stall, median,
              allEnded ? "" : "(did not end) ", note.c_str());
  std::fflush(stdout);
}

Measured ChoosePort(bool answers) {
  Scene scene(answers ? "choose" : "choose-silent");
  std::vector<std::string> options{"--records", "12"};
  if (!answers) options = {"--silent", "b#"};
  const std::string port = scene.addBoard(options).link();
  ui::CDoravizDlg& window = scene.open();
  QComboBox& list = *window.portList();
  const int index = window.addPortEntry(QString::fromStdString(port));
  window.statusLine()->setText("-");
  return Measure(
      [&] {
        list.setCurrentIndex(index);
        emit list.activated(index);
      },
      [&] { return scene.idle(); });
}

// Find: the probe log as the dialog showed it once the probe had ended.
Measured Find(int silentPorts, std::string& log, size_t& listed) {
  Scene scene("find-" + std::to_string(silentPorts));
  for (int i = 0; i < silentPorts; ++i)
    scene.addBoard({"--name", "silent" + std::to_string(i), "--silent", "a#"});
  scene.addBoard({"--name", "answers"});
  ui::CDoravizDlg& window = scene.open();
  std::vector<std::string> ports;
  EnumerateSerialPorts(*scene.serial, ports);
  listed = ports.size();
  window.statusLine()->setText("-");
  bool closed = false;
  QElapsedTimer sinceClick;
  double probeMs = 0;
  Measured measured = Measure(
      [&] {
        sinceClick.start();
        ui::FindControl<QPushButton>(window, res::kFindButton)->click();
      },
      [&] {
        auto* find = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (find && !closed && find->isVisible() &&
            find->objectName() == QString::number(res::kFindBoardsDialog)) {
          auto* box = ui::FindControl<QPlainTextEdit>(*find, res::kProbeLog);
          const QString text = box->toPlainText();
          // Every port has its outcome: each line ends in '.', '!' or ')'.
          const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
          bool complete = lines.size() == qsizetype(ports.size());
          for (const QString& line : lines)
            complete = complete && (line.endsWith('.') || line.endsWith('!') || line.endsWith(')'));
          if (complete) {
            probeMs = double(sinceClick.nsecsElapsed()) / 1e6;
            log = text.toStdString();
            closed = true;
            ui::FindControl<QPushButton>(*find, res::kOk)->click();
          }
          return false;
        }
        return closed && scene.idle();
      });
  measured.probeMs = probeMs;
  return measured;
}

Measured Retrieve() {
  Scene scene("retrieve");
  const std::string port = scene.addBoard({"--records", "500"}).link();
  scene.open();
  if (!scene.choose(port)) return {};
  scene.files.path = QString::fromStdString(scene.folder + "/records.csv");
  return Measure(
      [&] { ui::FindControl<QPushButton>(*scene.window, res::kRetrieveButton)->click(); },
      [&] { return !scene.boxes.shown.isEmpty() && scene.idle(); });
}

Measured ManageDownload() {
  Scene scene("manage");
  const std::string port = scene.addBoard({}).link();
  scene.open();
  if (!scene.choose(port)) return {};
  const std::string table = scene.folder + "/table.bcf";
  {
    std::ofstream out(table, std::ios::binary);
    for (int i = 0; i < 26; ++i) out << char('A' + i) << ",Species " << i << "\n";
  }
  scene.files.path = QString::fromStdString(table);
  bool started = false, closed = false;
  return Measure([&] { ui::FindControl<QPushButton>(*scene.window, res::kManageButton)->click(); },
                 [&] {
                   auto* manage = qobject_cast<ui::Manage*>(QApplication::activeModalWidget());
                   if (manage && manage->isVisible() && !started) {
                     started = true;
                     manage->OnLoadShortcuts();
                     manage->OnDownloadToBoard();
                     return false;
                   }
                   if (manage && started && !closed && !scene.boxes.shown.isEmpty()) {
                     closed = true;
                     manage->reject();
                     return false;
                   }
                   return closed && scene.idle();
                 });
}

Measured SendG() {
  Scene scene("send-g");
  const std::string port = scene.addBoard({}).link();
  scene.open();
  if (!scene.choose(port)) return {};
  return Measure([&] { ui::FindControl<QPushButton>(*scene.window, res::kSendGButton)->click(); },
                 [&] { return scene.idle(); });
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  std::printf("the main window's event loop, %d runs each (load average before: %s)\n", runs,
              LoadAverage().c_str());
  std::printf("%-38s %10s %10s\n", "action", "stall ms", "whole ms");
  std::vector<Row> rows;
  auto repeat = [&](const std::string& what, const std::function<Measured()>& once) {
    Row row{what, {}, {}};
    for (int i = 0; i < runs; ++i) row.runs.push_back(once());
    Print(row);
  };
  repeat("choose a port, board answers", [] { return ChoosePort(true); });
  repeat("choose a port, board silent", [] { return ChoosePort(false); });
  for (int silent : {0, 15}) {
    std::string firstLog;
    size_t listed = 0;
    bool sameLog = true;
    Row row{"Find, 1 board and " + std::to_string(silent) + " silent ports", {}, {}};
    for (int i = 0; i < runs; ++i) {
      std::string log;
      row.runs.push_back(Find(silent, log, listed));
      if (i == 0) firstLog = log;
      sameLog = sameLog && log == firstLog;
    }
    row.note = std::to_string(listed) + " listed" + (sameLog ? "" : ", logs differ");
    Print(row);
    // The boards' folder left out of their names.
    QString shown = QString::fromStdString(firstLog);
    shown.replace(QRegularExpression("/tmp/[^ ]*/ports/"), "").replace('\n', " | ");
    std::printf("    log: %s\n", shown.toUtf8().data());
  }
  repeat("Retrieve Data, 500 records", [] { return Retrieve(); });
  repeat("Manage, species download (26)", [] { return ManageDownload(); });
  repeat("\"!!!\"", [] { return SendG(); });
  std::printf(
      "load average after: %s\ngoals: no stall over 50 ms; Find with 15 silent ports "
      "within 2 s\n",
      LoadAverage().c_str());
  return 0;
}
