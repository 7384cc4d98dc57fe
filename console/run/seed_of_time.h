// The packing of a time of day into the generator's seed, apart from the
// generator so that its tests can name the seed of any time.
#pragma once

#include <cstdint>

namespace console {

// The packing of a time of day into a seed.
constexpr std::uint32_t SeedOfTime(unsigned hour, unsigned minute, unsigned second,
                                   unsigned hundredths) {
  return (second << 24) | (hundredths << 16) | (hour << 8) | minute;
}

}  // namespace console
