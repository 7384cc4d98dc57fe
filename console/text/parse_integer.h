// Private: the integer a read statement takes, text to a 32-bit value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// The whole text as an optional + or -, then one or more decimal digits, of
// a value in the 32-bit signed range; nothing for any other text. Pure.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace console
