#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace doraviz {

// Writes one JSON document (RFC 8259) into a string, two blanks of indent a level, for the
// command line's --json and the batch report. The caller gives the calls in the order of the
// document: a value after each key of an object, and every array and object closed.
class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  // The key of the next member of the object open now.
  JsonWriter& key(std::string_view name);

  // UTF-8 text; a byte that is no part of a valid UTF-8 sequence becomes U+FFFD, so the document
  // stays valid whatever a file name holds.
  JsonWriter& string(std::string_view utf8);
  // The board's own bytes, each read as Windows-1252 (the board's code page).
  JsonWriter& boardText(std::string_view bytes);
  JsonWriter& number(int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();

  // key(name) and the value, for the members written most.
  JsonWriter& member(std::string_view name, std::string_view utf8) {
    return key(name).string(utf8);
  }
  JsonWriter& member(std::string_view name, const char* utf8) { return key(name).string(utf8); }
  JsonWriter& member(std::string_view name, int64_t value) { return key(name).number(value); }
  JsonWriter& member(std::string_view name, int32_t value) { return key(name).number(value); }
  JsonWriter& member(std::string_view name, bool value) { return key(name).boolean(value); }

  // The document so far, with a line end once it is whole.
  std::string text() const;

 private:
  void beforeValue();
  void open(char bracket);
  void close(char bracket);
  void newLine();

  std::string out_;
  struct Level {
    bool object;
    size_t members = 0;
  };
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// `text` as a JSON string, quotes included: `"`, `\` and the control characters below U+0020
// escaped ("\n", "\t", "\u001b"), invalid UTF-8 bytes as U+FFFD, every other character as it is.
std::string JsonQuoted(std::string_view utf8);

}  // namespace doraviz
