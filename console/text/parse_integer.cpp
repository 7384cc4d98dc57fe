#include "text/parse_integer.h"

namespace console {

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (negative || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The magnitude's bound: 2^31 below zero, 2^31 - 1 above.
  const std::uint32_t bound = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t magnitude = 0;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit > 9) return std::nullopt;
    // magnitude × 10 + digit > bound, asked without overflowing.
    if (magnitude > (bound - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // Modulo 2^32, so 2^31 below zero is the least value itself.
  return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace console
