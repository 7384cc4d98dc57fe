// Random numbers: a 32-bit linear congruential generator seeded from the clock.
#pragma once

#include <cstdint>

#include <console/ext80.h>

namespace console {

// Generator state; 0 at program start.
std::uint32_t Seed();
void SetSeed(std::uint32_t seed);

// seed := second × 2^24 + hundredths × 2^16 + hour × 2^8 + minute, local time.
void SeedFromClock();

// seed := seed × 134775813 + 1 (mod 2^32).
void NextSeed();

// Advances the seed and returns (seed XOR 2^31) / 2^32, exactly, in [0, 1).
Ext80 RandomFraction();

// Advances the seed and returns floor(range × the fraction RandomFraction
// would have given), ((seed XOR 2^31) × range) >> 32 exactly: in [0, range),
// and 0 for range 0, which advances the seed all the same.
std::uint32_t RandomInteger(std::uint32_t range);

}  // namespace console
