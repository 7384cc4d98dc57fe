// The two-word operations for targets without a 128-bit integer, against
// the compiler's own 128-bit arithmetic on this one.
#include "ext80/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "oracle_cases.h"

#if defined(__SIZEOF_INT128__)

namespace {

using console::UInt128;
namespace portable = console::uint128_portable;

// Words near the edges of carries and borrows, and any others.
std::uint64_t Word(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
      return random() % 4;
    case 1:
      return ~std::uint64_t{0} - random() % 4;
    case 2:
      return std::uint64_t{1} << (random() % 64);
    default:
      return random();
  }
}

TEST(UInt128Portable, AgreesWithTheCompilersArithmetic) {
  std::mt19937_64 random(31);
  const long cases = oracle::Cases(200000);
  for (long i = 0; i < cases; ++i) {
    const std::uint64_t a = Word(random), b = Word(random);
    const UInt128 x{Word(random), Word(random)}, y{Word(random), Word(random)};
    const int count = static_cast<int>(random() % 128);
    ASSERT_EQ(portable::MultiplyWide(a, b), console::MultiplyWide(a, b)) << a << " × " << b;
    ASSERT_EQ(portable::Add(x, y), console::Add(x, y));
    ASSERT_EQ(portable::Subtract(x, y), console::Subtract(x, y));
    ASSERT_EQ(portable::ShiftLeft(x, count), console::ShiftLeft(x, count)) << count;
    ASSERT_EQ(portable::ShiftRight(x, count), console::ShiftRight(x, count)) << count;
    // A quotient that fits: the high word below the divisor.
    const std::uint64_t divisor = b == 0 ? 1 : b;
    const UInt128 dividend{x.high % divisor, x.low};
    const console::Quotient64 expected = console::DivideBy64(dividend, divisor);
    const console::Quotient64 actual = portable::DivideBy64(dividend, divisor);
    ASSERT_EQ(actual.quotient, expected.quotient) << dividend.high << ":" << dividend.low;
    ASSERT_EQ(actual.remainder, expected.remainder);
  }
}

}  // namespace

#endif
