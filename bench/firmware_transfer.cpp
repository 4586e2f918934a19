// The firmware update in the Manage Board window against board-sim on a pseudo-terminal, at
// 115200 baud, with the trace shown in the window's log box: the largest image (65,535 bytes).
//
// Prints the image phase (from the first chunk handed to the port to the board's prompt after the
// last byte) over its wire time (10 bits a byte), the longest pause between two chunks, and the
// longest stall of the user-interface thread's event loop while the transfer ran (a 1 ms timer that
// notes how late it fires).
//
// usage: bench_firmware_transfer [--size N] [--screenshot FILE.png]
// Runs offscreen unless a display is there (e.g. under xvfb-run).
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/firmware/firmware_update.h"
#include "core/platform/system_serial.h"
#include "support/firmware_image.h"
#include "support/process.h"
#include "ui/common/controls.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/common/window_services.h"
#include "ui/manage/manage_dialog.h"
#include "window_stand_ins.h"

namespace {

using Steady = std::chrono::steady_clock;
using namespace doraviz;
using bench::NoEditor;
using bench::NotedBoxes;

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
  PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) override {
    PortHandle port = inner_->open(name, stop, error);
    if (!port) return nullptr;
    return std::make_unique<TimedPort>(std::move(port), io);
  }
  bool usesWindowsPortNames() const override { return inner_->usesWindowsPortNames(); }

  std::vector<Io> io;  // written by the worker only, read once it has ended

 private:
  std::unique_ptr<SerialSystem> inner_;
};

// The open dialog answers with the image; message boxes are noted, not shown; no editor starts.
class ChosenImage final : public ui::FileDialogs {
 public:
  explicit ChosenImage(QString path) : path_(std::move(path)) {}
  QString askSaveFileName(QWidget*, const ui::FileDialogRequest&) override { return {}; }
  QString askOpenFileName(QWidget*, const ui::FileDialogRequest&) override { return path_; }
  QString askFolder(QWidget*, const QString&) override { return {}; }

 private:
  QString path_;
};

double Seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Figures {
  double whole = 0, phase = 0, medianGap = 0, longestGap = 0, stall = 0;
  size_t writes = 0;
  long long logChars = 0;
  QStringList messages;
};

// A quiet reporter for the run without a window.
class Silent final : public Reporter {
 public:
  void showMessage(MessageKind, const std::string& text, const std::string& caption) override {
    shown << QString::fromStdString(caption + ": " + text);
  }
  QStringList shown;
};

// One transfer to a fresh board-sim: in the Manage Board window (the trace in its log box, the
// worker reaching the window through the user-interface thread), or without a window (the trace
// only collected, the exchange on a plain thread).
std::optional<Figures> Measure(const std::string& imagePath, bool window,
                               const QString& screenshot) {
  test::BoardSimProcess sim(DORAVIZ_BOARD_SIM, "",
                            {"--name", "firmware-bench-" + std::to_string(getpid())});
  if (sim.link().empty()) {
    std::fprintf(stderr, "board-sim did not start\n");
    return std::nullopt;
  }
  TimedSerial serial(MakeSystemSerial());
  const StopRequest noStop;
  Environment env{serial, SystemClock(), noStop};
  ChosenImage chosen(QString::fromStdString(imagePath));
  NotedBoxes boxes;
  NoEditor editor;
  Figures figures;

  ui::Manage dialog(env, {boxes, chosen, editor});
  dialog.setStatusText("1Q:  ver 1.4   0/4000 records");
  dialog.setPortName(sim.link());
  if (window) dialog.show();
  auto* button = ui::FindControl<QPushButton>(dialog, ui::res::kUpdateFirmwareButton);
  auto* log = ui::FindControl<QPlainTextEdit>(dialog, ui::res::kLinkLog);
  // The transfer alone, as the plain run makes it: the check after the burn would add a status
  // exchange before the download command and the wait for the board's restart after it.
  ui::FindControl<QCheckBox>(dialog, ui::res::kCheckAfterUpdate)->setChecked(false);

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
  std::atomic<bool> plainDone = false;
  std::thread plain;
  Silent silent;
  LinkLogText text;
  if (window) {
    // One picture halfway through, one at the end.
    if (!screenshot.isEmpty()) {
      auto* bar = ui::FindControl<QProgressBar>(dialog, ui::res::kFillBar);
      QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&, bar](int value) {
        static bool taken = false;
        if (!taken && value * 2 >= bar->maximum() && value > 0) {
          taken = true;
          QString half = screenshot;
          dialog.grab().save(half.replace(".png", "-halfway.png"));
        }
      });
    }
    button->click();
  } else {
    plain = std::thread([&] {
      std::string name = sim.link();
      if (const std::optional<FirmwareImage> image = ReadFirmwareImage(silent, imagePath))
        if (PortHandle port =
                OpenFirmwarePort(env, silent, name, static_cast<int32_t>(image->bytes.size())))
          FirmwareThreadProc(*image, port, env, silent, text);
      plainDone = true;
    });
  }
  QEventLoop untilDone;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (window ? button->isEnabled() : plainDone.load()) untilDone.quit();
  });
  poll.start(10);
  untilDone.exec();
  measuring = false;
  if (plain.joinable()) plain.join();
  figures.whole = Seconds(Steady::now() - begin);
  figures.stall = double(longestGapNs) / 1e6;
  figures.logChars = window ? log->document()->characterCount() : qsizetype(text.text().size());
  figures.messages = window ? boxes.shown : silent.shown;

  if (window && !screenshot.isEmpty()) dialog.grab().save(screenshot);
  sim.terminate();

  // The writes: download command, trigger, load command, size, the image in chunks, burn.
  std::vector<Io> chunks;
  for (const Io& io : serial.io)
    if (io.write) chunks.push_back(io);
  if (chunks.size() < 6) {
    std::fprintf(stderr, "the transfer stopped early: %s\n",
                 qPrintable(figures.messages.join(" | ")));
    return std::nullopt;
  }
  chunks.erase(chunks.begin(), chunks.begin() + 4);
  chunks.pop_back();
  // The reads: reply, prompt, size prompt, acknowledge, then the prompt after the last image
  // byte. That read ends 200 ms (its interval) after the prompt came.
  std::vector<Io> reads;
  for (const Io& io : serial.io)
    if (!io.write) reads.push_back(io);
  if (reads.size() < 5 || reads[4].count == 0) {
    std::fprintf(stderr, "no prompt after the image\n");
    return std::nullopt;
  }
  const auto promptCame = reads[4].end - std::chrono::milliseconds(kDefaultTimeouts.readInterval);
  std::vector<double> gaps;
  for (size_t i = 1; i < chunks.size(); ++i)
    gaps.push_back(Seconds(chunks[i].start - chunks[i - 1].end));
  std::sort(gaps.begin(), gaps.end());
  figures.writes = chunks.size();
  figures.phase = Seconds(promptCame - chunks.front().start);
  figures.medianGap = gaps.empty() ? 0 : gaps[gaps.size() / 2] * 1000;
  figures.longestGap = gaps.empty() ? 0 : gaps.back() * 1000;
  return figures;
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
  std::ofstream(imagePath, std::ios::binary) << test::MakeImage(static_cast<size_t>(size));

  // The image and the board's prompt after it.
  const double wire = double(size + 1) * 10 / 115200;
  std::printf("%d image bytes; wire time %.3f s at 115200 baud\n\n", size, wire);
  std::printf("%-10s %7s %8s %8s %10s %9s %9s %9s %8s\n", "trace", "writes", "whole s", "image s",
              "image/wire", "gap med", "gap max", "UI stall", "log ch");
  int failures = 0;
  for (bool window : {true, false}) {
    auto f = Measure(imagePath, window, screenshot);
    if (!f) {
      ++failures;
      continue;
    }
    std::printf("%-10s %7zu %8.3f %8.3f %10.4f %6.3f ms %6.3f ms %6.3f ms %8lld\n",
                window ? "window" : "collected", f->writes, f->whole, f->phase, f->phase / wire,
                f->medianGap, f->longestGap, f->stall, f->logChars);
    if (window) std::printf("           %s\n", qPrintable(f->messages.join(" | ")));
  }
  std::printf("\ngoals (window): image/wire within 1.05, UI stall under 50 ms\n");
  std::remove(imagePath.c_str());
  return failures ? 1 : 0;
}
