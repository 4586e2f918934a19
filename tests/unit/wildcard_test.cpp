// Shell wildcards: our own matcher, which Windows uses, and the system's (fnmatch on POSIX) give
// the same answers to one table, so --only means the same on every platform.
#include <gtest/gtest.h>

#include <string>

#include "core/link/port_identity.h"
#include "core/platform/port_pattern.h"
#include "core/text/wildcard.h"

namespace doraviz {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* text;
  bool matches;
};

const WildcardCase kCases[] = {
    {"ttyUSB0", "ttyUSB0", true},
    {"ttyUSB0", "ttyUSB01", false},
    {"ttyUSB", "ttyUSB0", false},
    {"tty*", "ttyUSB0", true},
    {"*", "", true},
    {"*", "/dev/ttyUSB0", true},  // '/' is not special
    {"/dev/*0", "/dev/serial/by-id/usb-x-port0", true},
    {"*USB*", "ttyUSB3", true},
    {"*USB*", "ttyACM3", false},
    {"*a*b*c", "xaxxbxxcxc", true},
    {"*a*b*c", "xaxxbxxcxd", false},
    {"**", "abc", true},
    {"?", "", false},
    {"?", "a", true},
    {"tty???0", "ttyUSB0", true},
    {"tty???0", "ttyS0", false},
    {"*", ".hidden", true},  // nor is a leading '.'
    {"ttyUSB[0-3]", "ttyUSB2", true},
    {"ttyUSB[0-3]", "ttyUSB4", false},
    {"ttyUSB[!0-3]", "ttyUSB4", true},
    {"ttyUSB[^0-3]", "ttyUSB2", false},
    {"[]]", "]", true},
    {"[!]]", "]", false},
    {"[!]]", "a", true},
    {"[a-]", "-", true},
    {"[ab", "[ab", true},  // an unclosed set is the characters themselves
    {"[ab", "a", false},
    {"[[:digit:]]*", "7A", true},
    {"[[:digit:]]*", "A7", false},
    {"[[:xdigit:]][[:upper:]][[:lower:]]", "fAb", true},
    {"[[:alpha:][:space:]]", " ", true},
    {"\\*", "*", true},
    {"\\*", "a", false},
    {"a\\?c", "abc", false},
    {"[\\]]", "]", true},
    {"A50285B?", "A50285BI", true},
    {"COM1", "COM10", false},
};

TEST(Wildcard, OursAndTheSystemsMatchAlike) {
  for (const WildcardCase& c : kCases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    EXPECT_EQ(MatchesSystemWildcard(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
  }
}

TEST(Wildcard, LettersOfEitherCaseWhenAsked) {
  EXPECT_TRUE(MatchesWildcard("com*", "COM3", true));
  EXPECT_TRUE(MatchesWildcard("[a-c]om3", "COM3", true));
  EXPECT_TRUE(MatchesWildcard("[[:lower:]]", "Q", true));
  EXPECT_FALSE(MatchesWildcard("com*", "COM3"));
  EXPECT_FALSE(MatchesWildcard("com?", "CON3", true));
}

// A port is matched by its names, whole or short, and its adapter's serial number; nothing else
// it is known by (its description) counts.
TEST(Wildcard, APortMatchesByNameByIdNameOrSerialNumber) {
  PortIdentity port = NameOnlyIdentity("/dev/ttyUSB0");
  port.description = "FTDI FT232R USB UART";
  port.usb.emplace();
  port.usb->serialNumber = "A50285BI";
  port.byIdName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  for (const char* pattern : {"ttyUSB0", "/dev/ttyUSB*", "usb-FTDI*", "*by-id/usb-*", "A5*"})
    EXPECT_TRUE(PortMatches(port, pattern)) << pattern;
  for (const char* pattern : {"FTDI*", "ttyUSB", "*UART", "dev"})
    EXPECT_FALSE(PortMatches(port, pattern)) << pattern;
  EXPECT_FALSE(PortMatches(NameOnlyIdentity("/dev/ttyS0"), "A5*"));
}

}  // namespace
}  // namespace doraviz
