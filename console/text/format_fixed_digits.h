// Private to FormatFixed and to the plain Ext80 sequence kept for the tests:
// the 18 leading digits of a magnitude, and the texts made from them.
#pragma once

#include <cstdint>

#include <console/format_fixed.h>

#include "ext80/encoding.h"

namespace console::fixed_text {

inline constexpr int kMaxDecimals = 18;
inline constexpr int kSignificantDigits = 18;
inline constexpr int kScientificFromExponent = 36;  // 10^36 and above
inline constexpr std::uint64_t kTenToThe17 = 100000000000000000ull;
inline constexpr std::uint64_t kTenToThe18 = 1000000000000000000ull;

// The 18 leading digits as one integer below 10^18, and E after any carry.
struct LeadingInteger {
  std::uint64_t digits;
  int exponent;       // E, raised by a carry out of the leading digit
  int exactExponent;  // 10^E <= magnitude < 10^(E+1), before any carry
};

// The scaled value lies in [10^17, 10^18] but for an error of a few units of
// its last place where the power of ten was rounded; the clamp keeps the
// digits whole all the same.
inline std::uint64_t ClampedToEighteenDigits(std::int64_t scaled) {
  const auto lowest = static_cast<std::int64_t>(kTenToThe17);
  const auto highest = static_cast<std::int64_t>(kTenToThe18);
  return static_cast<std::uint64_t>(scaled < lowest ? lowest
                                                    : (scaled > highest ? highest : scaled));
}

inline LeadingInteger WithCarry(std::uint64_t integer, int exactExponent) {
  if (integer >= kTenToThe18) return LeadingInteger{integer / 10, exactExponent + 1, exactExponent};
  return LeadingInteger{integer, exactExponent, exactExponent};
}

// The text from the 18 leading digits (none for zero), by the digit string:
// every count of decimals, the scientific form included.
void TextFromLeadingDigits(bool negative, const LeadingInteger& leading, bool zero,
                           std::int16_t decimals, FixedText& text);

// No program computes these; they still get a text rather than digits of garbage.
void NotFiniteForm(Ext80Class kind, bool negative, FixedText& out);

}  // namespace console::fixed_text
