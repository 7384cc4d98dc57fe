// Test support: the edge-biased operands the soft double-extended arithmetic
// is checked on, and its outcomes in a shape that compares with the x87's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <utility>

#include "ext80/encoding.h"
#include "ext80/soft_ext80.h"

namespace ext80_cases {

using console::ArithmeticFlags;
using console::Ext80Bits;
namespace soft = console::soft;

inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
inline constexpr int kBias = console::kExt80ExponentBias;
inline constexpr int kLargestFiniteExponent = 0x7FFE;
inline constexpr int kSpecialExponent = 0x7FFF;

inline Ext80Bits Bits(std::uint16_t signAndExponent, std::uint64_t significand) {
  return {significand, signAndExponent};
}

// What an operation gives: its result and the six exception flags.
struct Outcome {
  Ext80Bits value;
  ArithmeticFlags flags;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct ComparisonOutcome {
  soft::Ordering ordering;
  ArithmeticFlags flags;
  friend bool operator==(const ComparisonOutcome&, const ComparisonOutcome&) = default;
};

struct IntegerOutcome {
  std::int64_t value;
  ArithmeticFlags flags;
  friend bool operator==(const IntegerOutcome&, const IntegerOutcome&) = default;
};

// The soft operations in that shape.
using SoftBinary = Ext80Bits (*)(Ext80Bits, Ext80Bits, ArithmeticFlags&);

template <SoftBinary operation>
inline Outcome SoftOutcome(Ext80Bits a, Ext80Bits b) {
  ArithmeticFlags flags = 0;
  const Ext80Bits value = operation(a, b, flags);
  return {value, flags};
}

using SoftComparison = soft::Ordering (*)(Ext80Bits, Ext80Bits, ArithmeticFlags&);

template <SoftComparison comparison>
inline ComparisonOutcome SoftComparisonOutcome(Ext80Bits a, Ext80Bits b) {
  ArithmeticFlags flags = 0;
  const soft::Ordering ordering = comparison(a, b, flags);
  return {ordering, flags};
}

inline IntegerOutcome SoftToInt64(Ext80Bits x) {
  ArithmeticFlags flags = 0;
  const std::int64_t value = soft::ToInt64(x, flags);
  return {value, flags};
}

inline Outcome SoftFromFloatBits(std::uint32_t bits) {
  ArithmeticFlags flags = 0;
  const Ext80Bits value = soft::FromFloatBits(bits, flags);
  return {value, flags};
}

inline Outcome SoftFromDoubleBits(std::uint64_t bits) {
  ArithmeticFlags flags = 0;
  const Ext80Bits value = soft::FromDoubleBits(bits, flags);
  return {value, flags};
}

// The soft side of every operation under one name, as the digests take it.
struct SoftSide {
  static constexpr auto Add = SoftOutcome<soft::Add>;
  static constexpr auto Subtract = SoftOutcome<soft::Subtract>;
  static constexpr auto Multiply = SoftOutcome<soft::Multiply>;
  static constexpr auto Divide = SoftOutcome<soft::Divide>;
  static constexpr auto CompareQuiet = SoftComparisonOutcome<soft::CompareQuiet>;
  static constexpr auto CompareSignaling = SoftComparisonOutcome<soft::CompareSignaling>;
  static constexpr auto ToInt64 = SoftToInt64;
  static constexpr auto FromFloatBits = SoftFromFloatBits;
  static constexpr auto FromDoubleBits = SoftFromDoubleBits;
};

// Edge-biased operands: every encoding class, with the pairs of each
// operation steered to its rounding edges, ties and thresholds. Every draw is
// a statement of its own, so the sequence is the same whatever the compiler's
// order of evaluation: the recorded digests depend on it.
class OperandGenerator {
 public:
  explicit OperandGenerator(std::uint64_t seed) : random_(seed) {}

  // Any encoding, specials and unsupported ones included.
  Ext80Bits Any() {
    const int roll = Uniform(0, 99);
    const std::uint16_t sign = OneIn(2) ? console::kExt80SignBit : 0;
    const auto withSign = [sign](int exponent, std::uint64_t significand) {
      return Bits(static_cast<std::uint16_t>(sign | exponent), significand);
    };
    if (roll < 3) return withSign(0, 0);
    if (roll < 6) return withSign(kSpecialExponent, kIntegerBit);
    if (roll < 9) return withSign(kSpecialExponent, kIntegerBit | kQuietBit | Payload());
    if (roll < 12) return withSign(kSpecialExponent, kIntegerBit | SignalingPayload());
    if (roll < 15) return Unsupported(sign);
    if (roll < 25) return withSign(0, DenormalSignificand());
    if (roll < 29) return withSign(0, kIntegerBit | Significand());
    const int exponent = NormalExponent();
    return withSign(exponent, kIntegerBit | Significand());
  }

  // Equal, adjacent and far-apart exponents, cancellations and ties.
  std::pair<Ext80Bits, Ext80Bits> ForAddition() {
    const Ext80Bits a = Any();
    if (!IsFiniteNonZero(a) || OneIn(3)) return {a, Any()};
    const int exponent = ExponentOf(a) + ExponentDistance();
    std::uint64_t significand = OneIn(3) ? Near(a.significand) : kIntegerBit | Significand();
    return {a, FiniteWithSign(OneIn(2), exponent, significand)};
  }

  // Products of odd numbers whose lengths add up to 65 or 66 bits are ties;
  // products just below a power of two round across it, which at the
  // underflow threshold decides tininess; exponents aim at the overflow and
  // underflow thresholds.
  std::pair<Ext80Bits, Ext80Bits> ForMultiplication() {
    if (OneIn(4)) return {Any(), Any()};
    std::uint64_t aSignificand, bSignificand;
    int resultExponent = ResultExponent();
    switch (Uniform(0, 2)) {
      case 0: {
        const int aLength = Uniform(2, 64);
        const int bLength = std::min(64, 65 + Uniform(0, 1) - aLength);
        aSignificand = OddOfLength(aLength) << (64 - aLength);
        bSignificand = OddOfLength(bLength) << (64 - bLength);
        break;
      }
      case 1: {
        // (2^63 + k)(2^64 − 2k + j) = 2^127 + 2^63·j − 2k² + jk: j = −1 just
        // below the tie under 2^127, j = 0 just above it.
        const int shift = Uniform(33, 63);
        const std::uint64_t k = 1 + (random_() >> shift);
        aSignificand = kIntegerBit + k;
        bSignificand = 0 - 2 * k + static_cast<std::uint64_t>(Uniform(-2, 1));
        if (OneIn(2)) std::swap(aSignificand, bSignificand);
        if (OneIn(2)) resultExponent = Uniform(-1, 1);
        break;
      }
      default:
        aSignificand = kIntegerBit | Significand();
        bSignificand = kIntegerBit | Significand();
        break;
    }
    const int aExponent = NormalExponent();
    const int bExponent = resultExponent - aExponent + kBias;
    return {FiniteWithSign(OneIn(2), aExponent, aSignificand),
            FiniteWithSign(OneIn(2), bExponent, bSignificand)};
  }

  // Exact quotients of few bits (ties once denormalised), near-equal
  // operands, and exponents aimed at the thresholds.
  std::pair<Ext80Bits, Ext80Bits> ForDivision() {
    if (OneIn(4)) return {Any(), Any()};
    std::uint64_t aSignificand, bSignificand;
    const int kind = Uniform(0, 2);
    if (kind == 0) {
      const int quotientLength = Uniform(1, 40);
      const int divisorLength = Uniform(1, 64 - quotientLength);
      const std::uint64_t divisor = OddOfLength(divisorLength);
      const std::uint64_t dividend = divisor * OddOfLength(quotientLength);
      aSignificand = dividend << std::countl_zero(dividend);
      bSignificand = divisor << std::countl_zero(divisor);
    } else if (kind == 1) {
      bSignificand = kIntegerBit | Significand();
      aSignificand = Near(bSignificand);
    } else {
      aSignificand = kIntegerBit | Significand();
      bSignificand = kIntegerBit | Significand();
    }
    const int aExponent = NormalExponent();
    const int bExponent = aExponent - ResultExponent() + kBias;
    return {FiniteWithSign(OneIn(2), aExponent, aSignificand),
            FiniteWithSign(OneIn(2), bExponent, bSignificand)};
  }

  // Equal values in different encodings, neighbours and sign changes.
  std::pair<Ext80Bits, Ext80Bits> ForComparison() {
    const Ext80Bits a = Any();
    switch (Uniform(0, 5)) {
      case 0:
        return {a, a};
      case 1:
        return {a, Bits(a.signAndExponent ^ console::kExt80SignBit, a.significand)};
      case 2:
        return {a, Bits(a.signAndExponent, a.significand + (OneIn(2) ? 1 : -1))};
      case 3:
        return {a, Bits(a.signAndExponent + (OneIn(2) ? 1 : -1), a.significand)};
      case 4:  // a pseudo-denormal and the normal of the same value
        return {
            Bits(a.signAndExponent & console::kExt80SignBit, a.significand | kIntegerBit),
            Bits((a.signAndExponent & console::kExt80SignBit) | 1, a.significand | kIntegerBit)};
      default:
        return {a, Any()};
    }
  }

  // Mostly values with up to 64 integer bits: halves, the int64 limits.
  Ext80Bits ForIntegerConversion() {
    if (OneIn(4)) return Any();
    const bool negative = OneIn(2);
    const int exponent = kBias + Uniform(-3, 64);
    return FiniteWithSign(negative, exponent, kIntegerBit | Significand());
  }

  // IEEE single and double bits, biased to zero and all-ones exponents.
  std::uint32_t FloatBits() { return static_cast<std::uint32_t>(IeeeBits(8, 23)); }
  std::uint64_t DoubleBits() { return IeeeBits(11, 52); }

  std::uint64_t Raw() { return random_(); }

 private:
  int Uniform(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
  }

  bool OneIn(int n) { return random_() % static_cast<std::uint64_t>(n) == 0; }

  // The 63 bits below the integer bit, in shapes that reach rounding edges.
  std::uint64_t Significand() {
    const std::uint64_t below = kIntegerBit - 1;
    switch (Uniform(0, 7)) {
      case 0: {  // few bits
        std::uint64_t bits = 0;
        for (int count = Uniform(0, 3); count > 0; --count)
          bits |= std::uint64_t{1} << Uniform(0, 62);
        return bits;
      }
      case 1:
        return below;
      case 2: {  // a run of ones
        const int low = Uniform(0, 62), high = Uniform(low, 62);
        return ((std::uint64_t{2} << high) - 1) & ~((std::uint64_t{1} << low) - 1) & below;
      }
      case 3: {  // random top, zeros below
        const std::uint64_t low = LowBits();
        return random_() & below & ~low;
      }
      case 4: {  // random top, ones below
        const std::uint64_t low = LowBits();
        return (random_() | low) & below;
      }
      case 5:  // just above one, or just below two
        return OneIn(2) ? random_() % 16 : below - random_() % 16;
      default:
        return random_() & below;
    }
  }

  // A mask of the lowest 0 to 62 bits.
  std::uint64_t LowBits() { return (std::uint64_t{1} << Uniform(0, 62)) - 1; }

  std::uint64_t Near(std::uint64_t significand) {
    const std::uint64_t step = random_() % 4 + 1;
    const std::uint64_t moved = OneIn(2) ? significand + step : significand - step;
    return moved | kIntegerBit;
  }

  // An odd number of exactly `length` bits.
  std::uint64_t OddOfLength(int length) {
    if (length == 1) return 1;
    const std::uint64_t top = std::uint64_t{1} << (length - 1);
    return top | (random_() & (top - 1)) | 1;
  }

  std::uint64_t Payload() { return OneIn(4) ? 0 : Significand() & (kQuietBit - 1); }

  std::uint64_t SignalingPayload() {
    const std::uint64_t payload = Significand() & (kQuietBit - 1);
    return payload == 0 ? 1 : payload;
  }

  std::uint64_t DenormalSignificand() {
    const std::uint64_t normal = kIntegerBit | Significand();
    const std::uint64_t significand = normal >> Uniform(1, 63);
    return significand == 0 ? 1 : significand;
  }

  // Pseudo-infinity, pseudo-NaN, unnormal (including the pseudo-zero).
  Ext80Bits Unsupported(std::uint16_t sign) {
    switch (Uniform(0, 2)) {
      case 0:
        return Bits(sign | kSpecialExponent, 0);
      case 1: {
        const std::uint64_t payload = SignalingPayload();
        return Bits(sign | kSpecialExponent, payload | (OneIn(2) ? kQuietBit : 0));
      }
      default: {
        const int exponent = NormalExponent();
        const std::uint64_t significand = OneIn(8) ? 0 : Significand();
        return Bits(static_cast<std::uint16_t>(sign | exponent), significand >> Uniform(0, 62));
      }
    }
  }

  int NormalExponent() {
    switch (Uniform(0, 5)) {
      case 0:
      case 1:
        return kBias + Uniform(-70, 70);
      case 2:
        return Uniform(1, 140);
      case 3:
        return Uniform(kLargestFiniteExponent - 140, kLargestFiniteExponent);
      default:
        return Uniform(1, kLargestFiniteExponent);
    }
  }

  // Where a product or quotient should land: the underflow thresholds, the
  // overflow threshold, or anywhere.
  int ResultExponent() {
    switch (Uniform(0, 6)) {
      case 0:
      case 1:
        return Uniform(-70, 2);
      case 2:
        return Uniform(-200, -60);
      case 3:
      case 4:
        return Uniform(kLargestFiniteExponent - 3, kLargestFiniteExponent + 2);
      default:
        return Uniform(1, kLargestFiniteExponent);
    }
  }

  int ExponentDistance() {
    const int sign = OneIn(2) ? 1 : -1;
    switch (Uniform(0, 5)) {
      case 0:
        return 0;
      case 1:
        return sign;
      case 2:
        return sign * Uniform(2, 3);
      case 3:
        return sign * Uniform(62, 66);
      case 4:
        return sign * Uniform(126, 130);
      default:
        return sign * Uniform(0, 200);
    }
  }

  // A finite operand of the given biased exponent, denormalised below 1,
  // held at the largest finite exponent above it.
  static Ext80Bits FiniteWithSign(bool negative, int exponent, std::uint64_t significand) {
    const std::uint16_t sign = negative ? console::kExt80SignBit : 0;
    if (exponent > kLargestFiniteExponent) exponent = kLargestFiniteExponent;
    if (exponent >= 1) return Bits(static_cast<std::uint16_t>(sign | exponent), significand);
    const int shift = 1 - exponent;
    const std::uint64_t denormal = shift >= 64 ? 1 : significand >> shift;
    return Bits(sign, denormal == 0 ? 1 : denormal);
  }

  static bool IsFiniteNonZero(Ext80Bits x) {
    const int exponent = x.signAndExponent & console::kExt80ExponentMask;
    return exponent != kSpecialExponent && x.significand != 0;
  }

  // The exponent a finite operand would have if normalised.
  static int ExponentOf(Ext80Bits x) {
    const int exponent = x.signAndExponent & console::kExt80ExponentMask;
    return exponent != 0 ? exponent : 1 - std::countl_zero(x.significand);
  }

  std::uint64_t IeeeBits(int exponentBits, int fractionBits) {
    const std::uint64_t maxExponent = (std::uint64_t{1} << exponentBits) - 1;
    std::uint64_t exponent;
    switch (Uniform(0, 4)) {
      case 0:
        exponent = 0;
        break;
      case 1:
        exponent = maxExponent;
        break;
      default:
        exponent = random_() & maxExponent;
        break;
    }
    const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
    const int shift = Uniform(0, fractionBits);
    const std::uint64_t fraction = OneIn(8) ? 0 : (random_() >> shift) & fractionMask;
    const std::uint64_t sign = OneIn(2) ? 1 : 0;
    return (sign << (exponentBits + fractionBits)) | (exponent << fractionBits) | fraction;
  }

  std::mt19937_64 random_;
};

}  // namespace ext80_cases
