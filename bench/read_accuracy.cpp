// How closely the POSIX port keeps the read rule's time-outs on a real pseudo-terminal: asked
// versus measured, for interval time-outs (the time from the last byte to the end of the read)
// and total time-outs (the time from the start of a read of a silent port to its end).
// Goal: every measurement within 2 ms of what was asked.
//
// usage: bench_read_accuracy [RUNS]   (default 20 runs per row)
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/posix_port.h"

namespace {

using namespace std::chrono_literals;
using doraviz::PosixPort;
using doraviz::Timeouts;
using Steady = std::chrono::steady_clock;

double Ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Row {
  std::string what;
  double asked;
  std::vector<double> measured;
};

// One silent read: from its start to its end.
double TotalOnce(PosixPort& port, const Timeouts& timeouts, uint32_t count) {
  port.setTimeouts(timeouts);
  std::vector<uint8_t> buffer(count);
  uint32_t received = 0;
  const auto start = Steady::now();
  port.read(buffer.data(), count, received);
  return Ms(Steady::now() - start);
}

// One read that gets a single byte 10 ms after it began: from the byte to the end of the read.
double IntervalOnce(PosixPort& port, int master, uint32_t interval) {
  port.setTimeouts({interval, 0, 10'000, 0, 0});
  std::atomic<Steady::time_point::rep> sentAt{0};
  std::thread board([&] {
    std::this_thread::sleep_for(10ms);
    const char byte = 'x';
    sentAt = Steady::now().time_since_epoch().count();
    if (write(master, &byte, 1) != 1) std::perror("write");
  });
  uint8_t buffer[64];
  uint32_t received = 0;
  port.read(buffer, sizeof buffer, received);
  const auto end = Steady::now();
  board.join();
  return Ms(end - Steady::time_point(Steady::duration(sentAt.load())));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("posix_openpt");
    return 1;
  }
  termios t{};
  tcgetattr(master, &t);
  cfmakeraw(&t);
  tcsetattr(master, TCSANOW, &t);
  std::string error;
  auto port = PosixPort::Open(ptsname(master), &error);
  if (!port) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  std::vector<Row> rows;
  for (uint32_t interval : {5u, 50u, 200u}) {
    Row row{"interval " + std::to_string(interval) + " ms, after one byte", double(interval), {}};
    for (int i = 0; i < runs; ++i) row.measured.push_back(IntervalOnce(*port, master, interval));
    rows.push_back(row);
  }
  struct Total {
    const char* what;
    Timeouts timeouts;
    uint32_t count;
  };
  const Total totals[] = {
      {"total 0 x 8 + 5, silent", {0, 0, 5, 0, 0}, 8},
      {"total 0 x 8 + 50, silent", {0, 0, 50, 0, 0}, 8},
      {"total 0 x 8 + 200, silent", {0, 0, 200, 0, 0}, 8},
      {"upload: 5, 1 x 255 + 100", {5, 1, 100, 0, 0}, 255},
      {"status: 50, 10 x 64 + 100", {50, 10, 100, 0, 0}, 64},
      {"default: 200, 40 x 32 + 400", {200, 40, 400, 0, 0}, 32},
  };
  for (const Total& total : totals) {
    Row row{total.what, double(total.timeouts.readTotalMs(total.count)), {}};
    const int n = row.asked > 500 ? std::max(1, runs / 4) : runs;
    for (int i = 0; i < n; ++i)
      row.measured.push_back(TotalOnce(*port, total.timeouts, total.count));
    rows.push_back(row);
  }

  std::printf("Read rule on a pseudo-terminal, %d runs per row (fewer for reads over 500 ms)\n\n",
              runs);
  std::printf("%-36s %8s %8s %8s %8s %8s %10s\n", "case", "asked", "min", "median", "mean", "max",
              "within 2ms");
  int within = 0, all = 0;
  for (Row& row : rows) {
    std::sort(row.measured.begin(), row.measured.end());
    double sum = 0;
    int good = 0;
    for (double m : row.measured) {
      sum += m;
      if (std::abs(m - row.asked) <= 2.0) ++good;
    }
    within += good;
    all += static_cast<int>(row.measured.size());
    std::printf("%-36s %8.1f %8.3f %8.3f %8.3f %8.3f %6d/%-3zu\n", row.what.c_str(), row.asked,
                row.measured.front(), row.measured[row.measured.size() / 2],
                sum / double(row.measured.size()), row.measured.back(), good, row.measured.size());
  }
  std::printf("\nAll times in ms. Reads within 2 ms of what was asked: %d of %d.\n", within, all);
  std::printf("A loaded machine shows as a long max: the reading thread was not scheduled.\n");
  port.reset();
  close(master);
  return 0;
}
