// The status reply: what is accepted, what is rejected, and the line shown for each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/status/status_reply.h"

namespace doraviz {
namespace {

struct StatusCase {
  const char* name;
  std::string reply;
  std::string line;
};

class StatusReplyTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReplyTest, GivesTheLine) {
  const StatusCase& c = GetParam();
  auto status = ParseStatusReply(reinterpret_cast<const uint8_t*>(c.reply.data()), c.reply.size());
  EXPECT_EQ(FormatStatusLine(status), c.line);
}

const std::string kFallback = kFallbackStatusLine;

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusReplyTest,
    ::testing::Values(
        StatusCase{"Plain", "1Q,104,12,4000", "1Q:  ver 1.4   12/4000 records"},
        StatusCase{"Framed", "%ab1Q,215,0,4000#", "1Q:  ver 2.15   0/4000 records"},
        StatusCase{"VersionTen", "1Q,110,0,1", "1Q:  ver 1.10   0/1 records"},
        StatusCase{"VersionBelowOne", "1Q,5,0,1", "1Q:  ver 0.5   0/1 records"},
        StatusCase{"VersionWhole", "1Q,1200,0,1", "1Q:  ver 12.0   0/1 records"},
        StatusCase{"NegativeVersionTruncates", "1Q,-105,0,1", "1Q:  ver -1.-5   0/1 records"},
        StatusCase{"TrailingLineEnd", "1Q,104,12,4000\r\n", "1Q:  ver 1.4   12/4000 records"},
        StatusCase{"TrailingHash", "1Q,104,12,4000#", "1Q:  ver 1.4   12/4000 records"},
        StatusCase{"BlanksBeforeNumbers", "1Q, 104,\t12, +4000", "1Q:  ver 1.4   12/4000 records"},
        StatusCase{"TypeNameIsOne", "1,100,0,10", "1:  ver 1.0   0/10 records"},
        StatusCase{"TypeNameHighBytes", "1\xE9\xFF,100,0,10",
                   "1\u00e9\u00ff:  ver 1.0   0/10 records"},
        // A type that would act on a terminal, or show as a line of its own, is shown written out.
        StatusCase{"TypeNameWithEscapeAndLineBreak", "1Q\x1b[2J\nTrying x...Found!,104,12,4000",
                   "1Q\\x1b[2J\\nTrying x...Found!:  ver 1.4   12/4000 records"},
        StatusCase{"FramedTypeNameWithControls", "%ab1\r\x9b\x7f,215,0,4000#",
                   "1\\r\\x9b\\x7f:  ver 2.15   0/4000 records"},
        StatusCase{"BytesAfterZeroIgnored", std::string("1Q,104,12,4000\0,9", 17),
                   "1Q:  ver 1.4   12/4000 records"},
        StatusCase{"TooFewFields", "1Q,104", kFallback}, StatusCase{"Empty", "", kFallback},
        StatusCase{"ProbeAnswer", "e", kFallback},
        StatusCase{"Garbage", "\x01\x02\xff\xfe", kFallback},
        StatusCase{"FirstByteZero", std::string("\0Q,104,12,4000", 14), kFallback},
        StatusCase{"FramedEmptyTypeName", "%ab,104,12,4000#", kFallback},
        StatusCase{"FramedFourBytes", "%ab#", kFallback},
        StatusCase{"FramedOneByte", "%", kFallback},
        StatusCase{"NumberWithoutDigits", "1Q,104,x,4000", kFallback},
        StatusCase{"Truncated", "1Q,104,12,", kFallback}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(StatusReply, NeverReadsPastSixtyFourBytes) {
  // 64 bytes with no zero: the fields end exactly at the 64th byte. The bytes behind it are not
  // part of the reply, even when the caller's count says more.
  std::string reply = "1" + std::string(47, 'Q') + ",104,12,4000";
  reply += std::string(64 - reply.size(), '5');
  ASSERT_EQ(reply.size(), 64u);
  std::string withTail = reply + "99999";
  auto status =
      ParseStatusReply(reinterpret_cast<const uint8_t*>(withTail.data()), withTail.size());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->recordCapacity, 40005555);  // "4000" and the padding up to byte 64, no more

  // The same reply in a buffer that ends at 64 bytes, checked by the sanitizers.
  auto exact = std::make_unique<uint8_t[]>(64);
  std::memcpy(exact.get(), reply.data(), 64);
  EXPECT_EQ(ParseStatusReply(exact.get(), 64), status);
}

TEST(StatusReply, OversizedTypeNameIsRejected) {
  std::string reply = "1" + std::string(70, 'Q') + ",104,12,4000";
  EXPECT_FALSE(ParseStatusReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
}

}  // namespace
}  // namespace doraviz
