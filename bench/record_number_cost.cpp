// The cost of following the record numbers while the record text grows, as the upload does after
// each chunk of 255 bytes, for texts of different looks: ordinary records, nothing but blank lines
// (CR LF), records separated by long runs of blank lines, and runs of white space. Prints the
// nanoseconds of CPU time per byte of text at several sizes: a flat column is a linear cost.
//
//   bench_record_number_cost
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/retrieval/record_number.h"

namespace {

using namespace doraviz;

// CPU time of this thread: on a shared machine wall time would count the time others ran.
double CpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

constexpr size_t kChunk = 255;  // a data read of the upload

std::string OrdinaryRecords(size_t bytes) {
  std::string text;
  for (int n = 0; text.size() < bytes; ++n)
    text += std::to_string(n) + ",2026-06-01,12:00:00,AB,Salmon,1,0.0\r\n";
  text.resize(bytes);
  return text;
}

std::string BlankLines(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "\r\n";
  text.resize(bytes);
  return text;
}

// A record, then 5,000 blank lines, again and again.
std::string RecordsBetweenBlankRuns(size_t bytes) {
  std::string text;
  for (int n = 0; text.size() < bytes; ++n) {
    text += std::to_string(n) + ",AB,Salmon\r\n";
    for (int i = 0; i < 5000; ++i) text += "\r\n";
  }
  text.resize(bytes);
  return text;
}

// One CR, then blanks and tabs with a CR now and then.
std::string WhiteSpace(size_t bytes) {
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) text += i % 64 == 0 ? '\r' : (i % 3 ? ' ' : '\t');
  return text;
}

// Nanoseconds per byte for following the numbers through `text`, chunk by chunk. The tracker is
// handed each chunk as it is added, as the upload hands it each read; the text is in memory
// before the clock starts, so only the tracker's own cost is measured.
double NsPerByte(const std::string& text, int32_t& last) {
  const std::string_view whole(text);
  RecordNumberTracker tracker;
  const double start = CpuNs();
  for (size_t at = 0; at < text.size(); at += kChunk)
    if (auto number = tracker.update(whole.substr(at, kChunk))) last = *number;
  return (CpuNs() - start) / static_cast<double>(text.size());
}

}  // namespace

int main() {
  struct Kind {
    const char* name;
    std::function<std::string(size_t)> make;
  };
  const std::vector<Kind> kinds = {{"ordinary records", OrdinaryRecords},
                                   {"blank lines (CR LF only)", BlankLines},
                                   {"records between 5,000 blank lines", RecordsBetweenBlankRuns},
                                   {"white space, a CR every 64 bytes", WhiteSpace}};
  const std::vector<size_t> sizes = {40'000, 200'000, 1'000'000, 4'000'000};

  std::printf("Record numbers: CPU ns per byte of record text, updated every %zu bytes\n", kChunk);
  std::printf("%-36s", "text");
  for (size_t size : sizes) std::printf("%12zu B", size);
  std::printf("\n");
  for (const Kind& kind : kinds) {
    std::printf("%-36s", kind.name);
    for (size_t size : sizes) {
      const std::string text = kind.make(size);
      int32_t last = 0;
      double best = 1e18;
      for (int round = 0; round < 3; ++round) best = std::min(best, NsPerByte(text, last));
      std::printf("%14.2f", best);
    }
    std::printf("\n");
  }
  std::printf("(200,000 bytes of blank lines are 100,000 blank lines)\n");
  return 0;
}
