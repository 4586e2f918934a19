/*
 * Turns single-byte text into UTF-8 by reading it as Latin-1.
 */
#include "core/platform/single_byte_text.h"
#include "core/text/byte_text.h"

namespace doraviz {

std::string SingleByteFileTextToUtf8(std::string_view bytes) {
  return Latin1ToUtf8(bytes);
}

}  // namespace doraviz
