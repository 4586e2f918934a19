/*
 * Turns the command line into a BoardSimOptions, mostly by filling in the board configuration that
 * the model is later built from. Arguments are read left to right. The two flags are handled on
 * the spot; other names are looked up in a table whose setter checks the value and stores it. The
 * first argument that fails ends the parse with an error text and no options. A setting given
 * twice keeps its last value, except the silenced commands, which add up.
 */
#include "sim/pty/board_sim_options.h"

#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

namespace doraviz::sim {

namespace {

// Takes the text only if it is a number from end to end: "12x" stops at the x and fails, as do an
// empty text, a leading '+' or space, and a number too large for the type. On failure `value`
// keeps what it had, so a setter may pass an option field directly.
template <typename Number>
bool ParseNumber(std::string_view text, Number low, Number& value) {
  Number parsed{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size() || parsed < low) return false;
  value = parsed;
  return true;
}

// One option that takes a value: it stores the value or says what is wrong with it.
using Setter = std::function<bool(BoardSimOptions&, std::string_view)>;

// The name includes its dashes and is compared whole, so "--version" does not catch
// "--version-after-burn".
struct ValueOption {
  std::string_view name;
  Setter set;
};

bool SetInt(std::string_view text, int32_t low, int32_t& field) {
  return ParseNumber<int32_t>(text, low, field);
}

const ValueOption kValueOptions[] = {
    {"--name",
     [](BoardSimOptions& o, std::string_view v) {
       // A hidden name is one the port list skips (links being put in place have one).
       if (v.empty() || v.front() == '.' || v.find('/') != std::string_view::npos) return false;
       o.name = v;
       return true;
     }},
    {"--type",
     [](BoardSimOptions& o, std::string_view v) {
       // The status reply separates its fields with commas, so a comma in the type name would
       // shift the fields after it.
       if (v.empty() || v.find(',') != std::string_view::npos) return false;
       o.board.typeName = v;
       return true;
     }},
    {"--version",
     [](BoardSimOptions& o, std::string_view v) { return SetInt(v, 0, o.board.versionCode); }},
    {"--records",
     [](BoardSimOptions& o, std::string_view v) {
       int32_t count = 0;
       if (!SetInt(v, 0, count)) return false;
       // Uses the width known so far; a --record-width that comes later builds the records again,
       // so the two options work in either order.
       o.board.records = MakeRecords(count, o.recordWidth);
       return true;
     }},
    {"--record-width",
     [](BoardSimOptions& o, std::string_view v) {
       if (!ParseNumber<size_t>(v, 0, o.recordWidth)) return false;
       // The current list supplies the count. At width 40 the 29-byte first record gains a comma
       // and ten 'n'; at width 30 it stays at 29, since a comma alone would leave the added field
       // empty.
       o.board.records = MakeRecords(static_cast<int>(o.board.records.size()), o.recordWidth);
       return true;
     }},
    {"--record-count",
     [](BoardSimOptions& o, std::string_view v) {
       int32_t count = 0;
       // The type's own minimum as lower bound lets negative counts through, and the stored
       // records stay as they are.
       if (!ParseNumber<int32_t>(v, std::numeric_limits<int32_t>::min(), count)) return false;
       o.board.reportedRecordCount = count;
       return true;
     }},
    {"--capacity",
     [](BoardSimOptions& o, std::string_view v) { return SetInt(v, 0, o.board.recordCapacity); }},
    {"--header",
     [](BoardSimOptions& o, std::string_view v) {
       // An empty text is accepted: the header reply then has just '#' between its prefix and
       // suffix.
       o.board.header = v;
       return true;
     }},
    {"--probe-answer",
     [](BoardSimOptions& o, std::string_view v) {
       if (v.size() != 1) return false;
       // '%' also makes the board send its extra probe bytes; another character goes out alone.
       o.board.probeAnswer = v.front();
       return true;
     }},
    {"--version-after-burn",
     [](BoardSimOptions& o, std::string_view v) { return SetInt(v, 0, o.board.versionAfterBurn); }},
    {"--boot-ms",
     [](BoardSimOptions& o, std::string_view v) {
       int32_t ms = 0;
       if (!SetInt(v, 0, ms)) return false;
       // With 0 a burn sets no boot deadline, so the board takes the next byte at once.
       o.board.bootTime = std::chrono::milliseconds(ms);
       return true;
     }},
    {"--after-burn",
     [](BoardSimOptions& o, std::string_view v) {
       using AfterBurn = BoardConfig::AfterBurn;
       // "old" matters only for an image that passes the checks, while "never" silences the board
       // after a refused burn too.
       if (v == "new")
         o.board.afterBurn = AfterBurn::kNewFirmware;
       else if (v == "old")
         o.board.afterBurn = AfterBurn::kOldFirmware;
       else if (v == "never")
         o.board.afterBurn = AfterBurn::kNeverBack;
       else
         return false;
       return true;
     }},
    {"--dump-image",
     [](BoardSimOptions& o, std::string_view v) {
       // An empty path means "no dump" to the main program, so giving one explicitly is an error
       // rather than a request silently dropped.
       if (v.empty()) return false;
       o.dumpImagePath = v;
       return true;
     }},
    {"--dump-received",
     [](BoardSimOptions& o, std::string_view v) {
       if (v.empty()) return false;
       o.dumpReceivedPath = v;
       return true;
     }},
    {"--silent",
     [](BoardSimOptions& o, std::string_view v) {
       if (v.empty()) return false;
       // The text is not checked against the known commands; one that matches no fault name
       // silences nothing.
       o.board.silentTo.emplace(v);
       return true;
     }},
    {"--hang-up-after",
     [](BoardSimOptions& o, std::string_view v) {
       size_t bytes = 0;
       if (!ParseNumber<size_t>(v, 0, bytes)) return false;
       // Zero is a real limit, not "off": the board hangs up at its first send. With 10, after 8
       // bytes sent, a 5-byte reply is cut to 2 before the hang-up.
       o.board.hangUpAfterBytesSent = bytes;
       return true;
     }},
    {"--species-handshakes",
     [](BoardSimOptions& o, std::string_view v) {
       int32_t handshakes = 0;
       if (!SetInt(v, 0, handshakes)) return false;
       // The answer to "f" counts as the first handshake, so 0 leaves even that unanswered.
       o.board.speciesHandshakeLimit = handshakes;
       return true;
     }},
    {"--hang-up-after-image",
     [](BoardSimOptions& o, std::string_view v) {
       size_t bytes = 0;
       if (!ParseNumber<size_t>(v, 0, bytes)) return false;
       // The limit is tested after a byte is stored, so 0 acts like 1.
       o.board.hangUpAfterImageBytes = bytes;
       return true;
     }},
    {"--reply-delay",
     [](BoardSimOptions& o, std::string_view v) {
       int32_t ms = 0;
       if (!SetInt(v, 0, ms)) return false;
       o.board.replyDelay = std::chrono::milliseconds(ms);
       return true;
     }},
    {"--species-file",
     [](BoardSimOptions& o, std::string_view v) {
       o.speciesFile = v;
       return !v.empty();
     }},
};

}  // namespace

std::optional<BoardSimOptions> ParseBoardSimOptions(int argc, const char* const* argv,
                                                    std::string& error) {
  BoardSimOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a bad argument after --help is still reported as an error.
      options.help = true;
      continue;
    }
    if (arg == "--framed") {
      options.board.framedStatus = true;
      continue;
    }
    // "--option value" or "--option=value".
    std::string_view name = arg, value;
    // Tells "--header=", which gives an empty value, from "--header", which takes the next
    // argument.
    bool haveValue = false;
    // Only the first '=' splits, so "--header=a=b" gives the value "a=b".
    if (size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      haveValue = true;
    }
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : kValueOptions)
      if (candidate.name == name) option = &candidate;
    if (!option) {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
    if (!haveValue) {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      // The next argument is the value whatever it looks like, even if it starts with dashes;
      // advancing `i` keeps the loop from reading it again as an option.
      value = argv[++i];
    }
    if (!option->set(options, value)) {
      error = "bad value '" + std::string(value) + "' for " + std::string(name);
      return std::nullopt;
    }
  }
  return options;
}

// The text is not built from the option table, so a new option or a changed default has to be
// entered here as well.
std::string BoardSimUsage() {
  return R"(usage: board-sim [OPTIONS]
Plays a board on a pseudo-terminal at 115200 baud and publishes it as a virtual serial port.
Prints "LINK PTY" (the published symlink and the pseudo-terminal) on one line, then runs until
SIGINT or SIGTERM, or until the board hangs up.

The board:
  --name NAME           name of the virtual port (default board-sim)
  --type TEXT           type name in the status reply (default 1Q)
  --version N           firmware version times 100 (default 104)
  --records N           number of stored records (default 0)
  --record-width N      pad each record with a last field to N bytes (before its CR LF)
  --record-count N      record count the status reports (default: the number of records)
  --capacity N          record capacity (default 4000)
  --framed              framed status reply: '%', two bytes, the fields, '#'
  --header TEXT         header text of the records
  --probe-answer C      first byte of the probe answer: e or % (default e)
  --species-file PATH   on stopping, write the species table received to PATH, a line each
  --version-after-burn N  firmware version after a good burn (default 200)
  --boot-ms MS          after a burn command, off the line for MS while it restarts (default 0)
  --after-burn HOW      how it comes back after a burn: new (the new firmware, default), old (it
                        did not take the image and runs its old firmware) or never (stays silent)
  --dump-image FILE     at the end, write the firmware image the loader took to FILE
  --dump-received FILE  at the end, write every byte the host sent to FILE
Faults:
  --silent CMD          no answer to CMD (a#, b#, c#, d#, f, %h); may be repeated
  --hang-up-after N     drop off the line after sending N bytes in all
  --hang-up-after-image N  drop off the line after taking N bytes of a firmware image
  --reply-delay MS      quiet time before every answer
  --species-handshakes N  fall silent in the species download after N answers (1: "f" only)
)";
}

}  // namespace doraviz::sim
