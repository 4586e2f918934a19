// The species shortcut file reader on a real file of any bytes: at most 26 entries, each from
// one piece of a line, names without their trailing line ends and blanks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/manage/shortcut_file.h"
#include "scratch_folder.h"

namespace {

class SilentReporter final : public doraviz::Reporter {
 public:
  void showMessage(doraviz::MessageKind, const std::string&, const std::string&) override {
    ++messages;
  }
  int messages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace doraviz;
  const std::string path =
      fuzz::WriteScratchFile("table.bcf", std::string(reinterpret_cast<const char*>(data), size));
  ShortcutTable table;
  int32_t count = -1;
  SilentReporter reporter;
  if (ReadShortcutFile(path, table, count, reporter) != 0 || reporter.messages != 0) std::abort();
  if (count < 0 || count > kShortcutTableSize) std::abort();
  if (size == 0 && count != 0) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    const ShortcutEntry& entry = table[static_cast<size_t>(i)];
    if (entry.position != i) std::abort();
    if (!entry.name.empty() && std::string("\r\n\t ").find(entry.name.back()) != std::string::npos)
      std::abort();
    if (entry.code.find('\n') != std::string::npos) std::abort();  // a piece ends at its LF
  }
  return 0;
}
