#pragma once
// 128-bit intermediates for the energy arithmetic: the game may set any 64-bit
// hazard, so sums and products of energies must not overflow on the way and
// only the stored results are saturated to the 64-bit range.

#include <cstdint>
#include <limits>
#include <string>

namespace tavimor::world {

__extension__ typedef __int128 WideInt;

constexpr std::int64_t saturate_i64(WideInt v) {
  constexpr WideInt lo = std::numeric_limits<std::int64_t>::min();
  constexpr WideInt hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Signed decimal text; the standard library has no formatter for 128 bits.
inline std::string to_decimal(WideInt v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  while (v != 0) {
    const WideInt digit = v % 10;
    digits.push_back(static_cast<char>('0' + (digit < 0 ? -digit : digit)));
    v /= 10;
  }
  if (negative) digits.push_back('-');
  return {digits.rbegin(), digits.rend()};
}

}  // namespace tavimor::world
