// The record text of an upload: what goes to the file is the text up to the board's first zero
// byte, and the record numbers taken from it are those the whole text gives, chunk after chunk,
// whatever the text looks like.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/retrieval/record_number.h"
#include "core/retrieval/record_text.h"
#include "sim/board_config.h"

namespace doraviz {
namespace {

// Feeds `bytes` in chunks of 1 to 255 bytes to the record text and to a tracker that sees the
// whole text up to its zero byte, and compares the record number after every chunk.
void ExpectSameNumbers(const std::string& bytes, std::mt19937& random) {
  RecordText records;
  RecordNumberTracker whole;
  std::string text, written;
  std::optional<int32_t> fromRecords, fromWhole;
  size_t handed = 0;  // bytes of the text up to its zero byte the whole-text tracker was handed
  std::uniform_int_distribution<size_t> chunkSize(1, 255);
  for (size_t at = 0; at < bytes.size();) {
    const std::string chunk = bytes.substr(at, chunkSize(random));
    at += chunk.size();
    written += records.append(chunk);
    text += chunk;
    const std::string_view upToZero = std::string_view(text).substr(0, text.find('\0'));
    if (auto number = whole.update(upToZero.substr(handed))) fromWhole = number;
    handed = upToZero.size();
    if (auto number = records.recordNumber()) fromRecords = number;
    ASSERT_EQ(fromRecords, fromWhole) << "after " << at << " bytes";
  }
  EXPECT_EQ(written, bytes.substr(0, bytes.find('\0')));
}

TEST(RecordText, GivesTheNumbersOfTheWholeText) {
  std::mt19937 random(20261214);
  // Bytes the record numbers turn on: digits, signs, CR, LF and other white space, a separator,
  // a letter, now and then a zero byte.
  const std::string alphabet = "0123456789012345678901234567890123456789+-\r\r\r\n\n  \t,a";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const size_t length = 200 + static_cast<size_t>(percent(random)) * 40;
    while (bytes.size() < length) {
      const int kind = percent(random);
      if (kind < 3) {
        bytes +=
            std::string(static_cast<size_t>(percent(random)) * 3, percent(random) < 50 ? ' ' : '\n')
                .insert(0, "\r");  // a long blank run
      } else if (kind < 40) {
        bytes += "\r\n" + std::to_string(percent(random) * 1000 + round) + ",x,y";
      } else {
        bytes += alphabet[pick(random)];
      }
    }
    if (percent(random) < 5) bytes[bytes.size() / 2] = '\0';
    ExpectSameNumbers(bytes, random);
  }
}

// Ordinary records, each added as it comes, followed to the last one.
TEST(RecordText, FollowsOrdinaryRecordsToTheLast) {
  RecordText records;
  std::optional<int32_t> number;
  for (const std::string& record : sim::MakeRecords(20000)) {
    const std::string line = record + "\r\n";
    ASSERT_EQ(records.append(line), line);
    if (auto taken = records.recordNumber()) number = taken;
  }
  EXPECT_EQ(number, 19999);  // the last record's: only LF follows the last CR
}

}  // namespace
}  // namespace doraviz
