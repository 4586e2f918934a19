#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace doraviz {

// SHA-256 (FIPS 180-4) of bytes given in pieces, for the digests of the files a run wrote or sent.
class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The digest of every byte given; the object is spent after it.
  std::array<uint8_t, 32> finish();

 private:
  void compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  size_t blockUsed_ = 0;
  uint64_t totalBytes_ = 0;
};

// The digest in 64 lower-case hex digits.
std::string HexDigest(const std::array<uint8_t, 32>& digest);

// The SHA-256 of `bytes` in lower-case hex.
std::string Sha256Hex(std::string_view bytes);

// The SHA-256 of the file at `path` (UTF-8) in lower-case hex, and its size in `size`; nothing
// when it cannot be read whole.
std::optional<std::string> FileSha256Hex(const std::string& path, uint64_t* size = nullptr);

}  // namespace doraviz
