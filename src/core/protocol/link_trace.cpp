#include "core/protocol/link_trace.h"

#include <cstdio>
#include <cstring>

#include "core/text/byte_text.h"

namespace doraviz {

namespace {

// "(T ms)" with T the ticks since the trace began, in 32-bit unsigned arithmetic so that the wrap
// of the tick counter does no harm, printed signed.
std::string TimeStamp(const LinkTrace& trace) {
  char text[32];
  const uint32_t tick = trace.clock().tickCount();
  std::snprintf(text, sizeof text, "(%d ms)", static_cast<int32_t>(tick - trace.startTick()));
  return text;
}

// Bytes as text: up to the first NUL.
std::string_view TextOf(const uint8_t* data, uint32_t count) {
  const auto* chars = reinterpret_cast<const char*>(data);
  return std::string_view(chars, strnlen(chars, count));
}

// Bytes as text, each byte the character of the same code.
void AppendBytesAsText(std::string& text, std::string_view bytes) {
  text += Latin1ToUtf8(bytes);
  text += "\r\n";
}

}  // namespace

void LinkLog::appendReceived(std::string_view head, std::string_view bytes) {
  std::string entry(head);
  AppendBytesAsText(entry, bytes);
  append(entry);
}

void AppendHexDump(std::string& text, const uint8_t* data, uint32_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  text.reserve(text.size() + size_t{count} * 3 + count / 16 * 2 + 2);
  for (uint32_t i = 0; i < count; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
    text += ' ';
    if (i != 0 && i % 16 == 0) text += "\r\n";
  }
  text += "\r\n";
}

bool SendTraced(const LinkTrace& trace, Port& port, const uint8_t* data, uint32_t count,
                uint32_t& written, bool hex) {
  std::string entry = TimeStamp(trace) + ">>";
  const bool ok = port.write(data, count, written);
  if (hex)
    AppendHexDump(entry, data, count);
  else
    AppendBytesAsText(entry, TextOf(data, count));
  if (!ok) entry += "(previous send failed)\r\n";
  trace.log().append(entry);
  return ok;
}

bool ReceiveTraced(const LinkTrace& trace, Port& port, uint8_t* buffer, uint32_t count,
                   uint32_t& received, bool hex) {
  std::string entry = TimeStamp(trace) + "<<";
  if (!port.read(buffer, count, received)) {
    trace.log().append(entry + "(previous receive failed)\r\n");
    return false;
  }
  char bytes[32];
  std::snprintf(bytes, sizeof bytes, "(%d bytes): ", static_cast<int32_t>(received));
  entry += bytes;
  if (hex) {
    AppendHexDump(entry, buffer, received);
    trace.log().append(entry);
  } else {
    buffer[received] = 0;
    trace.log().appendReceived(entry, TextOf(buffer, received));
  }
  return true;
}

}  // namespace doraviz
