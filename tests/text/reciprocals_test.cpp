// Division by the tabled powers of ten as products by reciprocals, against
// the exact quotient rounded to 64 bits by MPFR and against the division
// itself, on significands aimed at the cases the product leaves open:
// quotients that are whole (the dividend a multiple of the power's odd
// part) or lie a few units from a half, and the ends of the binade.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ext80_mpfr.h"
#include "text/decimal.h"

namespace {

using console::decimal::Binary;

std::string Shown(Binary b) {
  char text[48];
  std::snprintf(text, sizeof text, "%016llX * 2^%d", static_cast<unsigned long long>(b.significand),
                b.scale);
  return text;
}

// value / divisor rounded once to 64 bits, ties to even, by MPFR.
Binary ExactQuotient(Binary value, Binary divisor) {
  mpfr_t a, b, q;
  mpfr_inits2(64, a, b, q, nullptr);
  mpfr_set_uj_2exp(a, value.significand, value.scale, MPFR_RNDN);
  mpfr_set_uj_2exp(b, divisor.significand, divisor.scale, MPFR_RNDN);
  mpfr_div(q, a, b, MPFR_RNDN);
  mpz_t significand;
  mpz_init(significand);
  const long exponent = mpfr_get_z_2exp(significand, q);
  const Binary quotient{mpz_get_ui(significand), static_cast<int>(exponent)};
  mpz_clear(significand);
  mpfr_clears(a, b, q, nullptr);
  return quotient;
}

// The dividends for 10^k: random ones, multiples of the power's odd part
// (whole quotients), their neighbours, and the ends of the binade.
std::vector<std::uint64_t> Dividends(int k, std::mt19937_64& random) {
  const std::uint64_t power =
      console::decimal::kPowersOfTenBinary[static_cast<std::size_t>(k)].significand;
  const std::uint64_t odd = power >> std::countr_zero(power);
  std::vector<std::uint64_t> dividends = {std::uint64_t{1} << 63, ~std::uint64_t{0}, power,
                                          power - 1, power + 1};
  for (int i = 0; i < 2000; ++i) {
    dividends.push_back(random() | std::uint64_t{1} << 63);
    // A multiple of the odd part, moved up to bit 63, and a unit either side.
    const std::uint64_t multiple = (random() % ((~std::uint64_t{0}) / odd) + 1) * odd;
    const std::uint64_t normalised = multiple << std::countl_zero(multiple);
    for (const std::uint64_t d : {normalised, normalised - 1, normalised + 1}) {
      if ((d >> 63) != 0) dividends.push_back(d);
    }
  }
  return dividends;
}

TEST(DivideByTabledPowerOfTen, IsTheQuotientRoundedOnce) {
  std::mt19937_64 random(21);
  for (int k = 1; k < console::decimal::kTabledPowerCount; ++k) {
    SCOPED_TRACE(k);
    const Binary divisor = console::decimal::kPowersOfTenBinary[static_cast<std::size_t>(k)];
    for (const std::uint64_t significand : Dividends(k, random)) {
      const Binary value{significand, -40};
      const Binary fast = console::decimal::DivideByTabledPowerOfTen(value, k);
      ASSERT_EQ(Shown(fast), Shown(ExactQuotient(value, divisor))) << Shown(value);
      ASSERT_EQ(Shown(fast), Shown(console::decimal::Divide(value, divisor))) << Shown(value);
    }
  }
}

// The dividends A in [2^63, 2^64) whose quotient A × 2^shift / B has the
// fraction h / O of a unit in the last place, O the odd part of B = 2^t × O:
// A × 2^(shift - t) = h (mod O), so A = h × (2^(shift - t))^-1 (mod O),
// and then every O-th number.
std::vector<std::uint64_t> DividendsWithFraction(std::uint64_t power, int shift, std::uint64_t h) {
  const int t = std::countr_zero(power);
  mpz_class odd, inverse, start;
  mpz_set_ui(odd.get_mpz_t(), power >> t);
  mpz_class twoToThe;
  mpz_ui_pow_ui(twoToThe.get_mpz_t(), 2, static_cast<unsigned long>(shift - t));
  std::vector<std::uint64_t> dividends;
  if (mpz_invert(inverse.get_mpz_t(), twoToThe.get_mpz_t(), odd.get_mpz_t()) == 0) return dividends;
  start = (inverse * h) % odd;
  mpz_class a = start;
  const mpz_class low = mpz_class(1) << 63;
  const mpz_class high = mpz_class(1) << 64;
  if (a < low) a += ((low - a + odd - 1) / odd) * odd;
  for (int i = 0; i < 50 && a < high; ++i, a += odd) {
    dividends.push_back(std::stoull(a.get_str()));
  }
  return dividends;
}

// Quotients whose fraction lies next to a half or to a whole unit: where
// the power's odd part exceeds 2^62 (10^27 and the rounded powers above
// it) they come within the product's margin, and the division decides.
TEST(DivideByTabledPowerOfTen, QuotientsNextToAHalfOrAWholeUnitRoundToTheNearer) {
  for (int k = 1; k < console::decimal::kTabledPowerCount; ++k) {
    SCOPED_TRACE(k);
    const Binary divisor = console::decimal::kPowersOfTenBinary[static_cast<std::size_t>(k)];
    const std::uint64_t odd = divisor.significand >> std::countr_zero(divisor.significand);
    for (const int shift : {63, 64}) {  // the dividend A × 2^63 when A >= B, else A × 2^64
      for (const std::uint64_t h :
           {(odd - 1) / 2, (odd + 1) / 2, std::uint64_t{0}, std::uint64_t{1}, odd - 1}) {
        for (const std::uint64_t significand :
             DividendsWithFraction(divisor.significand, shift, h)) {
          if ((significand >= divisor.significand) != (shift == 63)) continue;
          const Binary value{significand, 0};
          ASSERT_EQ(Shown(console::decimal::DivideByTabledPowerOfTen(value, k)),
                    Shown(ExactQuotient(value, divisor)))
              << Shown(value) << ", fraction " << h << "/" << odd;
        }
      }
    }
  }
}

}  // namespace
