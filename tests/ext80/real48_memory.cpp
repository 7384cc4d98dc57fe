// The memory of stored reals, byte 0 first: the exponent, then the fraction
// from its lowest bits up, the sign in the top bit of the last byte, whatever
// the processor's byte order. Prints each value's six bytes; exit code 1 if
// any is not as the format lays it out. Needs nothing but the layer, so that
// it runs on every target, emulated ones included.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <console/ext80.h>
#include <console/ext80_bits.h>
#include <console/real48.h>

#include "ext80/working_arithmetic.h"

namespace {

using console::Ext80;
using console::kExt80ExponentBias;
using console::MakeExt80Bits;

std::string MemoryOf(const console::Real48& r) {
  unsigned char memory[sizeof r];
  std::memcpy(memory, &r, sizeof r);
  std::string shown;
  for (const unsigned char byte : memory) {
    char pair[4];
    std::snprintf(pair, sizeof pair, shown.empty() ? "%02X" : " %02X", byte);
    shown += pair;
  }
  return shown;
}

// 2^power, exactly.
Ext80 PowerOfTwo(int power, bool negative = false) {
  return Ext80::FromBits(
      MakeExt80Bits(negative, kExt80ExponentBias + power, std::uint64_t{1} << 63));
}

// (2 - 2^-39) × 2^126: forty ones.
Ext80 Largest(bool negative = false) {
  return Ext80::FromBits(MakeExt80Bits(negative, kExt80ExponentBias + 126, 0xFFFFFFFFFF000000));
}

}  // namespace

int main() {
  console::StartArithmetic();
  const Ext80 nine = 9;
  const struct {
    const char* name;
    console::Real48 stored;
    const char* memory;
  } cases[] = {
      {"1", console::StoreReal48(1), "81 00 00 00 00 00"},
      {"-1", console::StoreReal48(-1), "81 00 00 00 00 80"},
      {"the largest", console::StoreReal48(Largest()), "FF FF FF FF FF 7F"},
      {"the largest negative", console::StoreReal48(Largest(true)), "FF FF FF FF FF FF"},
      {"the smallest", console::StoreReal48(PowerOfTwo(-128)), "01 00 00 00 00 00"},
      {"the smallest negative", console::StoreReal48(PowerOfTwo(-128, true)), "01 00 00 00 00 80"},
      {"9/19", console::StoreReal48(nine / 19), "7F AF A1 BC 86 72"},
      // The constants the programs assign, made from the format's words.
      {"the constant 1", console::kReal48One, "81 00 00 00 00 00"},
      {"the constant -1", console::kReal48MinusOne, "81 00 00 00 00 80"},
      {"loopsum's step", console::Real48FromWords(0xAF7F, 0xBCA1, 0x7286), "7F AF A1 BC 86 72"},
  };
  int wrong = 0;
  for (const auto& c : cases) {
    const std::string memory = MemoryOf(c.stored);
    const bool right = memory == c.memory;
    wrong += right ? 0 : 1;
    std::printf("%-22s %s%s%s\n", c.name, memory.c_str(), right ? "" : ", expected ",
                right ? "" : c.memory);
  }
  std::printf("%d passed, %d failed\n", static_cast<int>(std::size(cases)) - wrong, wrong);
  return wrong == 0 ? 0 : 1;
}
