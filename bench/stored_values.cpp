/*
 * Builds two sets of 4096 reals, each on first use and from its own fixed seed, and passes every
 * value through the 48-bit format before handing it out.
 */
#include "stored_values.h"

#include <cstdint>
#include <random>

#include <console/real48.h>

#include "text/decimal.h"

namespace bench {
namespace {

using console::Ext80;

constexpr std::size_t kValueCount = 4096;

std::vector<Ext80> StoredValues(bool wide) {
  std::mt19937_64 random(wide ? 2 : 1);
  std::vector<Ext80> values;
  while (values.size() < kValueCount) {
    Ext80 value;
    if (wide) {
      constexpr Ext80 kTwoToTheMinus39 = Ext80::FromBits({0x8000000000000000, 0x3FFF - 39});
      // A 40-bit integer times 2^-39 lies in [0, 2); the next line scales it by 10^-9 to 10^15.
      value = static_cast<Ext80>(random() % (1ull << 40)) * kTwoToTheMinus39;
      value = console::ScaleByPowerOfTen(value, static_cast<int>(random() % 25) - 9);
    } else {
      value =
          static_cast<Ext80>(static_cast<std::int64_t>(random() % 20000001) - 10000000) / 1000000;
    }
    // The round trip leaves only values that a Real48 can hold.
    values.push_back(console::LoadReal48(console::RoundToReal48(value).value));
  }
  return values;
}

}  // namespace

const std::vector<Ext80>& ProgramRange() {
  static const std::vector<Ext80> values = StoredValues(false);
  return values;
}

const std::vector<Ext80>& WideRange() {
  static const std::vector<Ext80> values = StoredValues(true);
  return values;
}

}  // namespace bench
