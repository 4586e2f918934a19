// The name of each board's records file in an upload of several boards: safe on Windows and Linux.
#include <gtest/gtest.h>

#include "core/retrieval/records_file_name.h"

namespace doraviz {
namespace {

struct NameCase {
  std::string text;
  std::string safe;
};

TEST(SafeFileNamePart, ReplacesWhatWindowsOrLinuxRefuse) {
  const NameCase cases[] = {
      {"1Q", "1Q"},
      {"ttyUSB0", "ttyUSB0"},
      {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
      {std::string("tab\there\nnul\0x\x1f\x7f", 16), "tab_here_nul_x__"},
      {"????", "____"},
      {"1Q\x1b[2J\xc2\x9b[0m", "1Q_[2J_[0m"},     // ESC and CSI (U+009B), which a terminal acts on
      {"\xc2\x80\xc2\xa0\xc2", "_\xc2\xa0\xc2"},  // U+0080 goes, U+00A0 stays
      {"1Q.", "1Q_"},                             // Windows would drop the dot
      {"board . ", "board___"},                   // every trailing dot and blank
      {".hidden", ".hidden"},                     // only the end counts
      {"Ma\xc3\xafs", "Ma\xc3\xafs"},             // non-ASCII letters stay
      {"", "_"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(SafeFileNamePart(c.text), c.safe) << c.text;
}

TEST(RecordsFileName, TypePortAndLocalTime) {
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 0;  // January
  at.tm_mday = 5;
  at.tm_hour = 7;
  at.tm_min = 3;
  at.tm_sec = 9;
  EXPECT_EQ(RecordsFileName("1Q", "/dev/ttyUSB0", at), "1Q_ttyUSB0_20260105-070309.csv");
  EXPECT_EQ(RecordsFileName("1Q", "\\\\.\\COM10", at), "1Q_COM10_20260105-070309.csv");
  EXPECT_EQ(RecordsFileName("1Q", "COM5", at), "1Q_COM5_20260105-070309.csv");
  EXPECT_EQ(RecordsFileName("A/B:C", "/run/user/1000/doraviz/ports/demo-board", at),
            "A_B_C_demo-board_20260105-070309.csv");
}

}  // namespace
}  // namespace doraviz
