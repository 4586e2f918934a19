// The digests of the files a run wrote or sent: the standard's test vectors, and the same digest
// whichever pieces the bytes come in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/receipt/sha256.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

struct DigestCase {
  const char* name;
  std::string bytes;
  const char* hex;
};
// GoogleTest finds this through the namespace of DigestCase, so it has to stay beside the type.
// Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const DigestCase& c, std::ostream* os) {
  *os << c.name;
}

class Sha256Test : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Test, GivesTheStandardDigest) {
  const DigestCase& c = GetParam();
  EXPECT_EQ(Sha256Hex(c.bytes), c.hex);
  // In pieces of every size from 1 to 130 bytes: the block boundaries fall everywhere.
  std::vector<size_t> pieces;
  for (size_t piece = 1; piece <= 130; ++piece) pieces.push_back(piece);
  // The million bytes would be hashed 130 times over; three sizes do instead: single bytes, one
  // short of a 64-byte block, and 64 whole blocks with one byte left over.
  if (c.bytes.size() > 1000) pieces = {1, 63, 4097};
  for (size_t piece : pieces) {
    Sha256 sha;
    // For the empty message the loop never runs, so finish() has to give the right digest with no
    // update() before it. The last piece may be shorter: substr stops at the end.
    for (size_t at = 0; at < c.bytes.size(); at += piece)
      sha.update(std::string_view(c.bytes).substr(at, piece));
    ASSERT_EQ(HexDigest(sha.finish()), c.hex) << "pieces of " << piece;
  }
}

// Padding adds one byte and an eight-byte length: 55 + 1 + 8 = 64 still fills one block, 56 bytes
// need a second, and a full 64-byte block is followed by one of padding alone.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Test,
    ::testing::Values(
        DigestCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"Abc", "abc",
                   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{
            "FourBlocksOfText",
            "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
            "klmnopqrlmnopqrsmnopqrstnopqrstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // 55, 56 and 64 bytes: the length just fits, just does not, a whole block.
        DigestCase{"FiftyFiveBytes", std::string(55, 'a'),
                   "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        DigestCase{"FiftySixBytes", std::string(56, 'a'),
                   "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        DigestCase{"OneBlock", std::string(64, 'a'),
                   "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        DigestCase{"AMillionAs", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FileSha256Hex, DigestsTheFileAndTellsItsSize) {
  test::ScratchFolder folder;
  const std::string path = folder.path() + "/image.eeprom";
  // NUL, CR LF and Ctrl-Z are what a text-mode or C-string read would drop, change or stop at. The
  // explicit length 4 keeps the NUL from ending the literal.
  const std::string bytes = std::string(70000, '\x5a') + std::string("\0\r\n\x1a", 4);
  // The unnamed stream closes at the end of this statement, so all bytes are in the file before it
  // is digested.
  std::ofstream(path, std::ios::binary) << bytes;
  uint64_t size = 0;
  EXPECT_EQ(FileSha256Hex(path, &size), Sha256Hex(bytes));
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(FileSha256Hex(folder.path() + "/missing"), std::nullopt);
}

}  // namespace
}  // namespace doraviz
