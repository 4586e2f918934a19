// doraviz-cli keeps the habits scripts rely on: help on stdout with status 0 when asked for, the
// usage on stderr with status 2 after a mistake, and the version from the build.
#include <gtest/gtest.h>

#include "doraviz_version.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

using test::Finished;
using test::RunCli;
using test::ScratchFolder;

struct ConventionCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string out;  // what stdout starts with ("" when it must stay empty)
  std::string err;  // what stderr starts with ("" when it must stay empty)
};

class CliConventionTest : public ::testing::TestWithParam<ConventionCase> {};

TEST_P(CliConventionTest, ExitStatusAndStreams) {
  const ConventionCase& c = GetParam();
  ScratchFolder runtime;
  Finished run = RunCli(runtime.path(), c.args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
  EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
  if (c.out.empty()) {
    EXPECT_EQ(run.out, "");
  }
  if (c.err.empty()) {
    EXPECT_EQ(run.err, "");
  }
}

const std::string kUsage = "usage: doraviz-cli COMMAND [ARGS]\n";

INSTANTIATE_TEST_SUITE_P(
    Args, CliConventionTest,
    ::testing::Values(
        ConventionCase{"Help", {"--help"}, 0, kUsage, ""},
        ConventionCase{"ShortHelp", {"-h"}, 0, kUsage, ""},
        ConventionCase{"HelpAfterCommand",
                       {"retrieve", "--help"},
                       0,
                       "usage: doraviz-cli retrieve PORT FILE",
                       ""},
        // Help wins over arguments that would be wrong, and opens no port.
        ConventionCase{"HelpAmongArguments",
                       {"firmware", "/dev/null", "-h", "--yes"},
                       0,
                       "usage: doraviz-cli firmware PORT IMAGE",
                       ""},
        // After "--" a help word is a name like any other.
        ConventionCase{"HelpWordAfterTheOptionsEnd",
                       {"ports", "--", "-h"},
                       2,
                       "",
                       "ports: unexpected argument '-h'\nusage: doraviz-cli ports"},
        ConventionCase{"Version", {"--version"}, 0, "doraviz-cli " DORAVIZ_VERSION "\n", ""},
        // A mistake is named on the line before the usage.
        ConventionCase{"NoCommand", {}, 2, "", "missing COMMAND\n" + kUsage},
        ConventionCase{
            "UnknownCommand", {"frobnicate"}, 2, "", "unknown command 'frobnicate'\n" + kUsage},
        ConventionCase{
            "UnknownOption", {"--verbose"}, 2, "", "unknown option '--verbose'\n" + kUsage},
        ConventionCase{"UnknownOptionBeforeTheCommand",
                       {"--verbose", "ports"},
                       2,
                       "",
                       "unknown option '--verbose'\n" + kUsage},
        ConventionCase{"VersionWithArgument",
                       {"--version", "ports"},
                       2,
                       "",
                       "unexpected argument 'ports'\n" + kUsage},
        ConventionCase{"MissingArgument",
                       {"status"},
                       2,
                       "",
                       "status: missing PORT\nusage: doraviz-cli status PORT"},
        ConventionCase{"MissingSecondArgument",
                       {"retrieve", "onlyport"},
                       2,
                       "",
                       "retrieve: missing FILE\nusage: doraviz-cli retrieve PORT FILE"},
        ConventionCase{"ExtraArgument",
                       {"ports", "now"},
                       2,
                       "",
                       "ports: unexpected argument 'now'\nusage: doraviz-cli ports"},
        ConventionCase{"MissingOptionValue",
                       {"firmware", "p", "i", "--trace"},
                       2,
                       "",
                       "firmware: option '--trace' needs a value\nusage: doraviz-cli firmware"},
        ConventionCase{"EmptyOnlyPattern",
                       {"retrieve-all", "d", "--only", ""},
                       2,
                       "",
                       "retrieve-all: --only needs a pattern\nusage: doraviz-cli retrieve-all"},
        // --json is every command's option, and still no name of a file.
        ConventionCase{"JsonForAnUnknownCommand",
                       {"--json", "frobnicate"},
                       2,
                       "",
                       "unknown command 'frobnicate'\n" + kUsage},
        ConventionCase{"JsonAfterTheOptionsEnd",
                       {"ports", "--", "--json"},
                       2,
                       "",
                       "ports: unexpected argument '--json'\nusage: doraviz-cli ports"},
        // An unknown option is no file name, wherever it stands.
        ConventionCase{
            "UnknownOptionForTheImage",
            {"firmware-all", "--bogus"},
            2,
            "",
            "firmware-all: unknown option '--bogus'\nusage: doraviz-cli firmware-all IMAGE"},
        ConventionCase{
            "UnknownOptionAfterThePort",
            {"firmware", "/dev/null", "--bogus"},
            2,
            "",
            "firmware: unknown option '--bogus'\nusage: doraviz-cli firmware PORT IMAGE"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The full usage names every command, each on a line of its own, so that a reader (and the
// shell's completion, which reads it) finds them all.
TEST(CliConventions, HelpListsEveryCommand) {
  ScratchFolder runtime;
  Finished help = RunCli(runtime.path(), {"--help"});
  for (const char* command :
       {"ports", "find", "status PORT", "send-g PORT", "retrieve PORT FILE", "retrieve-all DIR",
        "shortcuts PORT FILE", "shortcuts-all FILE", "firmware PORT IMAGE [--trace FILE] [--yes]",
        "firmware-all IMAGE [--trace-dir DIR] [--yes]"})
    EXPECT_NE(help.out.find(std::string("\n  ") + command), std::string::npos) << command;
}

}  // namespace
}  // namespace doraviz
