// The read statement's integer text, on a table of texts and the values
// their digits denote.
#include "text/parse_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> value;
};

TEST(ParseInteger, Table) {
  const IntegerCase cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"0", 0},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"2147483650", std::nullopt},  // past the bound by its last digit alone
      {"4294967296", std::nullopt},  // 2^32: would wrap to 0 in 32 bits
      {"4294967338", std::nullopt},  // 2^32 + 42: would wrap to 42
      {"21474836470", std::nullopt},
      {"4.5", std::nullopt},
      {"4.", std::nullopt},
      {".5", std::nullopt},
      {"1e3", std::nullopt},
      {"1E3", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"$FF", std::nullopt},
      {"0x10", std::nullopt},
      {std::string(20, '9'), std::nullopt},
      {"12345678901234567890", std::nullopt},
      {"00000000000000000042", 42},
      {"-0000000000000000002147483648", -2147483647 - 1},
      {"+00000000000000000002147483647", 2147483647},
      {std::string(125, '0') + "1", 1},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"1-", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {std::string("1\0", 2), std::nullopt},
      {"\xd9\xa3", std::nullopt},  // a digit of another script
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(console::ParseInteger(c.text), c.value);
  }
}

// Every value within a thousand of either bound, in range or not, against
// the digits the standard library writes for it.
TEST(ParseInteger, ValuesAroundTheBoundsComeBackFromTheirDigits) {
  constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kGreatest = std::numeric_limits<std::int32_t>::max();
  for (const std::int64_t bound : {kLeast, kGreatest}) {
    for (std::int64_t v = bound - 1000; v <= bound + 1000; ++v) {
      const std::optional<std::int32_t> expected = v >= kLeast && v <= kGreatest
                                                       ? std::optional(static_cast<std::int32_t>(v))
                                                       : std::nullopt;
      ASSERT_EQ(console::ParseInteger(std::to_string(v)), expected) << v;
    }
  }
}

}  // namespace
