/*
 * Checks the fixed-point operations, in which 1000 stands for one, through a table of cases and
 * two small property tests. Each table row names an operation, its operands and the exact result;
 * apply runs it and the parameterised test compares. The rows concentrate on ties, zero divisors
 * and the ends of the 32-bit range, where a plain integer division would differ or overflow.
 */
#include "tavimor/domain/q.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace {

using namespace tavimor::q;

constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();

// The order must match the names array in the stream operator, which is indexed by the enum's
// value.
enum class Op { Mul, Div, RoundDiv };

struct Case {
  Op op;
  std::int32_t a;
  std::int32_t b;
  std::int32_t expected;
};

// GoogleTest finds this operator when it prints a parameter, so a failing row appears as a
// readable call.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  const char* names[] = {"mul_q", "div_q", "round_div"};
  return os << names[static_cast<int>(c.op)] << "(" << c.a << ", " << c.b << ") = " << c.expected;
}

std::int32_t apply(const Case& c) {
  switch (c.op) {
    case Op::Mul:
      return mul_q(c.a, c.b);
    case Op::Div:
      return div_q(c.a, c.b);
    case Op::RoundDiv:
      return round_div(c.a, c.b);
  }
  // Reached only by a value outside the enum; it keeps every path returning.
  return 0;
}

class QRounding : public ::testing::TestWithParam<Case> {};

TEST_P(QRounding, RoundsHalfToEvenAndSaturates) {
  const Case& c = GetParam();
  EXPECT_EQ(apply(c), c.expected) << "a=" << c.a << " b=" << c.b;
}

// Mul 3, 500 divides 1500 by 1000: quotient 1, a tie, and 1 is odd, so the result is 2. Mul 5, 500
// ties at quotient 2, already even, and stays. In the last row the negated numerator 1073741825 is
// just over half of 2^31, so it rounds to 1, while 1073741824 is an exact tie and goes to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, QRounding,
    ::testing::Values(
        // halves go to the even neighbour for both signs
        Case{Op::Mul, 1, 500, 0}, Case{Op::Mul, 3, 500, 2}, Case{Op::Mul, -1, 500, 0},
        Case{Op::Mul, -3, 500, -2}, Case{Op::Mul, 1501, 1, 2}, Case{Op::Mul, 5, 500, 2},
        Case{Op::Mul, -5, 500, -2}, Case{Op::Mul, 7, 500, 4}, Case{Op::Mul, 1499, 1, 1},
        Case{Op::Mul, -1501, 1, -2}, Case{Op::Div, 1, 2000, 0}, Case{Op::Div, 3, 2000, 2},
        Case{Op::Div, -3, 2000, -2}, Case{Op::Div, 7, -3, -2333}, Case{Op::Div, -7, -3, 2333},
        Case{Op::Div, 2, 3, 667}, Case{Op::RoundDiv, 5, 2, 2}, Case{Op::RoundDiv, 7, 2, 4},
        Case{Op::RoundDiv, -5, 2, -2}, Case{Op::RoundDiv, 10, 4, 2}, Case{Op::RoundDiv, -10, 4, -2},
        Case{Op::RoundDiv, -7, 2, -4}, Case{Op::RoundDiv, 5, -2, -2}, Case{Op::RoundDiv, 7, -2, -4},
        // division by zero is 0, never a trap
        Case{Op::Div, 5, 0, 0}, Case{Op::RoundDiv, 1, 0, 0}, Case{Op::Div, MIN, 0, 0},
        // 32-bit bounds: saturation, |b| of -2^31, and the one quotient that overflows
        Case{Op::Mul, MAX, MAX, MAX}, Case{Op::Mul, MIN, MAX, MIN}, Case{Op::Mul, MIN, MIN, MAX},
        Case{Op::Div, MAX, 1, MAX}, Case{Op::Div, MIN, 1, MIN}, Case{Op::Div, MAX, -1, MIN},
        Case{Op::Div, 1, MIN, 0}, Case{Op::Div, MIN, MIN, 1000}, Case{Op::Div, MIN, -1, MAX},
        Case{Op::RoundDiv, MIN, -1, MAX}, Case{Op::RoundDiv, MIN, 1, MIN},
        Case{Op::RoundDiv, MIN, MIN, 1}, Case{Op::RoundDiv, MAX, MIN, -1},
        Case{Op::RoundDiv, MIN, 2, -1073741824}, Case{Op::RoundDiv, 1073741824, MIN, 0},
        Case{Op::RoundDiv, -1073741824, MIN, 0}, Case{Op::RoundDiv, -1073741825, MIN, 1}));

// The product is an exact multiple of 1000, so no rounding occurs; MIN and MAX show that it is
// formed in 64 bits.
TEST(Q, MulByOneIsIdentity) {
  for (const std::int32_t x : {MIN, -1000001, -1, 0, 1, 999, 123456789, MAX}) {
    EXPECT_EQ(mul_q(Q_ONE, x), x);
  }
}

TEST(Q, ClampToUnitRange) {
  EXPECT_EQ(clamp_q(-5), 0);
  EXPECT_EQ(clamp_q(MIN), 0);
  EXPECT_EQ(clamp_q(0), 0);
  EXPECT_EQ(clamp_q(417), 417);
  EXPECT_EQ(clamp_q(1000), 1000);
  EXPECT_EQ(clamp_q(1001), 1000);
  EXPECT_EQ(clamp_q(MAX), 1000);
}

}  // namespace
