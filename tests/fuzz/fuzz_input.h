#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace doraviz::fuzz {

// The fuzz input, taken from the front piece by piece. Once it runs out every piece is empty or
// zero, which the scripted port reads as a silent board and a write that went through, so every
// operation comes to its end.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ == size_; }
  size_t left() const { return size_ - at_; }

  uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }

  // Up to `count` bytes: fewer when the input runs out.
  std::string bytes(size_t count) {
    count = std::min(count, left());
    std::string piece(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return piece;
  }
  std::string rest() { return bytes(left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace doraviz::fuzz
