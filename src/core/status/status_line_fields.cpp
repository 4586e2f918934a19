#include "core/status/status_line_fields.h"

#include "core/text/byte_text.h"
#include "core/text/char_classes.h"
#include "core/text/decimal_number.h"

namespace doraviz {

namespace {

// A reader over the status line with the matching rules of the pattern.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}

  // The pattern's blank: any run of white space, also none.
  void skipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }

  bool literal(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  // Everything up to the first colon (or the end), at least one character, at most `maxChars`.
  bool upToColon(size_t maxChars, std::string& out) {
    size_t end = text_.find(':', at_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view taken = text_.substr(at_, end - at_);
    if (taken.empty() || Utf8Length(taken) > maxChars) return false;
    out = std::string(taken);
    at_ = end;
    return true;
  }

  // A number of the status line, "%u": read as the status reply's numbers are (wrapping past 32
  // bits, see NumberOverflow) and taken as unsigned, so a '-' negates it modulo 2^32.
  bool unsignedNumber(uint32_t& value) {
    const std::optional<int32_t> number = ReadDecimal(text_, at_, NumberOverflow::kWrap);
    if (!number) return false;
    value = static_cast<uint32_t>(*number);
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

int ParseStatusLine(std::string_view line, StatusLineFields& fields) {
  LineScanner scan(line);
  std::string typeName;
  if (!scan.upToColon(kMaxStatusTypeNameChars, typeName) || !scan.literal(":")) return 0;
  scan.skipSpace();
  if (!scan.literal("ver")) return 0;
  if (!scan.unsignedNumber(fields.firmwareMajor) || !scan.literal(".")) return 0;
  if (!scan.unsignedNumber(fields.firmwareMinor)) return 0;
  scan.skipSpace();
  if (!scan.unsignedNumber(fields.recordCount) || !scan.literal("/")) return 0;
  if (!scan.unsignedNumber(fields.recordCapacity)) return 0;
  fields.typeName = std::move(typeName);
  return 1;
}

std::string FormatTypeText(const std::string& typeName) {
  return "Type: " + typeName;
}

std::string FormatFirmwareText(uint32_t major, uint32_t minor) {
  return "Firmware Rev: " + std::to_string(major) + "." + std::to_string(minor);
}

std::string FormatRecordsText(uint32_t count, uint32_t capacity) {
  return "Records: " + std::to_string(count) + "/" + std::to_string(capacity);
}

}  // namespace doraviz
