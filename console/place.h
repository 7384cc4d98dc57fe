// The place of a failing statement, printed with a run-time error.
#pragma once

#include <cstdint>

namespace console {

// Two 16-bit groups, printed as SSSS:OOOO. They name the statement's source
// line, so the place is the same in every run and every build of a program.
struct Place {
  std::uint16_t segment;
  std::uint16_t offset;
};

constexpr Place PlaceOfLine(unsigned line) {
  return Place{0, static_cast<std::uint16_t>(line)};
}

}  // namespace console
