// The Manage Board dialog's scan of the status line: any text, never a read past its end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/status/status_line_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace doraviz;
  // A copy of exactly `size` bytes with no terminator behind it in reach of a careless scan.
  const std::string text(reinterpret_cast<const char*>(data), size);
  StatusLineFields fields;
  const int parsed = ParseStatusLine(std::string_view(text.data(), text.size()), fields);
  if (parsed != 0 && parsed != 1) std::abort();
  if (parsed == 1 && fields.typeName.empty()) std::abort();
  return 0;
}
