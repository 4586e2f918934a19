// The species shortcut file reader on a real file of any bytes: at most 26 entries, each from
// one piece of a line, names without their trailing line ends and blanks, every entry valid
// UTF-8 whichever encoding the file was read in; a file is refused only for a NUL byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/species/shortcut_file.h"
#include "core/text/byte_text.h"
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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool unread = false;
  if (ReadShortcutFile(path, table, count, reporter, &unread) != 0) {
    // Only a NUL byte refuses a file, with one message and the count untouched.
    if (reporter.messages != 1 || bytes.find('\0') == std::string::npos || count != -1)
      std::abort();
    return 0;
  }
  if (reporter.messages != 0) std::abort();
  if (unread && size <= static_cast<size_t>(kShortcutTableSize)) std::abort();
  if (count < 0 || count > kShortcutTableSize) std::abort();
  if (size == 0 && count != 0) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    const ShortcutEntry& entry = table[static_cast<size_t>(i)];
    if (entry.position != i) std::abort();
    if (!entry.name.empty() && std::string("\r\n\t ").find(entry.name.back()) != std::string::npos)
      std::abort();
    if (entry.code.find('\n') != std::string::npos) std::abort();  // a piece ends at its LF
    if (!IsValidUtf8(entry.code) || !IsValidUtf8(entry.name)) std::abort();
  }
  return 0;
}
