#include <console/ext80_bits.h>
#include <console/random.h>

#include "platform/platform.h"
#include "run/seed_of_time.h"

namespace console {
namespace {

constexpr std::uint32_t kMultiplier = 0x08088405;
std::uint32_t seed = 0;

}  // namespace

std::uint32_t Seed() {
  return seed;
}
void SetSeed(std::uint32_t value) {
  seed = value;
}

void SeedFromClock() {
  const platform::TimeOfDay now = platform::LocalTimeOfDay();
  seed = SeedOfTime(now.hour, now.minute, now.second, now.hundredths);
}

void NextSeed() {
  seed = seed * kMultiplier + 1;
}

Ext80 RandomFraction() {
  NextSeed();
  constexpr Ext80 kTwoToThe31 = Ext80::FromBits({0x8000000000000000, kExt80ExponentBias + 31});
  constexpr Ext80 kTwoToTheMinus32 = Ext80::FromBits({0x8000000000000000, kExt80ExponentBias - 32});
  return (static_cast<Ext80>(static_cast<std::int32_t>(seed)) + kTwoToThe31) * kTwoToTheMinus32;
}

// The fraction's numerator times the range, over 2^32: the 64-bit product
// is exact, so no rounding comes between the fraction and the floor.
std::uint32_t RandomInteger(std::uint32_t range) {
  NextSeed();
  const std::uint64_t numerator = seed ^ 0x80000000u;
  return static_cast<std::uint32_t>((numerator * range) >> 32);
}

}  // namespace console
