/*
 * Keeps one process-wide 32-bit seed, set directly or from the local time, and steps it before
 * each fraction is drawn.
 */
#include "random.h"

#include <time.h>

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
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const auto hundredths = static_cast<unsigned>(now.tv_nsec / 10000000);
  seed = SeedOfTime(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                    static_cast<unsigned>(local.tm_sec), hundredths);
}

void NextSeed() {
  // Unsigned arithmetic wraps modulo 2^32, so a seed of 0 moves on to 1.
  seed = seed * kMultiplier + 1;
}

Ext80 RandomFraction() {
  NextSeed();
  constexpr Ext80 kTwoToThe31 = Ext80::FromBits({0x8000000000000000, 0x3FFF + 31});
  constexpr Ext80 kTwoToTheMinus32 = Ext80::FromBits({0x8000000000000000, 0x3FFF - 32});
  // The signed seed plus 2^31 is never negative, so the result stays in [0, 1): seed 0x80000000
  // gives 0, seed 0 gives 0.5.
  return (static_cast<Ext80>(static_cast<std::int32_t>(seed)) + kTwoToThe31) * kTwoToTheMinus32;
}

}  // namespace console
