// The records file's writes into a FIFO whose reader takes nothing: a stop ends the wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "core/platform/output_file.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

using namespace std::chrono_literals;

// A stop requested on another thread, as a window's Stop is, ends a write that waits for a FIFO's
// reader to take more: the write fails, and what the reader was handed before stays handed.
TEST(PosixOutputFileStop, AStopEndsAWriteThatWaitsForTheReader) {
  test::ScratchFolder folder;
  const std::string fifo = folder.file("records.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // reads nothing
  ASSERT_GE(reader, 0);

  StopRequest stop;
  OutputFile file(&stop);
  ASSERT_TRUE(file.open(fifo)) << file.failure();
  EXPECT_EQ(file.way(), OutputFile::Way::Direct);
  std::thread window([&] {
    std::this_thread::sleep_for(100ms);
    stop.request(SIGINT);
  });
  // More than the FIFO holds, so the write waits once it is full.
  const std::string records(4 * 1024 * 1024, 'r');
  EXPECT_FALSE(file.write(records.data(), records.size()));
  window.join();
  file.closeUnfinished();
  close(reader);
}

}  // namespace
}  // namespace doraviz
