#pragma once

#include <cstdint>

namespace doraviz {

// The five millisecond values of a port's time-out profile, in the order the board's serial
// driver takes them. A read of N bytes ends when N bytes have come; or, once a byte has come, when
// no further byte follows within readInterval; or readTotalMultiplier * N + readTotalConstant
// after it began. A read that times out succeeds with what it got, possibly nothing.
struct Timeouts {
  uint32_t readInterval = 0;
  uint32_t readTotalMultiplier = 0;
  uint32_t readTotalConstant = 0;
  uint32_t writeTotalMultiplier = 0;
  uint32_t writeTotalConstant = 0;

  // Total read time for a read of `count` bytes, in milliseconds.
  uint64_t readTotalMs(uint32_t count) const {
    return uint64_t{readTotalMultiplier} * count + readTotalConstant;
  }
  uint64_t writeTotalMs(uint32_t count) const {
    return uint64_t{writeTotalMultiplier} * count + writeTotalConstant;
  }
  bool operator==(const Timeouts&) const = default;
};

// What every port has right after it is opened.
inline constexpr Timeouts kDefaultTimeouts{200, 40, 400, 20, 200};

}  // namespace doraviz
