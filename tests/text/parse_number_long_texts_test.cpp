// Number reading on texts of 5,000 to 20,000 characters, as a library user
// may hand them over: against the reading as defined, worked out in MPFR
// bit for bit, against the plain Ext80 sequence, and, within the error its
// roundings can make, against the exact decimal.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <random>
#include <string>

#include <console/parse_number.h>

#include "ext80/arithmetic.h"
#include "ext80_mpfr.h"
#include "oracle_cases.h"
#include "parse_number_model.h"
#include "text/parse_number_by_ext80.h"

namespace {

using console::Ext80;
using console::Ext80Bits;

// A number's text by its parts, so that the model needs no parser.
struct NumberText {
  std::string sign{};
  std::string integer{};  // digits before the point
  bool point = false;
  std::string fraction{};  // digits after it
  std::string exponent{};  // "" or as written, "E+4000"
  int exponentValue = 0;
  std::string tail{};  // what follows the number

  std::string Text() const {
    return sign + integer + (point ? "." : "") + fraction + exponent + tail;
  }
  std::string Digits() const { return integer + fraction; }
  long Scale() const { return exponentValue - static_cast<long>(fraction.size()); }
};

std::string Repeated(char c, std::size_t count) {
  return std::string(count, c);
}

std::string RandomDigits(std::mt19937_64& random, std::size_t count, bool leadingNonZero) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) {
    const bool first = i == 0 && leadingNonZero;
    digits += static_cast<char>(first ? '1' + random() % 9 : '0' + random() % 10);
  }
  return digits;
}

std::string Hex(Ext80Bits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.signAndExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

// Where the exact decimal's own answer is sure: whether the digits' value
// or the number lies past the largest Ext80 by more than the roundings on
// the way could move it, and the distance the value may lie from it.
class ExactDecimal {
 public:
  explicit ExactDecimal(const NumberText& number)
      : precision_(static_cast<mpfr_prec_t>(4 * number.Digits().size() + 256)),
        gathered_(precision_),
        exact_(precision_),
        largest_(64) {
    const std::string digits = number.Digits().empty() ? "0" : number.Digits();
    mpfr_set_str(gathered_.get(), digits.c_str(), 10, MPFR_RNDN);
    const std::string decimal = digits + "e" + std::to_string(number.Scale());
    mpfr_set_str(exact_.get(), decimal.c_str(), 10, MPFR_RNDN);
    if (number.sign == "-") mpfr_neg(exact_.get(), exact_.get(), MPFR_RNDN);
    model::SetMpfr(largest_.get(), model::kLargestExt80);
    // Each product, sum, power and quotient is off by at most 2^-64 of its
    // result, and no step amplifies an earlier error: all terms are positive.
    const double roundings = 2.0 * static_cast<double>(digits.size()) + 40;
    relativeError_ = roundings * 0x1p-64;
  }

  // +1 surely past the largest, -1 surely within it, 0 too close to say.
  int DigitsPastLargest() { return PastLargest(gathered_.get(), relativeError_); }
  int NumberPastLargest() { return PastLargest(exact_.get(), relativeError_); }

  // |value - exact| within the relative error, and a few of the smallest
  // subnormal's units for the steps that end among the subnormals.
  bool Near(Ext80 value) {
    model::MpfrNumber v(precision_), allowed(precision_);
    model::SetMpfr(v.get(), value);
    mpfr_sub(v.get(), v.get(), exact_.get(), MPFR_RNDN);
    mpfr_abs(v.get(), v.get(), MPFR_RNDN);
    mpfr_abs(allowed.get(), exact_.get(), MPFR_RNDN);
    mpfr_mul_d(allowed.get(), allowed.get(), relativeError_, MPFR_RNDU);
    model::MpfrNumber subnormalUnits(64);
    mpfr_set_ui_2exp(subnormalUnits.get(), 4, -16445, MPFR_RNDN);
    mpfr_add(allowed.get(), allowed.get(), subnormalUnits.get(), MPFR_RNDU);
    return mpfr_cmp(v.get(), allowed.get()) <= 0;
  }

 private:
  int PastLargest(mpfr_t x, double relativeError) {
    model::MpfrNumber ratio(precision_);
    mpfr_abs(ratio.get(), x, MPFR_RNDN);
    mpfr_div(ratio.get(), ratio.get(), largest_.get(), MPFR_RNDN);
    if (mpfr_cmp_d(ratio.get(), 1 + 2 * relativeError) > 0) return 1;
    if (mpfr_cmp_d(ratio.get(), 1 - 2 * relativeError) < 0) return -1;
    return 0;
  }

  mpfr_prec_t precision_;
  model::MpfrNumber gathered_, exact_, largest_;
  double relativeError_;
};

class ParseNumberLongTexts : public testing::Test {
 protected:
  void SetUp() override { console::arithmetic::Start(); }

  // ParseNumber and the plain Ext80 sequence give what the definition
  // gives, bit for bit, leave the fault flags alone, and come within the
  // roundings' error of the exact decimal. Returns the defined outcome.
  static model::DefinedNumber ExpectAsDefined(const NumberText& number) {
    const std::string text = number.Text();
    const model::DefinedNumber defined =
        model::NumberByDefinition(number.sign == "-", number.Digits(), number.Scale());
    for (const auto read : {&console::ParseNumber, &console::ParseNumberByExt80}) {
      const console::ArithmeticFlags before = console::arithmetic::RaisedFaults();
      const console::ParsedNumber parsed = read(text);
      EXPECT_EQ(console::arithmetic::RaisedFaults(), before);
      EXPECT_EQ(parsed.ok, defined.ok);
      EXPECT_EQ(parsed.charactersLeft, defined.ok ? number.tail.size() : text.size());
      EXPECT_EQ(Hex(parsed.value.Bits()), Hex(defined.value.Bits()));
    }
    ExactDecimal exact(number);
    const int digitsPast = exact.DigitsPastLargest();
    const int numberPast = exact.NumberPastLargest();
    if (digitsPast > 0 || numberPast > 0) {
      EXPECT_FALSE(defined.ok);
    }
    if (digitsPast < 0 && numberPast < 0) {
      EXPECT_TRUE(defined.ok);
      EXPECT_TRUE(exact.Near(defined.value)) << testing::PrintToString(defined.value);
    }
    return defined;
  }
};

// What a known shape must come to; near the largest Ext80 the roundings of
// thousands of products decide, and the definition alone says.
enum class Outcome { kRefused, kAccepted, kAsDefined };

struct KnownCase {
  const char* what;
  NumberText number;
  Outcome outcome;
};

TEST_F(ParseNumberLongTexts, KnownShapes) {
  using enum Outcome;
  std::mt19937_64 random(25);
  const std::string manyDigits = RandomDigits(random, 4900, true);
  const KnownCase cases[] = {
      {"4,933 nines overflow as they are gathered", {.integer = Repeated('9', 4933)}, kRefused},
      {"1 and 9,000 zeros", {.integer = "1" + Repeated('0', 9000)}, kRefused},
      {"1 and 4,932 zeros is 10^4932", {.integer = "1" + Repeated('0', 4932)}, kAccepted},
      {"1 and 4,933 zeros, a point among them",
       {.integer = "1" + Repeated('0', 4923), .point = true, .fraction = Repeated('0', 10)},
       kRefused},
      {"5,000 digits after the point overflow before E+4000",
       {.integer = "0",
        .point = true,
        .fraction = RandomDigits(random, 5000, true),
        .exponent = "E+4000",
        .exponentValue = 4000},
       kRefused},
      {"the largest's leading digits and zeros",
       {.integer = "118973149535723176502" + Repeated('0', 4911)},
       kAsDefined},
      {"just past the largest",
       {.integer = "118973149535723176506" + Repeated('0', 4911)},
       kAsDefined},
      {"9,000 zeros after the point, then 1 and E4500: 10^-4501",
       {.sign = "-",
        .point = true,
        .fraction = Repeated('0', 9000) + "1",
        .exponent = "E4500",
        .exponentValue = 4500},
       kAccepted},
      {"scale -8,900: 4,900 digits after 8,000 zeros, E+4000",
       {.integer = "0",
        .point = true,
        .fraction = Repeated('0', 8000) + manyDigits,
        .exponent = "E+4000",
        .exponentValue = 4000},
       kAccepted},
      {"scale -8,500 without an exponent",
       {.point = true, .fraction = Repeated('0', 3600) + manyDigits},
       kAccepted},
      {"scale -9,840: a subnormal",
       {.sign = " ", .integer = "0", .point = true, .fraction = Repeated('0', 4940) + manyDigits},
       kAccepted},
      {"scale -14,842: zero",
       {.integer = "0",
        .point = true,
        .fraction = Repeated('0', 9940) + manyDigits,
        .exponent = "e-2",
        .exponentValue = -2},
       kAccepted},
      {"scale -20,903 and a hexadecimal exponent",
       {.sign = "+",
        .point = true,
        .fraction = Repeated('0', 15000) + manyDigits + "0000",
        .exponent = "E-$3E7",
        .exponentValue = -999,
        .tail = "x,5"},
       kAccepted},
      {"20,000 zeros",
       {.sign = "-",
        .integer = Repeated('0', 10000),
        .point = true,
        .fraction = Repeated('0', 10000),
        .exponent = "E4998",
        .exponentValue = 4998},
       kAccepted},
      {"digits, then a stray character",
       {.integer = manyDigits, .tail = "?" + manyDigits},
       kAccepted},
  };
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.what);
    const model::DefinedNumber defined = ExpectAsDefined(c.number);
    if (c.outcome != kAsDefined) {
      EXPECT_EQ(defined.ok, c.outcome == kAccepted);
    }
    if (HasFailure()) return;
  }
}

// Digits that overflow on their way, then a syntax that fails: refused, and
// the overflow the plain sequence met is dropped again, as in the scaling.
TEST_F(ParseNumberLongTexts, RefusedTextsLeaveTheFlagsAsTheyWere) {
  const std::string overflowing = Repeated('9', 6000);
  for (const std::string& text : {overflowing + "E+E", overflowing + "E5000", overflowing + ".5e",
                                  "1" + Repeated('0', 9000)}) {
    for (const auto read : {&console::ParseNumber, &console::ParseNumberByExt80}) {
      const console::ArithmeticFlags before = console::arithmetic::RaisedFaults();
      const console::ParsedNumber parsed = read(text);
      EXPECT_FALSE(parsed.ok) << text.substr(5995);
      EXPECT_EQ(parsed.charactersLeft, text.size()) << text.substr(5995);
      EXPECT_EQ(console::arithmetic::RaisedFaults(), before) << text.substr(5995);
    }
  }
}

// Values the sequence gives exactly: the leading zeros after the point add
// nothing, and an exponent that undoes them leaves the integer itself.
TEST_F(ParseNumberLongTexts, ZerosUndoneByTheExponentLeaveTheIntegerExactly) {
  for (const int zeros : {3000, 4000, 4995}) {
    for (const std::string& integer : {std::string("1"), std::string("125")}) {
      const int exponent = zeros + static_cast<int>(integer.size());
      const std::string text = "0." + Repeated('0', static_cast<std::size_t>(zeros)) + integer +
                               "E" + std::to_string(exponent);
      const console::ParsedNumber parsed = console::ParseNumber(text);
      ASSERT_TRUE(parsed.ok) << zeros;
      EXPECT_EQ(parsed.value, std::stoi(integer)) << zeros;
    }
  }
}

// Random texts of 5,000 to 20,000 characters: leading zeros, up to 4,960
// significant digits (some overflow as they are gathered), trailing zeros,
// the point anywhere and an exponent aimed over the whole range and past it.
NumberText RandomLongNumber(std::mt19937_64& random) {
  static const char* const kSigns[] = {"", "-", "+", " "};
  static const char* const kTails[] = {"", "", "", "x", ",5", " 7", "e"};
  const std::size_t total = 5000 + random() % 15001;
  const std::size_t significant = random() % 4961;
  const std::size_t trailing = random() % (total - significant + 1) / (1 + random() % 8);
  const std::size_t leading = total - significant - trailing;
  const std::string digits =
      Repeated('0', leading) + RandomDigits(random, significant, true) + Repeated('0', trailing);
  // The fraction's length that, with an exponent in range, puts the value
  // near 10^target; elsewhere when no exponent can.
  const long target = static_cast<long>(random() % 9950) - 4970;
  const long magnitude = static_cast<long>(significant + trailing) - 1;
  long fraction = magnitude - target + static_cast<long>(random() % 9997) - 4998;
  if (fraction < 0 || fraction > static_cast<long>(total)) fraction = random() % (total + 1);
  NumberText number;
  number.sign = kSigns[random() % 4];
  number.point = fraction > 0 || random() % 2 == 0;
  number.integer = digits.substr(0, total - static_cast<std::size_t>(fraction));
  number.fraction = digits.substr(total - static_cast<std::size_t>(fraction));
  if (number.integer.empty() && !number.point) number.integer = "0";
  long exponent = target - magnitude + fraction;
  if (exponent > 4998 || exponent < -4998) exponent = exponent > 0 ? 4998 : -4998;
  if (random() % 8 != 0) {
    number.exponentValue = static_cast<int>(exponent);
    number.exponent = (random() % 2 ? "E" : "e") + std::string(exponent < 0 ? "-" : "+") +
                      std::to_string(exponent < 0 ? -exponent : exponent);
  }
  number.tail = kTails[random() % 7];
  if (number.exponent.empty() && number.tail == "e") number.tail = "";  // an exponent's start
  return number;
}

TEST_F(ParseNumberLongTexts, RandomTextsAsDefined) {
  std::mt19937_64 random(2025);
  const long cases = oracle::Cases(300);
  long accepted = 0, refused = 0, nonZero = 0;
  for (long i = 0; i < cases; ++i) {
    const NumberText number = RandomLongNumber(random);
    SCOPED_TRACE(number.Text().substr(0, 40) + "… (" + std::to_string(number.Text().size()) +
                 " characters, " + std::to_string(number.Digits().size()) + " digits, scale " +
                 std::to_string(number.Scale()) + ")");
    const model::DefinedNumber defined = ExpectAsDefined(number);
    if (HasFailure()) return;
    (defined.ok ? accepted : refused) += 1;
    if (defined.ok && defined.value != 0) ++nonZero;
  }
  RecordProperty("accepted", std::to_string(accepted));
  RecordProperty("refused", std::to_string(refused));
  RecordProperty("nonZero", std::to_string(nonZero));
  EXPECT_GT(nonZero, cases / 3);
  EXPECT_GT(refused, cases / 20);
}

}  // namespace
