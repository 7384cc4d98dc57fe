// The fixed-point text of a real: a pure conversion into the caller's storage.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <console/ext80.h>

namespace console {

// The longest text: a sign and the 4933 integer digits of the largest Ext80,
// which a negative count of decimals writes out in full.
inline constexpr std::size_t kFixedTextCapacity = 1 + 4933;

struct FixedText {
  std::array<char, kFixedTextCapacity> chars;
  std::uint16_t length;
  std::string_view View() const { return std::string_view(chars.data(), length); }
};

// Decimal text with the given number of decimals (above 18 counts as 18; a
// negative count rounds to tens, hundreds…, the integer part's places kept
// as zeros), rounded half away from zero on 18 significant digits; with
// decimals >= 0, 10^36 and more in scientific form. Any 80-bit pattern:
// INF, -INF, and NAN for NaNs and the encodings the x87 refuses.
FixedText FormatFixed(const Ext80& value, std::int16_t decimals);

}  // namespace console
