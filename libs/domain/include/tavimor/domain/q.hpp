#pragma once
// Q values: signed 32-bit numbers counting thousandths. The genetics does all
// its fractional arithmetic through these four operations so that results are
// identical on every machine and build.

#include <cstdint>
#include <limits>

namespace tavimor::q {

inline constexpr std::int32_t Q_ONE = 1000;

namespace detail {

constexpr std::int32_t saturate_i32(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// n / d rounded half to even, d > 0. The operands stay inside 64 bits:
// |n| < 2^62 and d <= 2^31.
constexpr std::int32_t round_half_even(std::int64_t n, std::int64_t d) {
  const std::int64_t quotient = n / d;
  const std::int64_t remainder = n % d;
  if (remainder == 0) return saturate_i32(quotient);
  const std::int64_t away = n < 0 ? -1 : 1;
  const std::int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
  std::int64_t result = quotient;
  if (twice > d || (twice == d && quotient % 2 != 0)) result += away;
  return saturate_i32(result);
}

// Dividing by a negative divisor is dividing the negated numerator by |b|;
// |b| of -2^31 is 2^31, which only a 64-bit divisor can hold.
constexpr std::int32_t divide_rounded(std::int64_t numerator, std::int32_t divisor) {
  if (divisor == 0) return 0;
  if (divisor < 0) return round_half_even(-numerator, -static_cast<std::int64_t>(divisor));
  return round_half_even(numerator, divisor);
}

}  // namespace detail

constexpr std::int32_t mul_q(std::int32_t a, std::int32_t b) {
  return detail::round_half_even(static_cast<std::int64_t>(a) * b, Q_ONE);
}

constexpr std::int32_t div_q(std::int32_t a, std::int32_t b) {
  return detail::divide_rounded(static_cast<std::int64_t>(a) * Q_ONE, b);
}

constexpr std::int32_t round_div(std::int32_t a, std::int32_t b) {
  return detail::divide_rounded(a, b);
}

constexpr std::int32_t clamp_q(std::int32_t x) { return x <= 0 ? 0 : (x >= Q_ONE ? Q_ONE : x); }

}  // namespace tavimor::q
