// Number reading against exact decimals in MPFR and GMP, on random tokens
// drawn from the whole syntax and value range, invalid ones mixed in.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <regex>
#include <string>

#include <console/parse_number.h>
#include <console/real48.h>

#include "ext80_mpfr.h"
#include "oracle_cases.h"
#include "real48_model.h"

namespace {

using console::Ext80;

// Decimal conversion is good to a few units of Ext80: 2^10 of them is 1/2^14
// of a 40-bit unit, and a Real48 midpoint closer than that may go either way.
constexpr double kMidpointMargin = 1.0 / (1 << 14);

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
    // One token in five starts without integer digits, which stays a number only if a point
    // follows: ".5" and "." are valid, "E5" is not.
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
    // Later draws replace earlier ones. Most exponents stay below 90, which spans Real48's range
    // and passes both its ends; some go up to 5199, across the limit at 4999; a few have up to 11
    // digits, which needs a long of 64 bits.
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

  // Makes one edit: a stray character put in, one taken out, or the rest cut off. The token may
  // still be a number afterwards, so ModelValue has to judge it afresh, or it may be empty.
  void Mutate(std::string& token) {
    static const char kStrays[] = "+-.,eE$xaZ09 /";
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

// Whether the token is a number, and its value: digits × 10^(X − F).
bool ModelValue(const std::string& token, mpfr_t value) {
  std::smatch parts;
  if (!std::regex_match(token, parts, kNumberSyntax)) return false;
  const std::string integerDigits = parts[1];
  const std::string fractionDigits = parts[2];
  // An absent fraction and an empty one both come out as "", so the point itself is looked for:
  // "." is zero, while "E5" fits the pattern and is refused here.
  const bool hasPoint = token.find('.') != std::string::npos;
  if (integerDigits.empty() && !hasPoint) return false;
  // The exponent may have more digits than a long can hold, so the limit is tested in GMP before
  // the conversion. It applies to the magnitude: E-4999 is refused just as E4999 is.
  mpz_t exponent;
  mpz_init_set_ui(exponent, 0);
  if (parts[4].matched) mpz_set_str(exponent, parts[4].str().c_str(), 10);
  if (parts[5].matched) mpz_set_str(exponent, parts[5].str().c_str(), 16);
  const bool inRange = mpz_cmp_ui(exponent, 4999) < 0;
  const long x = inRange ? mpz_get_si(exponent) : 0;
  mpz_clear(exponent);
  if (!inRange) return false;
  // For "12.5e-3" x is 3 and the fraction has one digit, so the scale is -4 and the value 125e-4,
  // or 0.0125.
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
  model::SetMpfr(largest, model::kLargestExt80);
  const long cases = oracle::Cases(300000);
  long valid = 0, invalid = 0, skipped = 0;
  for (long i = 0; i < cases; ++i) {
    const std::string token = tokens.Next();
    if (token.empty()) continue;
    const console::ParsedNumber parsed = console::ParseNumber(token);
    // ParseNumber also accepts a number with other text behind it, but the model's pattern covers
    // the whole token, so a remainder counts as a refusal here.
    const bool accepted = parsed.ok && parsed.charactersLeft == 0;
    bool expected = ModelValue(token, exact);
    if (expected) {
      // Past the largest Ext80 the conversion overflows and must fail.
      mpfr_t magnitude;
      mpfr_init2(magnitude, 1024);
      mpfr_abs(magnitude, exact, MPFR_RNDN);
      mpfr_div(magnitude, magnitude, largest, MPFR_RNDN);
      const double ratio = mpfr_get_d(magnitude, MPFR_RNDN);
      mpfr_clear(magnitude);
      // This close to the largest Ext80 the parser's roundings may fall on either side, so neither
      // answer is held against it. A ratio too small for a double becomes 0 and still counts as
      // within range.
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
    // The model rounds the exact decimal once, the parser's value is rounded to Ext80 and then to
    // Real48; near a midpoint the two ways may differ by a unit.
    if (model::NearMidpoint(stored, kMidpointMargin)) {
      ++skipped;
      continue;
    }
    const console::Real48Rounding actual = console::RoundToReal48(parsed.value);
    ASSERT_EQ(actual.overflow, stored.overflow) << "token \"" << token << "\"";
    if (!stored.overflow) {
      ASSERT_EQ(actual.value.bytes, stored.bytes) << "token \"" << token << "\"";
    }
  }
  mpfr_clears(exact, largest, nullptr);
  RecordProperty("valid", std::to_string(valid));
  RecordProperty("invalid", std::to_string(invalid));
  RecordProperty("skipped", std::to_string(skipped));
  // These bounds keep the test from passing on a poor mix of tokens. For 300000 cases they ask for
  // more than 75000 valid and 30000 invalid ones and fewer than 3000 skipped. Empty tokens use up
  // a case but enter no count.
  EXPECT_GT(valid, cases / 4);
  EXPECT_GT(invalid, cases / 10);
  EXPECT_LT(skipped, cases / 100);
}

}  // namespace
