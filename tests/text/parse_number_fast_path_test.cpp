// ParseNumber's integer paths against the plain Ext80 sequence they
// reproduce, on tokens aimed at where the two could part: ties of the one
// rounding, the scales where the power of ten starts to round, the end of
// exact 64-bit digits, eight-digit chunks broken by every other byte, the
// ends of the range and malformed texts; and, up to 19 digits and a scale
// of 27, both against the correctly rounded decimal.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <console/parse_number.h>

#include "ext80/arithmetic.h"
#include "ext80_mpfr.h"
#include "oracle_cases.h"
#include "text/parse_number_by_ext80.h"

namespace {

using console::Ext80;
using console::Ext80Bits;

std::string Hex(Ext80Bits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.signAndExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

class ParseNumberFastPath : public testing::Test {
 protected:
  void SetUp() override { console::arithmetic::Start(); }

  // The same outcome, the same characters left, the same bits, and the fault
  // flags as they were.
  static void ExpectSameAsExt80Sequence(const std::string& token) {
    const console::ArithmeticFlags before = console::arithmetic::RaisedFaults();
    const console::ParsedNumber fast = console::ParseNumber(token);
    ASSERT_EQ(console::arithmetic::RaisedFaults(), before) << token;
    const console::ParsedNumber general = console::ParseNumberByExt80(token);
    ASSERT_EQ(fast.ok, general.ok) << token;
    ASSERT_EQ(fast.charactersLeft, general.charactersLeft) << token;
    if (fast.ok) {
      ASSERT_EQ(Hex(fast.value.Bits()), Hex(general.value.Bits())) << token;
    }
  }
};

std::string RandomDigits(std::mt19937_64& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// The digits with the point moved `fraction` places in from the right.
std::string WithPoint(const std::string& digits, int fraction) {
  if (fraction <= 0) return digits;
  if (fraction >= static_cast<int>(digits.size())) {
    return "0." + std::string(static_cast<std::size_t>(fraction) - digits.size(), '0') + digits;
  }
  return digits.substr(0, digits.size() - fraction) + "." + digits.substr(digits.size() - fraction);
}

TEST_F(ParseNumberFastPath, KnownTokensAndMalformedTexts) {
  const char* tokens[] = {
      "0",
      "-0",
      " 0",
      "+0",
      "0.",
      ".0",
      ".",
      "-.",
      "1.",
      ".5",
      "-.5",
      "2e-1",
      "1E$A",
      "1e-$1f",
      "1E",
      "1E+",
      "+",
      "-",
      "",
      "1E5000",
      "1E4998",
      "0E4998",
      "0E-4998",
      "1,5",
      "abc",
      "12abc",
      "1.2.3",
      "--1",
      "E5",
      "1e5x",
      "1E39",
      "1E-39",
      "7 ",
      "00000000000000000000000001",
      "18446744073709551615",
      "18446744073709551616",
      "1844674407370955161",
      "18446744073709551619",
      "1E4931",
      "1.18973149535723176502E4932",
      "1.2E4932",
      "1E4940",
      "3.3621E-4932",
      "1E-4931",
      "1E-4940",
      "1E-4951",
      "1E-4990",
      "9999999999999999999E-4998",
      "1E4096",
      "1E-4096",
      "1E4097",
      "1E-4097",
      "1E8192",
      "123456789012345678901234567890123456789012345678901234567890123",
  };
  for (const char* token : tokens) {
    ExpectSameAsExt80Sequence(token);
    if (HasFatalFailure()) return;
  }
}

// Every byte in every place of an eight-digit chunk, in the integer part and
// in the fraction: where the chunk stops being digits, the digit-by-digit
// reading takes over at the same character.
TEST_F(ParseNumberFastPath, EightDigitChunksBrokenByEveryByte) {
  for (int place = 0; place < 8; ++place) {
    for (int byte = 1; byte < 256; ++byte) {
      std::string chunk = "12345678";
      chunk[static_cast<std::size_t>(place)] = static_cast<char>(byte);
      for (const std::string& token :
           {chunk, chunk + "9", "7" + chunk + "12345678", "3." + chunk + "5", "1234." + chunk}) {
        ExpectSameAsExt80Sequence(token);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Lengths around the chunks and around the end of exact 64-bit digits, the
// point anywhere, at scales from the exact powers into the rounded ones and
// the products of factors.
TEST_F(ParseNumberFastPath, DigitCountsPointsAndScales) {
  std::mt19937_64 random(21);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !HasFatalFailure(); ++i) {
    const int count = 1 + static_cast<int>(random() % 30);
    std::string digits = RandomDigits(random, count);
    if (i % 5 == 0) digits = "18446744073709551" + RandomDigits(random, count % 6);
    const int fraction = static_cast<int>(random() % (count + 2));
    const int exponent = static_cast<int>(random() % 80) - 40;
    const char* sign = i % 3 == 0 ? "-" : "";
    ExpectSameAsExt80Sequence(sign + WithPoint(digits, fraction) + "E" + std::to_string(exponent));
    ExpectSameAsExt80Sequence(sign + WithPoint(digits, fraction));
  }
}

// Exponents across the whole range, the overflow and underflow ends included.
TEST_F(ParseNumberFastPath, ExponentsAcrossTheRange) {
  std::mt19937_64 random(22);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !HasFatalFailure(); ++i) {
    const std::string digits = RandomDigits(random, 1 + static_cast<int>(random() % 20));
    const int exponent = static_cast<int>(random() % 9997) - 4998;
    ExpectSameAsExt80Sequence(WithPoint(digits, 1) + "e" + std::to_string(exponent));
  }
  for (int exponent = 4900; exponent < 4999 && !HasFatalFailure(); ++exponent) {
    for (const char* lead : {"1", "9.99", "1.189", "3.36", "6.5"}) {
      ExpectSameAsExt80Sequence(std::string(lead) + "E" + std::to_string(exponent));
      ExpectSameAsExt80Sequence(std::string(lead) + "E-" + std::to_string(exponent));
    }
  }
}

// Exact ties of the one rounding: an odd N with N × 5^k between 2^64 and 2^65
// lies halfway between two Ext80 values once multiplied by 10^k.
std::vector<std::string> TieTokens(std::mt19937_64& random, int perScale) {
  std::vector<std::string> tokens;
  std::uint64_t five = 1;
  for (int k = 1; k <= 8; ++k) {
    five *= 5;
    const std::uint64_t low = (~std::uint64_t{0}) / five + 1;  // about 2^64 / 5^k
    const std::uint64_t span = low;                            // up to 2^65 / 5^k
    for (int i = 0; i < perScale; ++i) {
      const std::uint64_t n = (low + random() % span) | 1;
      const std::string digits = std::to_string(n);
      tokens.push_back(digits + "E" + std::to_string(k));
      // The same number with a point and a larger exponent.
      tokens.push_back(WithPoint(digits, 3) + "E" + std::to_string(k + 3));
    }
  }
  return tokens;
}

TEST_F(ParseNumberFastPath, ExactTiesOfTheOneRounding) {
  std::mt19937_64 random(23);
  for (const std::string& token : TieTokens(random, 200)) {
    ExpectSameAsExt80Sequence(token);
    if (HasFatalFailure()) return;
  }
}

// Up to 19 digits and a scale of at most 27 the Ext80 sequence, and so the
// integer path, is the correctly rounded value of the exact decimal.
TEST_F(ParseNumberFastPath, ShortDecimalsRoundCorrectly) {
  std::mt19937_64 random(24);
  std::vector<std::string> tokens = TieTokens(random, 20);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases; ++i) {
    const int count = 1 + static_cast<int>(random() % 19);
    const std::string digits = RandomDigits(random, count);
    const int scale = static_cast<int>(random() % 55) - 27;
    const int fraction = static_cast<int>(random() % (count + 1));
    tokens.push_back(WithPoint(digits, fraction) + "E" + std::to_string(scale + fraction));
  }
  for (const int scale : {-27, -26, 26, 27}) {
    tokens.push_back("9999999999999999999E" + std::to_string(scale));
    tokens.push_back("1E" + std::to_string(scale));
    tokens.push_back("18446744073709551615E" + std::to_string(scale));  // 20 digits, still exact
  }
  for (const std::string& token : tokens) {
    const console::ParsedNumber general = console::ParseNumberByExt80(token);
    const console::ParsedNumber fast = console::ParseNumber(token);
    ASSERT_TRUE(general.ok && fast.ok) << token;
    const Ext80Bits exact = model::Ext80FromText(token).Bits();
    ASSERT_EQ(Hex(general.value.Bits()), Hex(exact)) << token;
    ASSERT_EQ(Hex(fast.value.Bits()), Hex(exact)) << token;
  }
}

}  // namespace
