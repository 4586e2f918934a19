/*
 * Builds JSON by appending to one string, while a stack with a member count for each open level
 * decides where commas, line breaks and indentation go. A key or an array value writes the
 * separator before itself, so nothing has to be taken back when a level closes. A key also sets a
 * flag that makes the next value stay on its line. Keys and closes read the top of the stack, so
 * they need an open level.
 */
#include "core/receipt/json_writer.h"

#include <cstdio>
#include <optional>

#include "core/text/byte_text.h"
#include "core/text/windows_1252.h"

namespace doraviz {

std::string JsonQuoted(std::string_view utf8) {
  std::string out = "\"";
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    const std::optional<char32_t> character = NextUtf8Character(utf8, at);
    if (!character) {
      out += "\xEF\xBF\xBD";  // U+FFFD for the byte that starts no character
      ++at;
      continue;
    }
    // From U+0080 up the source bytes are copied unchanged; below that the character fits one
    // char, so the cast loses nothing.
    if (*character >= 0x80) {
      out.append(utf8.substr(start, at - start));
      continue;
    }
    const char c = static_cast<char>(*character);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::newLine() {
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  // A value in an array: after a comma when it is not the first, on a line of its own.
  if (levels_.back().members++ > 0) out_ += ',';
  newLine();
}

void JsonWriter::open(char bracket) {
  beforeValue();
  out_ += bracket;
  // Pushed after beforeValue(), so the bracket counts as a member of the level around it and the
  // new level starts at zero.
  levels_.push_back({bracket == '{'});
}

void JsonWriter::close(char bracket) {
  const bool empty = levels_.back().members == 0;
  // Popped before the line break, so the closing bracket is indented like the line that opened it;
  // an empty level closes at once, as [] or {}.
  levels_.pop_back();
  if (!empty) newLine();
  out_ += bracket;
}

JsonWriter& JsonWriter::beginObject() {
  open('{');
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  open('[');
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  if (levels_.back().members++ > 0) out_ += ',';
  newLine();
  out_ += JsonQuoted(name);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view utf8) {
  beforeValue();
  out_ += JsonQuoted(utf8);
  return *this;
}

JsonWriter& JsonWriter::boardText(std::string_view bytes) {
  return string(Windows1252ToUtf8(bytes));
}

JsonWriter& JsonWriter::number(int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

std::string JsonWriter::text() const {
  return levels_.empty() ? out_ + '\n' : out_;
}

}  // namespace doraviz
