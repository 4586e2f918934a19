/*
 * Turns a JSON text into a tree of JsonValue nodes by recursive descent. ParseJson sets a Reader
 * on the text, whose document() reads one value and then insists on the end of the input. value()
 * picks a method by the first character, and object() and array() call value() again for what they
 * hold. They all share the cursor at_, which only moves forward, so a refused text is never tried
 * a second way: fail() throws with the byte reached. The finished tree owns its strings and does
 * not point into the text.
 */
#pragma once

// A small JSON reader (RFC 8259) for the tests that check the program's documents: strict, so a
// document with a stray byte, a trailing comma or text after it is refused, not read around.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace doraviz::test {

// Declared ahead because the two containers name JsonValue while it is still incomplete.
struct JsonValue;
using JsonObject = std::map<std::string, JsonValue>;
using JsonArray = std::vector<JsonValue>;

// The containers sit behind shared_ptr, which gives the recursive type a finite size. Copying a
// JsonValue therefore copies only the pointer, and both copies share the same array or object.
struct JsonValue {
  // null, false/true, a number, a string (UTF-8), an array, an object.
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
               std::shared_ptr<JsonObject>>
      value;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  bool isObject() const { return std::holds_alternative<std::shared_ptr<JsonObject>>(value); }
  bool isArray() const { return std::holds_alternative<std::shared_ptr<JsonArray>>(value); }
  bool isString() const { return std::holds_alternative<std::string>(value); }
  bool isNumber() const { return std::holds_alternative<double>(value); }
  bool isBool() const { return std::holds_alternative<bool>(value); }

  // These accessors check the kind through std::get, which throws std::bad_variant_access when the
  // value holds another one.
  const std::string& str() const { return std::get<std::string>(value); }
  double num() const { return std::get<double>(value); }
  bool boolean() const { return std::get<bool>(value); }
  const JsonArray& array() const { return *std::get<std::shared_ptr<JsonArray>>(value); }
  const JsonObject& object() const { return *std::get<std::shared_ptr<JsonObject>>(value); }
  // Answers false for a value that is no object, where operator[] would throw, so it can be asked
  // first.
  bool has(const std::string& key) const { return isObject() && object().count(key) != 0; }
  // The member `key` of an object; throws when there is none.
  const JsonValue& operator[](const std::string& key) const {
    const auto found = object().find(key);
    if (found == object().end()) throw std::runtime_error("no member \"" + key + "\"");
    return found->second;
  }
  // at() checks the range: an index past the end throws std::out_of_range.
  const JsonValue& operator[](size_t index) const { return array().at(index); }
};

namespace json_detail {

// Each reading method starts on the first character of its piece and leaves at_ just past the last
// one. White space around values is skipped by value(), the containers and document(), not by
// string() or number(). The text is only viewed, so it must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue v = value();
    space();
    if (at_ != text_.size()) fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("JSON: " + why + " at byte " + std::to_string(at_));
  }
  void space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  // The end of the text reads as NUL, which starts no value and matches no expected character, so
  // callers need no bounds check of their own.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  void word(std::string_view w) {
    // substr() shortens at the end of the text, so a cut-off "tru" compares unequal instead of
    // being read past.
    if (text_.substr(at_, w.size()) != w) fail("bad literal");
    at_ += w.size();
  }

  JsonValue value() {
    space();
    switch (peek()) {
      case '{':
        return object();
      case '[':
        return array();
      case '"':
        return {string()};
      case 't':
        // What follows the literal is left to the caller: "truex" passes here and is refused
        // there, as the x is neither a comma, a closing bracket nor the end.
        word("true");
        return {true};
      case 'f':
        word("false");
        return {false};
      case 'n':
        word("null");
        return {nullptr};
      default:
        return {number()};
    }
  }

  JsonValue object() {
    expect('{');
    auto members = std::make_shared<JsonObject>();
    space();
    if (peek() == '}') {
      ++at_;
      return {members};
    }
    for (;;) {
      space();
      std::string key = string();
      // Checked before the assignment below, which would silently replace the first value.
      if (members->count(key)) fail("key \"" + key + "\" twice");
      space();
      expect(':');
      (*members)[key] = value();
      space();
      if (peek() == ',') {
        ++at_;
        // Back at the top a key must follow, so {"a":1,} fails on the missing quote. In array()
        // the same step makes [1,] fail as a bad value.
        continue;
      }
      expect('}');
      return {members};
    }
  }

  JsonValue array() {
    expect('[');
    auto items = std::make_shared<JsonArray>();
    space();
    if (peek() == ']') {
      ++at_;
      return {items};
    }
    for (;;) {
      items->push_back(value());
      space();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect(']');
      return {items};
    }
  }

  double number() {
    const size_t start = at_;
    if (peek() == '-') ++at_;
    // A leading zero stands alone: for "01" the number ends after the 0, and the caller refuses
    // the 1.
    if (peek() == '0') {
      ++at_;
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++at_;
    } else {
      fail("bad value");
    }
    if (peek() == '.') {
      ++at_;
      if (!(peek() >= '0' && peek() <= '9')) fail("bad fraction");
      while (peek() >= '0' && peek() <= '9') ++at_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!(peek() >= '0' && peek() <= '9')) fail("bad exponent");
      while (peek() >= '0' && peek() <= '9') ++at_;
    }
    // The grammar is checked above because std::stod alone would also take "+1", ".5", "0x10" or
    // "inf".
    return std::stod(std::string(text_.substr(start, at_ - start)));
  }

  // Writes a code point as UTF-8, six bits to each continuation byte: 0x20AC gives E2 82 AC. The
  // caller has already joined or refused surrogates, so the code is at most 0x10FFFF.
  static void append(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  uint32_t hex4() {
    // One check for all four digits keeps the unchecked indexing in the loop inside the text.
    if (at_ + 4 > text_.size()) fail("short \\u escape");
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9')
        code |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        code |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        code |= static_cast<uint32_t>(c - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return code;
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("unended string");
      const char c = text_[at_++];
      if (c == '"') return out;
      // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
      // control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("raw control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("unended escape");
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t code = hex4();
          // A high surrogate must be followed at once by an escaped low one. D83D and DE00 give
          // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (code >= 0xD800 && code <= 0xDBFF) {
            word("\\u");
            const uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail("lone surrogate");
          }
          append(out, code);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace json_detail

// The document `text` holds; throws std::runtime_error, saying where, when it is not one JSON
// document and nothing else (white space aside).
inline JsonValue ParseJson(std::string_view text) {
  return json_detail::Reader(text).document();
}

}  // namespace doraviz::test
