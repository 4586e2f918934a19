// The board's status reply: any bytes are judged without reading past them, and an accepted
// reply makes a status line that the Manage Board dialog reads back to the type name as shown
// (its control characters written out).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/status/status_line_fields.h"
#include "core/status/status_reply.h"
#include "core/text/byte_text.h"
#include "core/text/shown_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace doraviz;
  // A copy of exactly `size` bytes, so that reading past the reply is caught.
  const std::vector<uint8_t> reply(data, data + size);
  const std::optional<BoardStatus> status = ParseStatusReply(reply.data(), reply.size());
  const std::string line = FormatStatusLine(status);
  StatusLineFields fields;
  const int parsed = ParseStatusLine(line, fields);
  if (!status) {
    if (parsed != 1 || fields.typeName != "????") std::abort();
    return 0;
  }
  if (status->typeName.empty() || status->typeName.find(',') != std::string::npos) std::abort();
  const std::string typeName = ShownBoardText(status->typeName);
  const bool readable = Utf8Length(typeName) <= kMaxStatusTypeNameChars &&
                        status->typeName.find(':') == std::string::npos;
  if (readable && (parsed != 1 || fields.typeName != typeName)) std::abort();
  return 0;
}
