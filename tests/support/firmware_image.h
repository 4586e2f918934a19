#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace doraviz::test {

// A firmware image of `size` bytes whose 8-bit sum is `sum`: 0 for an image the checksum passes,
// anything else for a damaged one.
inline std::string MakeImage(size_t size, uint8_t sum = 0) {
  std::string image(size, '\0');
  uint8_t total = 0;
  for (size_t i = 0; i < size; ++i) {
    image[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    total = static_cast<uint8_t>(total + static_cast<uint8_t>(image[i]));
  }
  if (size > 0) image.back() = static_cast<char>(static_cast<uint8_t>(image.back()) - total + sum);
  return image;
}

}  // namespace doraviz::test
