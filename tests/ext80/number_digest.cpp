// One digest of the number routines as the programs run them: stores of
// computed values to the 48-bit format, fixed-point texts, parsed numbers and
// piecewise's f, on fixed seeded cases. Every back end and platform must
// print the same digest, the one recorded from the x87; given it as its
// argument, the program exits 1 when its own differs, after naming the part
// that does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include <console/ext80.h>
#include <console/format_fixed.h>
#include <console/parse_number.h>
#include <console/real48.h>

#include "ext80/arithmetic.h"
#include "ext80/working_arithmetic.h"
#include "piecewise.h"

namespace {

using console::Ext80;
using console::Ext80Bits;
using console::Real48;

// Cases per part: every rounding and text shape many times over, still
// quick under an emulator.
constexpr int kStoreCases = 60'000;
constexpr int kFormatCases = 20'000;
constexpr int kParseCases = 60'000;
constexpr std::uint64_t kSeed = 0x48D16E57;

// FNV-1a over bytes taken from integers least significant first, so the
// digest is the same whatever the byte order and layout of the platform.
class Digest {
 public:
  void Add(std::uint64_t word, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      state_ ^= (word >> (8 * i)) & 0xFF;
      state_ *= kPrime;
    }
  }
  void Add(Ext80Bits x) {
    Add(x.significand, 8);
    Add(x.signAndExponent, 2);
  }
  void Add(Real48 r) {
    for (const std::uint8_t byte : r.bytes) Add(byte, 1);
  }
  void Add(std::string_view text) {
    Add(text.size(), 4);
    for (const char c : text) Add(static_cast<unsigned char>(c), 1);
  }
  std::uint64_t Value() const { return state_; }

 private:
  static constexpr std::uint64_t kPrime = 0x100000001B3;
  std::uint64_t state_ = 0xCBF29CE484222325;
};

// Seeded draws; each is a statement of its own, so the sequence does not
// depend on the compiler's order of evaluation.
class Cases {
 public:
  explicit Cases(std::uint64_t salt) : random_(kSeed + salt) {}

  int Uniform(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool OneIn(int n) { return random_() % static_cast<std::uint64_t>(n) == 0; }
  std::uint64_t Raw() { return random_(); }

  // Any 48-bit pattern, biased to the exponents around 1, the extremes of
  // the range and the zero exponent (whose other bytes must not matter).
  Real48 AnyReal48() {
    int exponent;
    switch (Uniform(0, 5)) {
      case 0:
        exponent = 0;
        break;
      case 1:
        exponent = OneIn(2) ? Uniform(1, 8) : Uniform(248, 255);
        break;
      case 2:
      case 3:
        exponent = 129 + Uniform(-12, 12);
        break;
      default:
        exponent = Uniform(1, 255);
        break;
    }
    const std::uint64_t fraction = OneIn(4) ? Raw() >> Uniform(8, 63) : Raw();
    return console::Real48FromWords(static_cast<std::uint16_t>(exponent | (fraction << 8)),
                                    static_cast<std::uint16_t>(fraction >> 8),
                                    static_cast<std::uint16_t>(fraction >> 24));
  }

  // Any Ext80 encoding: numbers of every size, specials and refused ones.
  Ext80Bits AnyExt80() {
    const std::uint16_t sign = OneIn(2) ? console::kExt80SignBit : 0;
    int exponent;
    std::uint64_t significand = console::kExt80IntegerBit | Raw() >> Uniform(0, 63);
    switch (Uniform(0, 9)) {
      case 0:
        exponent = 0x7FFF;  // infinities and NaNs
        if (OneIn(2)) significand = console::kExt80IntegerBit;
        break;
      case 1:
        exponent = 0;  // zeros and denormals
        significand = OneIn(3) ? 0 : significand >> Uniform(1, 63);
        break;
      case 2:
        exponent = Uniform(1, 0x7FFE);
        break;
      case 3:  // around 10^36, where the text turns scientific
        exponent = console::kExt80ExponentBias + Uniform(110, 130);
        break;
      default:  // the values the programs print
        exponent = console::kExt80ExponentBias + Uniform(-70, 70);
        break;
    }
    return {significand, static_cast<std::uint16_t>(sign | exponent)};
  }

 private:
  std::mt19937_64 random_;
};

// Faults raised by the computation of `result`, then cleared: the read waits
// for the result.
console::ArithmeticFlags FaultsOf(Ext80& result) {
  const console::ArithmeticFlags faults = console::arithmetic::RaisedFaultsBefore(result);
  console::StartArithmetic();
  return faults;
}

// Sums, differences, products and quotients of stored values, stored again
// as an assignment stores them, or the fault or overflow that would end the run.
std::uint64_t DigestOfStores() {
  Cases cases(1);
  Digest digest;
  for (int i = 0; i < kStoreCases; ++i) {
    const Real48 a = cases.AnyReal48();
    const Real48 b = cases.AnyReal48();
    const int operation = cases.Uniform(0, 4);
    Ext80 x = console::LoadReal48(a);
    const Ext80 y = console::LoadReal48(b);
    switch (operation) {
      case 0:
        x = x + y;
        break;
      case 1:
        x = x - y;
        break;
      case 2:
        x = x * y;
        break;
      case 3:
        x = x / y;
        break;
      default:
        x = x * y * y;  // beyond the 48-bit range, and back within the Ext80 one
        break;
    }
    const console::ArithmeticFlags faults = FaultsOf(x);
    digest.Add(faults, 1);
    digest.Add(x.Bits());
    const console::Real48Rounding rounded = console::RoundToReal48(x);
    digest.Add(rounded.overflow, 1);
    if (faults == 0 && !rounded.overflow) digest.Add(console::StoreReal48(x));
  }
  return digest.Value();
}

std::uint64_t DigestOfFixedTexts() {
  Cases cases(2);
  Digest digest;
  for (int i = 0; i < kFormatCases; ++i) {
    const bool stored = cases.OneIn(2);
    const Ext80 value =
        stored ? console::LoadReal48(cases.AnyReal48()) : Ext80::FromBits(cases.AnyExt80());
    const auto decimals =
        static_cast<std::int16_t>(cases.OneIn(8) ? cases.Uniform(-40, -1) : cases.Uniform(0, 20));
    digest.Add(console::FormatFixed(value, decimals).View());
    digest.Add(console::arithmetic::RaisedFaults(), 1);
    console::StartArithmetic();
  }
  return digest.Value();
}

// Texts as a user types them: signs, digits, a point, exponents, the
// hexadecimal exponent, stray characters, and some of every character.
class TextCases {
 public:
  explicit TextCases(Cases& cases) : cases_(cases) {}

  std::string_view Next() {
    length_ = 0;
    if (cases_.OneIn(10)) {
      for (int count = cases_.Uniform(0, 12); count > 0; --count) {
        Put(kAlphabet[cases_.Uniform(0, sizeof kAlphabet - 2)]);
      }
      return View();
    }
    if (cases_.OneIn(6)) Put(' ');
    if (cases_.OneIn(3)) Put(cases_.OneIn(2) ? '-' : '+');
    PutDigits(cases_.OneIn(6) ? 0 : cases_.Uniform(1, 25));
    if (cases_.OneIn(2)) {
      Put('.');
      PutDigits(cases_.Uniform(0, 25));
    }
    if (cases_.OneIn(2)) {
      Put(cases_.OneIn(2) ? 'E' : 'e');
      if (cases_.OneIn(3)) Put(cases_.OneIn(2) ? '-' : '+');
      if (cases_.OneIn(8)) {
        Put('$');
        for (int count = cases_.Uniform(0, 4); count > 0; --count) {
          Put(kHexDigits[cases_.Uniform(0, sizeof kHexDigits - 2)]);
        }
      } else {
        // Up to 4999 and a little beyond, where the exponent is refused.
        const int exponent = cases_.OneIn(2) ? cases_.Uniform(0, 40) : cases_.Uniform(0, 5100);
        char text[8];
        const int written = std::snprintf(text, sizeof text, "%d", exponent);
        for (int k = 0; k < written; ++k) Put(text[k]);
      }
    }
    if (cases_.OneIn(5)) Put(kAlphabet[cases_.Uniform(0, sizeof kAlphabet - 2)]);
    return View();
  }

 private:
  static constexpr char kAlphabet[] = "0123456789.+-eE$ aAfFxX,\t";
  static constexpr char kHexDigits[] = "0123456789ABCDEFabcdefG";

  void PutDigits(int count) {
    const bool leadingZeros = cases_.OneIn(5);
    for (int k = 0; k < count; ++k) {
      Put(leadingZeros && k < 3 ? '0' : static_cast<char>('0' + cases_.Uniform(0, 9)));
    }
  }
  void Put(char c) {
    if (length_ < sizeof text_) text_[length_++] = c;
  }
  std::string_view View() const { return std::string_view(text_, length_); }

  Cases& cases_;
  char text_[96];
  std::size_t length_ = 0;
};

std::uint64_t DigestOfParsedNumbers() {
  Cases cases(3);
  TextCases texts(cases);
  Digest digest;
  for (int i = 0; i < kParseCases; ++i) {
    console::ParsedNumber parsed = console::ParseNumber(texts.Next());
    digest.Add(parsed.ok, 1);
    digest.Add(parsed.charactersLeft, 4);
    digest.Add(parsed.value.Bits());
    digest.Add(FaultsOf(parsed.value), 1);
  }
  return digest.Value();
}

constexpr int kPiecewiseCases = 20'000;

// f of x in each of its cases, 1 and its neighbours included.
std::uint64_t DigestOfPiecewise() {
  Cases cases(4);
  Digest digest;
  for (int i = 0; i < kPiecewiseCases; ++i) {
    Real48 x = cases.AnyReal48();
    if (cases.OneIn(20)) {
      // 1, or within a few units of the last place of it, on either side.
      const auto step = static_cast<std::uint16_t>(cases.Uniform(0, 3) << 8);
      x = cases.OneIn(2) ? console::Real48FromWords(0x0081 + step, 0, 0)
                         : console::Real48FromWords(0xFF80 - step, 0xFFFF, 0x7FFF);
    }
    piecewise::x = x;
    piecewise::EvaluateF();
    digest.Add(piecewise::f);
  }
  return digest.Value();
}

struct Part {
  const char* name;
  std::uint64_t (*digest)();
};

constexpr Part kParts[] = {
    {"StoreReal48", DigestOfStores},
    {"FormatFixed", DigestOfFixedTexts},
    {"ParseNumber", DigestOfParsedNumbers},
    {"EvaluateF", DigestOfPiecewise},
};

}  // namespace

int main(int argc, char** argv) {
  console::StartArithmetic();
  std::uint64_t parts[sizeof kParts / sizeof kParts[0]];
  Digest all;
  for (std::size_t i = 0; i < sizeof kParts / sizeof kParts[0]; ++i) {
    parts[i] = kParts[i].digest();
    all.Add(parts[i], 8);
  }
  std::printf("0x%016llX\n", static_cast<unsigned long long>(all.Value()));
  if (argc < 2) return 0;
  if (std::strtoull(argv[1], nullptr, 16) == all.Value()) return 0;
  std::fprintf(stderr, "recorded %s; the parts give:\n", argv[1]);
  for (std::size_t i = 0; i < sizeof kParts / sizeof kParts[0]; ++i) {
    std::fprintf(stderr, "  %s 0x%016llX\n", kParts[i].name,
                 static_cast<unsigned long long>(parts[i]));
  }
  return 1;
}
