// The Linux watch on the port list's folders: a device made, given its group or removed, and a
// virtual port's link made, renamed in or removed, each tell; the virtual ports' folder is
// followed from before it exists, and again after it was removed and made anew.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/port_watch_linux.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

namespace fs = std::filesystem;

// What the watch told, from its thread: each time, whether the virtual ports' folder was there.
class Told {
 public:
  explicit Told(fs::path folder) : folder_(std::move(folder)) {}

  void tell() {
    std::lock_guard lock(mutex_);
    sawFolder_.push_back(fs::is_directory(folder_));
    told_.notify_all();
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return sawFolder_.size();
  }
  // Waits for a word after the first `count`. The bound only keeps a lost word from hanging.
  bool waitPast(size_t count) {
    std::unique_lock lock(mutex_);
    return told_.wait_for(lock, std::chrono::seconds(20),
                          [&] { return sawFolder_.size() > count; });
  }
  std::vector<bool> sawFolder() {
    std::lock_guard lock(mutex_);
    return sawFolder_;
  }

 private:
  const fs::path folder_;
  std::mutex mutex_;
  std::condition_variable told_;
  std::vector<bool> sawFolder_;
};

void Touch(const fs::path& path) {
  std::ofstream(path.string()).put('x');
}

TEST(LinuxPortWatch, TellsWhatChangesThePortList) {
  test::ScratchFolder scratch;
  const fs::path dev = fs::path(scratch.path()) / "dev";
  const fs::path runtime = fs::path(scratch.path()) / "runtime";
  const fs::path ports = runtime / "doraviz" / "ports";
  fs::create_directories(dev);
  fs::create_directories(runtime);
  Told told(ports);
  std::unique_ptr<PortWatch> watch =
      WatchLinuxPorts({dev.string(), ports.string()}, [&told] { told.tell(); });
  ASSERT_NE(watch, nullptr);

  // Each step changes the list; each is told.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"device made", [&] { Touch(dev / "ttyUSB9"); }},
      {"device given its group", [&] { fs::permissions(dev / "ttyUSB9", fs::perms::owner_all); }},
      {"device removed", [&] { fs::remove(dev / "ttyUSB9"); }},
      {"folder made, with its parent",
       [&] {
         Touch(runtime / "unrelated");  // beside the folder's parent: nothing to tell
         fs::create_directory(runtime / "doraviz");
         fs::create_directory(ports);
       }},
      {"link made", [&] { fs::create_symlink("/dev/null", ports / "board"); }},
      {"link renamed in",
       [&] {
         fs::create_symlink("/dev/null", runtime / "doraviz" / ".board2");
         fs::rename(runtime / "doraviz" / ".board2", ports / "board2");
       }},
      {"link removed", [&] { fs::remove(ports / "board"); }},
      {"folder removed", [&] { fs::remove_all(ports); }},
      {"folder made again", [&] { fs::create_directory(ports); }},
      {"link in the new folder", [&] { fs::create_symlink("/dev/null", ports / "board"); }},
  };
  size_t beforeFolder = 0, beforeRemoval = 0;
  for (const auto& [name, step] : steps) {
    const size_t before = told.count();
    if (std::string(name) == "folder made, with its parent") beforeFolder = before;
    if (std::string(name) == "folder removed") beforeRemoval = before;
    step();
    EXPECT_TRUE(told.waitPast(before)) << name;
  }
  // Nothing was told for the folder's parent alone: from the folder's making to its removal, every
  // word saw the folder there.
  const std::vector<bool> saw = told.sawFolder();
  ASSERT_GT(beforeRemoval, beforeFolder);
  for (size_t i = beforeFolder; i < beforeRemoval; ++i) EXPECT_TRUE(saw[i]) << i;

  // Once the watch is gone, nothing more is told.
  watch.reset();
  const size_t after = told.count();
  Touch(dev / "ttyUSB10");
  fs::remove(ports / "board");
  EXPECT_EQ(told.count(), after);
}

}  // namespace
}  // namespace doraviz
