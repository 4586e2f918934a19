// The firmware update in the Manage Board window against board-sim on a pseudo-terminal, at
// 115200 baud, with the trace shown in the window's log box: the largest image (65,535 bytes).
//
// Prints the image phase (from the first chunk handed to the port to the last chunk on the wire)
// over its wire time (10 bits a byte), the longest pause between two chunks, and the longest
// stall of the user-interface thread's event loop while the transfer ran (a 1 ms timer that
// notes how late it fires).
//
// usage: bench_firmware_transfer [--size N] [--screenshot FILE.png]
// Runs offscreen unless a display is there (e.g. under xvfb-run).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/file_dialogs.h"
#include "common/message_boxes.h"
#include "common/resource_ids.h"
#include "common/resources.h"
#include "manage/manage_dialog.h"
#include "platform/system_serial.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;
using namespace doraviz;

struct Sim {
  pid_t pid = -1;
  std::string link;
};

Sim StartBoardSim() {
  Sim sim;
  int out[2];
  if (pipe(out) != 0) return sim;
  const std::string name = "firmware-bench-" + std::to_string(getpid());
  const char* argv[] = {DORAVIZ_BOARD_SIM, "--name", name.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn(&sim.pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  sim.link = line.substr(0, line.rfind(' '));
  return sim;
}

// Every write and read on the board's port, timed.
struct Io {
  bool write;
  uint32_t count;
  Steady::time_point start, end;
};

class TimedPort final : public Port {
 public:
  TimedPort(PortHandle inner, std::vector<Io>& log) : inner_(std::move(inner)), log_(log) {}
  bool setTimeouts(const Timeouts& t) override { return inner_->setTimeouts(t); }
  bool applyLinkSettings(const LinkSettings& s) override { return inner_->applyLinkSettings(s); }
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    const auto start = Steady::now();
    const bool ok = inner_->write(data, count, written);
    log_.push_back({true, written, start, Steady::now()});
    return ok;
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    const auto start = Steady::now();
    const bool ok = inner_->read(buffer, count, received);
    log_.push_back({false, received, start, Steady::now()});
    return ok;
  }

 private:
  PortHandle inner_;
  std::vector<Io>& log_;
};

class TimedSerial final : public SerialSystem {
 public:
  explicit TimedSerial(std::unique_ptr<SerialSystem> inner) : inner_(std::move(inner)) {}
  bool listPorts(std::vector<std::string>& names) override { return inner_->listPorts(names); }
  PortHandle open(const std::string& name, std::string* error) override {
    PortHandle port = inner_->open(name, error);
    if (!port) return nullptr;
    return std::make_unique<TimedPort>(std::move(port), io);
  }
  bool usesWindowsPortNames() const override { return inner_->usesWindowsPortNames(); }

  std::vector<Io> io;  // written by the worker only, read once it has ended

 private:
  std::unique_ptr<SerialSystem> inner_;
};

// The open dialog answers with the image; message boxes are noted, not shown.
class ChosenImage final : public ui::FileDialogs {
 public:
  explicit ChosenImage(QString path) : path_(std::move(path)) { ui::ReplaceFileDialogs(this); }
  ~ChosenImage() override { ui::ReplaceFileDialogs(nullptr); }
  QString askSaveFileName(QWidget*, const ui::FileDialogRequest&) override { return {}; }
  QString askOpenFileName(QWidget*, const ui::FileDialogRequest&) override { return path_; }

 private:
  QString path_;
};

class NotedBoxes final : public ui::MessageBoxes {
 public:
  NotedBoxes() { ui::ReplaceMessageBoxes(this); }
  ~NotedBoxes() override { ui::ReplaceMessageBoxes(nullptr); }
  void show(QWidget*, const QString& caption, const QString& text) override {
    shown << caption + ": " + text;
  }
  bool ask(QWidget*, const QString& caption, const QString& text) override {
    shown << caption + ": " + text + " (no)";
    return false;
  }
  QStringList shown;
};

double Seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  int size = 65535;
  QString screenshot;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  // A sound image: its bytes sum to 0.
  const std::string imagePath = "/tmp/doraviz-bench-" + std::to_string(getpid()) + ".eeprom";
  {
    std::string image(static_cast<size_t>(size), '\0');
    uint8_t sum = 0;
    for (size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
      sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(image[i]));
    }
    if (!image.empty()) image.back() = static_cast<char>(static_cast<uint8_t>(image.back()) - sum);
    std::ofstream(imagePath, std::ios::binary) << image;
  }

  Sim sim = StartBoardSim();
  if (sim.link.empty()) {
    std::fprintf(stderr, "board-sim did not start\n");
    return 1;
  }
  TimedSerial serial(MakeSystemSerial());
  Environment env{serial, SystemClock()};
  ChosenImage chosen(QString::fromStdString(imagePath));
  NotedBoxes boxes;

  ui::Manage dialog(env);
  dialog.setStatusText("1Q:  ver 1.4   0/4000 records");
  dialog.setPortName(sim.link);
  dialog.show();
  auto* button =
      qobject_cast<QPushButton*>(ui::ControlById(dialog, ui::res::kUpdateFirmwareButton));
  auto* log = qobject_cast<QPlainTextEdit*>(ui::ControlById(dialog, ui::res::kLinkLog));

  // The event loop's stalls: a 1 ms timer notes the longest time between two of its ticks.
  QElapsedTimer sinceTick;
  qint64 longestGapNs = 0;
  bool measuring = false;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (measuring) longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
    sinceTick.start();
  });
  ticker.start();
  QEventLoop settle;
  QTimer::singleShot(200, &settle, &QEventLoop::quit);
  settle.exec();

  const auto begin = Steady::now();
  measuring = true;
  sinceTick.start();
  button->click();
  QEventLoop untilDone;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (button->isEnabled()) untilDone.quit();
  });
  poll.start(10);
  untilDone.exec();
  measuring = false;
  const auto end = Steady::now();

  if (!screenshot.isEmpty()) dialog.grab().save(screenshot);
  kill(sim.pid, SIGTERM);
  waitpid(sim.pid, nullptr, 0);
  std::remove(imagePath.c_str());

  // The writes: download command, trigger, load command, size, then the image in chunks.
  std::vector<Io> chunks;
  for (const Io& io : serial.io)
    if (io.write) chunks.push_back(io);
  if (chunks.size() < 5) {
    std::fprintf(stderr, "the transfer stopped early:\n%s\n", qPrintable(boxes.shown.join('\n')));
    return 1;
  }
  chunks.erase(chunks.begin(), chunks.begin() + 4);
  chunks.pop_back();  // the burn command
  double longestPause = 0;
  for (size_t i = 1; i < chunks.size(); ++i)
    longestPause = std::max(longestPause, Seconds(chunks[i].start - chunks[i - 1].end));
  const double phase = Seconds(chunks.back().end - chunks.front().start);
  const double wire = double(size) * 10 / 115200;

  std::printf("image bytes          %d in %zu writes\n", size, chunks.size());
  std::printf("whole update         %.3f s\n", Seconds(end - begin));
  std::printf("image phase          %.3f s\n", phase);
  std::printf("wire time            %.3f s\n", wire);
  std::printf("phase / wire         %.4f  (goal: within 5 %%)\n", phase / wire);
  std::printf("longest chunk gap    %.3f ms\n", longestPause * 1000);
  std::printf("longest UI stall     %.3f ms  (goal: under 50 ms)\n", double(longestGapNs) / 1e6);
  std::printf("log box              %d characters, %d lines\n", log->document()->characterCount(),
              log->document()->blockCount());
  std::printf("messages             %s\n", qPrintable(boxes.shown.join(" | ")));
  return 0;
}
