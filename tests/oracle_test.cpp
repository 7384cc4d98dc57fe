// Number reading and piecewise's formulas against exact arithmetic in MPFR
// and GMP, on random inputs drawn from the whole syntax and value range.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>
#include <regex>
#include <string>

#include "oracle_cases.h"
#include "parse_number.h"
#include "piecewise.h"
#include "real48.h"
#include "real48_model.h"

namespace {

using console::Ext80;

// Results this close to a Real48 rounding midpoint are not compared. A 40-bit unit spans 2^24
// units of the 64-bit Ext80 significand, and 2^24 / 2^14 leaves 2^10 of them.
constexpr double kMidpointMargin = 1.0 / (1 << 14);  // of a 40-bit unit: 2^10 Ext80 units

// The test is strict and works on both sides of one half: with a margin of 1/16384, fractions
// between about 0.499939 and 0.500061 count as too close to call.
bool NearMidpoint(const model::Stored& stored, double margin) {
  return std::fabs(stored.fractionOfUnit - 0.5) < margin;
}

// Random tokens over the whole syntax, with invalid ones mixed in.
class TokenGenerator {
 public:
  explicit TokenGenerator(std::uint64_t seed) : random_(seed) {}

  std::string Next() {
    std::string token;
    switch (random_() % 6) {
      case 0:
        token += '+';
        break;
      case 1:
        token += '-';
        break;
      case 2:
        token += ' ';
        break;
      default:
        break;
    }
    // One draw in five gives no integer digits; the rest give 1 to 22, enough to go past what 64
    // bits can hold.
    const int integerDigits = random_() % 5 == 0 ? 0 : 1 + static_cast<int>(random_() % 22);
    token += Digits(integerDigits);
    if (random_() % 2 == 0) {
      token += '.';
      token += Digits(static_cast<int>(random_() % 22));
    }
    if (random_() % 2 == 0) token += Exponent();
    if (random_() % 5 == 0) Mutate(token);
    if (token.size() > 64) token.resize(64);  // a read never passes on more
    return token;
  }

 private:
  std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random_() % 10);
    return digits;
  }

  std::string Exponent() {
    std::string exponent(1, random_() % 2 ? 'E' : 'e');
    const int sign = static_cast<int>(random_() % 3);
    if (sign == 1) exponent += '+';
    if (sign == 2) exponent += '-';
    // Each later draw replaces the earlier one: usually 0 to 89, sometimes up to 5199 to straddle
    // the limit of 4999 in ModelValue, and rarely up to eleven digits, beyond 32 bits.
    long value = static_cast<long>(random_() % 90);
    if (random_() % 10 == 0) value = static_cast<long>(random_() % 5200);
    if (random_() % 50 == 0) value = static_cast<long>(random_() % 100000000000ull);
    char text[32];
    if (random_() % 5 == 0) {
      std::snprintf(text, sizeof text, random_() % 2 ? "$%lX" : "$%lx", value);
    } else {
      std::snprintf(text, sizeof text, "%ld", value);
    }
    if (random_() % 20 == 0) text[0] = '\0';  // an exponent without digits
    return exponent + text;
  }

  void Mutate(std::string& token) {
    static const char kStrays[] = "+-.,eE$xaZ09 /";
    // The place may equal the length, so an insertion can also append. The erase has to exclude
    // that place, and the resize then leaves the token whole.
    const std::size_t at = token.empty() ? 0 : random_() % (token.size() + 1);
    switch (random_() % 3) {
      case 0:
        token.insert(at, 1, kStrays[random_() % (sizeof kStrays - 1)]);
        break;
      case 1:
        if (at < token.size()) token.erase(at, 1);
        break;
      default:
        token.resize(at);
        break;
    }
  }

  std::mt19937_64 random_;
};

// The accepted syntax, written independently of the parser as one pattern.
const std::regex kNumberSyntax(
    R"(^[+\- ]?([0-9]*)(?:\.([0-9]*))?(?:[Ee]([+-]?)(?:([0-9]+)|\$([0-9A-Fa-f]+)))?$)");

struct DecimalModel {
  bool valid = false;
  mpfr_t value;  // the exact value, to far more than 64 bits
};

// Whether the token is a number, and its value: digits × 10^(X − F).
bool ModelValue(const std::string& token, mpfr_t value) {
  std::smatch parts;
  if (!std::regex_match(token, parts, kNumberSyntax)) return false;
  const std::string integerDigits = parts[1];
  const std::string fractionDigits = parts[2];
  const bool hasPoint = token.find('.') != std::string::npos;
  // The pattern lets both digit runs be empty. This rejects a bare sign or a lone exponent such as
  // "E5", while "." stays valid and reads as zero.
  if (integerDigits.empty() && !hasPoint) return false;
  // A GMP integer holds an exponent of any length, so the range check cannot itself overflow.
  mpz_t exponent;
  mpz_init_set_ui(exponent, 0);
  if (parts[4].matched) mpz_set_str(exponent, parts[4].str().c_str(), 10);
  if (parts[5].matched) mpz_set_str(exponent, parts[5].str().c_str(), 16);
  // Exponents up to 4998 pass with either sign; a larger one makes the token invalid even when its
  // digits are all zero.
  const bool inRange = mpz_cmp_ui(exponent, 4999) < 0;
  const long x = inRange ? mpz_get_si(exponent) : 0;
  mpz_clear(exponent);
  if (!inRange) return false;
  // For "1.25E3" the digits are 125, X is 3 and F is 2, so the scale is 1 and the value 125e1 =
  // 1250.
  const long scale = (parts[3] == "-" ? -x : x) - static_cast<long>(fractionDigits.size());
  std::string digits = integerDigits + fractionDigits;
  if (digits.empty()) digits = "0";
  const std::string decimal = digits + "e" + std::to_string(scale);
  mpfr_set_str(value, decimal.c_str(), 10, MPFR_RNDN);
  if (token[0] == '-') mpfr_neg(value, value, MPFR_RNDN);
  return true;
}

TEST(ParseNumberOracle, RandomTokensAgainstExactDecimals) {
  TokenGenerator tokens(42);
  mpfr_t exact, largest;
  mpfr_inits2(1024, exact, largest, nullptr);
  mpfr_set_ld(largest, std::numeric_limits<Ext80>::max(), MPFR_RNDN);
  const long cases = oracle::Cases(300000);
  long valid = 0, invalid = 0, skipped = 0;
  for (long i = 0; i < cases; ++i) {
    const std::string token = tokens.Next();
    if (token.empty()) continue;
    const console::ParsedNumber parsed = console::ParseNumber(token);
    // A number followed by leftover characters counts as rejected, because the pattern in
    // ModelValue also has to match the whole token.
    const bool accepted = parsed.ok && parsed.charactersLeft == 0;
    bool expected = ModelValue(token, exact);
    if (expected) {
      // Past the largest Ext80 the conversion overflows and must fail.
      mpfr_t magnitude;
      mpfr_init2(magnitude, 1024);
      mpfr_abs(magnitude, exact, MPFR_RNDN);
      mpfr_div(magnitude, magnitude, largest, MPFR_RNDN);
      // A value far below the range gives a ratio of 0 here, so underflow is still expected to be
      // accepted; only overflow turns a well-formed token into a failure.
      const double ratio = mpfr_get_d(magnitude, MPFR_RNDN);
      mpfr_clear(magnitude);
      // Neighbouring Ext80 values at the top of the range differ by about 5e-20 of their size,
      // finer than a double can show, so tokens this close to the limit are left undecided.
      if (std::fabs(ratio - 1) < 1e-15) {
        ++skipped;
        continue;
      }
      expected = ratio < 1;
    }
    ASSERT_EQ(accepted, expected) << "token \"" << token << "\"";
    if (!accepted) {
      ++invalid;
      continue;
    }
    ++valid;
    const model::Stored stored = model::StoreReal48(exact);
    // A token skipped here has already been counted as valid, so the two counters overlap.
    if (NearMidpoint(stored, kMidpointMargin)) {
      ++skipped;
      continue;
    }
    const console::Real48Rounding actual = console::RoundToReal48(parsed.value);
    ASSERT_EQ(actual.overflow, stored.overflow) << "token \"" << token << "\"";
    if (!stored.overflow) {
      ASSERT_EQ(model::BytesOf(actual.value), stored.bytes) << "token \"" << token << "\"";
    }
  }
  mpfr_clears(exact, largest, nullptr);
  RecordProperty("valid", std::to_string(valid));
  RecordProperty("invalid", std::to_string(invalid));
  RecordProperty("skipped", std::to_string(skipped));
  // These bounds keep the test from passing on a one-sided mix: at 300000 cases it needs over
  // 75000 valid and 30000 invalid tokens, and fewer than 3000 skipped.
  EXPECT_GT(valid, cases / 4);
  EXPECT_GT(invalid, cases / 10);
  EXPECT_LT(skipped, cases / 100);
}

// f of piecewise, exactly, from the stored x.
void ExactF(Ext80 x, mpfr_t f) {
  mpfr_t v, p, r;
  // With 512 bits the sums and squares of a 40-bit x in the drawn range are exact, so only the
  // division and the final function round.
  mpfr_inits2(512, v, p, r, nullptr);
  mpfr_set_ld(v, x, MPFR_RNDN);
  // The branch is chosen on the stored x, and x = 1 is kept out of this one, where it would divide
  // by zero. At x = 0 the result is atan(1 / -1), about -0.7854.
  if (mpfr_cmp_ui(v, 1) < 0) {
    mpfr_sub_ui(p, v, 1, MPFR_RNDN);
    mpfr_ui_div(p, 1, p, MPFR_RNDN);
    mpfr_atan(f, p, MPFR_RNDN);
  } else if (mpfr_cmp_ui(v, 1) == 0) {
    mpfr_set_ui(p, 12, MPFR_RNDN);  // 8·1² + 1 + 3
    mpfr_log(f, p, MPFR_RNDN);
  } else {
    // At x = 4 this gives (4 - 3)² / (16 + 10), about 0.03846, whose cosine is about 0.99926.
    mpfr_sub_ui(p, v, 3, MPFR_RNDN);
    mpfr_sqr(p, p, MPFR_RNDN);
    mpfr_sqr(r, v, MPFR_RNDN);
    mpfr_add_ui(r, r, 10, MPFR_RNDN);
    mpfr_div(p, p, r, MPFR_RNDN);
    mpfr_cos(f, p, MPFR_RNDN);
    mpfr_abs(f, f, MPFR_RNDN);
  }
  mpfr_clears(v, p, r, nullptr);
}

console::Real48 RandomStoredX(std::mt19937_64& random) {
  Ext80 x;
  switch (random() % 5) {
    case 0:  // next to 1, on both sides
      // Steps of 2^-39 are the spacing of 40-bit values just above 1, so up to 1000 neighbours on
      // that side are reached, and 1 itself now and then.
      x = 1 + std::ldexp(static_cast<Ext80>(static_cast<int>(random() % 2001) - 1000), -39);
      break;
    case 1:  // the range a user types
      // The 40-bit integer scaled by 2^-36 covers 0 up to 16, and the shift by 8 makes that -8 up
      // to but not including 8.
      x = std::ldexp(static_cast<Ext80>(random() % (1ull << 40)), -36) - 8;
      break;
    case 2:  // anywhere in the format's range
      // Setting bit 39 keeps the significand at full 40-bit length, so the magnitude runs from
      // 2^-127 to just under 2^123.
      x = std::ldexp(static_cast<Ext80>(random() % (1ull << 40) | (1ull << 39)),
                     static_cast<int>(random() % 250) - 127 - 39);
      if (random() % 2) x = -x;
      break;
    case 3:  // near the turning points of the cosine case
      x = 3 + std::ldexp(static_cast<Ext80>(static_cast<int>(random() % 2001) - 1000), -20);
      break;
    default:
      x = static_cast<Ext80>(static_cast<int>(random() % 200001) - 100000) / 1000;
  }
  return console::RoundToReal48(x).value;
}

TEST(PiecewiseOracle, FormulasOnRandomXAgainstMpfr) {
  std::mt19937_64 random(7);
  console::StartArithmetic();
  mpfr_t exact;
  mpfr_init2(exact, 512);
  const long cases = oracle::Cases(200000);
  long skipped = 0;
  for (long i = 0; i < cases; ++i) {
    piecewise::x = RandomStoredX(random);
    // The random draws hit exactly 1 only rarely, so the first case forces it and the logarithm
    // branch is tested in every run.
    if (i == 0) piecewise::x = console::kReal48One;
    piecewise::EvaluateF();
    // The model starts from the x that was stored, not the one drawn, so rounding x to Real48 adds
    // no difference between the two sides.
    const Ext80 x = console::LoadReal48(piecewise::x);
    ExactF(x, exact);
    const model::Stored stored = model::StoreReal48(exact);
    // The functions are good to a few units of Ext80; a Real48 midpoint
    // closer than that may go either way.
    if (NearMidpoint(stored, kMidpointMargin)) {
      ++skipped;
      continue;
    }
    ASSERT_EQ(model::BytesOf(piecewise::f), stored.bytes)
        << "x = " << std::hexfloat << static_cast<double>(x);
  }
  mpfr_clear(exact);
  RecordProperty("skipped", std::to_string(skipped));
  EXPECT_LT(skipped, cases / 100);
}

}  // namespace
