#include "text/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace console {
namespace {

// 10^(8·2^k) for k = 0..9, correctly rounded, as bit patterns.
constexpr Ext80Bits kLargePowerBits[10] = {
    {0xBEBC200000000000, 0x4019},  // 10^8
    {0x8E1BC9BF04000000, 0x4034},  // 10^16
    {0x9DC5ADA82B70B59E, 0x4069},  // 10^32
    {0xC2781F49FFCFA6D5, 0x40D3},  // 10^64
    {0x93BA47C980E98CE0, 0x41A8},  // 10^128
    {0xAA7EEBFB9DF9DE8E, 0x4351},  // 10^256
    {0xE319A0AEA60E91C7, 0x46A3},  // 10^512
    {0xC976758681750C17, 0x4D48},  // 10^1024
    {0x9E8B3B5DC53D5DE5, 0x5A92},  // 10^2048
    {0xC46052028A20979B, 0x7525},  // 10^4096
};
constexpr auto kLargePowers = [] {
  std::array<Ext80, 10> powers{};
  for (std::size_t k = 0; k < powers.size(); ++k) powers[k] = Ext80::FromBits(kLargePowerBits[k]);
  return powers;
}();
constexpr auto kLargePowersBinary = [] {
  std::array<decimal::Binary, 10> powers{};
  for (std::size_t k = 0; k < powers.size(); ++k) {
    powers[k] = decimal::BinaryOf(kLargePowerBits[k]);
  }
  return powers;
}();
constexpr int kLargestFactorExponent = 4096;

Ext80 PowerOfTen(int exponent) {  // 0 <= exponent <= 4096
  assert(exponent >= 0 && exponent <= kLargestFactorExponent);
  if (exponent < decimal::kTabledPowerCount)
    return decimal::kPowersOfTen[exponent];           // the same values
  Ext80 power = decimal::kPowersOfTen[exponent & 7];  // 10^0..10^7, exact
  int high = exponent >> 3;
  for (int k = 0; high != 0; ++k, high >>= 1) {
    if (high & 1) power *= kLargePowers[k];
  }
  return power;
}

// The same product of factors as PowerOfTen, in integers.
decimal::Binary PowerOfTenBinary(int exponent) {  // 0 <= exponent <= 4096
  assert(exponent >= 0 && exponent <= kLargestFactorExponent);
  if (exponent < decimal::kTabledPowerCount) return decimal::kPowersOfTenBinary[exponent];
  decimal::Binary power = decimal::kPowersOfTenBinary[exponent & 7];
  int high = exponent >> 3;
  for (int k = 0; high != 0; ++k, high >>= 1) {
    if (high & 1) power = decimal::Multiply(power, kLargePowersBinary[k]);
  }
  return power;
}

// Lower bounds of 5^(2^k), k = 0..12, as 128-bit significands with bit 127
// set: significand × 2^scale <= 5^(2^k). Each square is cut to 128 bits
// (downwards), so the relative error of 5^(2^k) stays below 2^k × 2^-127.
struct WideBound {
  UInt128 significand;
  int scale;
};

// The top 128 bits of a × b, cut downwards.
constexpr WideBound MultiplyCut(WideBound a, WideBound b) {
  const UInt128 highHigh = MultiplyWide(a.significand.high, b.significand.high);
  const UInt128 highLow = MultiplyWide(a.significand.high, b.significand.low);
  const UInt128 lowHigh = MultiplyWide(a.significand.low, b.significand.high);
  const UInt128 lowLow = MultiplyWide(a.significand.low, b.significand.low);
  const UInt128 middle = Add(highLow, lowHigh);
  const std::uint64_t middleCarry = IsLess(middle, highLow) ? 1 : 0;  // worth 2^192
  const UInt128 low = Add(lowLow, UInt128{middle.low, 0});
  const std::uint64_t lowCarry = IsLess(low, lowLow) ? 1 : 0;  // worth 2^128
  UInt128 high = Add(Add(highHigh, UInt128{middleCarry, middle.high}), UInt128{0, lowCarry});
  int scale = a.scale + b.scale + 128;
  if ((high.high >> 63) == 0) {  // the product lies in [2^254, 2^256)
    high = Add(ShiftLeft(high, 1), UInt128{0, low.high >> 63});
    --scale;
  }
  return WideBound{high, scale};
}

constexpr int kSquaredFivesCount = 13;  // 5^4096 is the largest factor needed
constexpr auto kSquaredFives = [] {
  std::array<WideBound, kSquaredFivesCount> powers{};
  powers[0] = WideBound{UInt128{std::uint64_t{5} << 61, 0}, -125};  // 5 exactly
  for (int k = 1; k < kSquaredFivesCount; ++k)
    powers[k] = MultiplyCut(powers[k - 1], powers[k - 1]);
  return powers;
}();

// A lower bound of 5^n for 1 <= n < 2^13. Its relative error stays below
// (n + 13) × 2^-127 < 2^-114: the factors' errors add up to n × 2^-127 and
// each of at most 12 products cuts off less than 2^-127 more. So 5^n lies
// below (significand + 2^14) × 2^scale; the slack doubles that for safety.
constexpr UInt128 kPowerOfFiveSlack{0, std::uint64_t{1} << 15};

WideBound PowerOfFiveBound(int n) {
  assert(n >= 1 && n < (1 << 13));
  bool started = false;
  WideBound power{};
  for (int k = 0; n != 0; ++k, n >>= 1) {
    if ((n & 1) == 0) continue;
    power = started ? MultiplyCut(power, kSquaredFives[static_cast<std::size_t>(k)])
                    : kSquaredFives[static_cast<std::size_t>(k)];
    started = true;
  }
  return power;
}

enum class Comparison { kBelow, kAtLeast, kTooClose };

// significand × 2^binaryExponent against 10^p for p > 0: against 5^p once
// the power of two 2^p has moved to the left side.
Comparison CompareWithLargePower(std::uint64_t significand, int binaryExponent, int p) {
  const WideBound five = PowerOfFiveBound(p);
  const UInt128 left{significand, 0};  // bit 127 set, like the bound's
  const int leftScale = binaryExponent - p - 64;
  if (leftScale != five.scale) {
    return leftScale > five.scale ? Comparison::kAtLeast : Comparison::kBelow;
  }
  if (IsLess(left, five.significand)) return Comparison::kBelow;
  const UInt128 above = Subtract(left, five.significand);
  return IsLess(above, kPowerOfFiveSlack) ? Comparison::kTooClose : Comparison::kAtLeast;
}

// significand × 2^binaryExponent against 10^-m for m > 0, that is
// significand × 5^m against 2^(-binaryExponent - m).
Comparison CompareWithSmallPower(std::uint64_t significand, int binaryExponent, int m) {
  const WideBound five = PowerOfFiveBound(m);
  // P = significand × bound lies in [2^190, 2^192); its top 128 bits are
  // enough, with the exact product below P + 2^79 (slack × significand).
  const UInt128 top = Add(MultiplyWide(significand, five.significand.high),
                          UInt128{0, MultiplyWide(significand, five.significand.low).high});
  const int threshold = -binaryExponent - m - five.scale;  // against 2^threshold
  if (threshold <= 190) return Comparison::kAtLeast;
  if (threshold >= 193) return Comparison::kBelow;
  // Past the top: P + 2^79 < (top + 1 + 2^15) × 2^64.
  const UInt128 roomAbove = Add(top, Add(kPowerOfFiveSlack, UInt128{0, 1}));
  if (threshold == 191) {
    if ((top.high >> 63) != 0) return Comparison::kAtLeast;
    return (roomAbove.high >> 63) == 0 ? Comparison::kBelow : Comparison::kTooClose;
  }
  // threshold 192: P stays below 2^192; only the room above it can reach.
  return IsLess(roomAbove, top) ? Comparison::kTooClose : Comparison::kBelow;
}

// A comparison shifts one side to the other's length: at most a 64-bit
// significand times the largest power of five, plus the shift's spare limb.
constexpr int kLargestNaturalBits = 64 + decimal::kBitsOfLargestPowerOfFive;

// Naturals just wide enough for that: fixed storage, no allocation.
class Natural {
 public:
  static constexpr int kLimbs = (kLargestNaturalBits + 31) / 32 + 1;

  explicit Natural(std::uint64_t value) {
    // Only the limbs in use are ever read, so only they are set.
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : 1;
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      assert(size_ < kLimbs);  // the product stays within the widest comparison
      limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }
  }

  void MultiplyByPowerOfFive(int exponent) {  // 0 <= exponent <= 4951
    assert(exponent >= 0 && exponent <= 4951);
    constexpr std::uint32_t kFiveToThe13 = 1220703125;
    for (; exponent >= 13; exponent -= 13) MultiplyBy(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    MultiplyBy(rest);
  }

  int BitLength() const { return (size_ - 1) * 32 + (32 - std::countl_zero(limbs_[size_ - 1])); }

  void ShiftLeft(int bits) {
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    const int shiftedSize = size_ + limbShift + 1;
    assert(shiftedSize <= kLimbs);
    for (int i = shiftedSize - 1; i >= limbShift; --i) {
      const int source = i - limbShift;
      const std::uint64_t high = source < size_ ? limbs_[source] : 0;
      const std::uint64_t low = source >= 1 ? limbs_[source - 1] : 0;
      limbs_[i] = static_cast<std::uint32_t>(((high << 32 | low) << bitShift) >> 32);
    }
    std::fill(limbs_.begin(), limbs_.begin() + limbShift, 0u);
    size_ = shiftedSize;
    while (size_ > 1 && limbs_[size_ - 1] == 0) --size_;
  }

  friend int Compare(const Natural& a, const Natural& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::array<std::uint32_t, kLimbs> limbs_;
  int size_;
};

}  // namespace

namespace decimal {

// Whether significand × 2^binaryExponent >= 10^decimalExponent, exactly:
// both sides become naturals, significand × 5^max(-p, 0) × 2^(b - p) against
// 5^max(p, 0), with the power of two moved to whichever side keeps it whole.
bool AtLeastLargePowerOfTen(std::uint64_t significand, int binaryExponent, int decimalExponent) {
  // A 64-bit significand never comes near a power of ten beyond 10^27 (its
  // odd power of five needs more bits): 128-bit bounds decide at once, and
  // the naturals below only settle what the bounds leave open.
  const int shift = std::countl_zero(significand);
  const std::uint64_t normalised = significand << shift;
  const int normalisedExponent = binaryExponent - shift;
  const Comparison comparison =
      decimalExponent > 0 ? CompareWithLargePower(normalised, normalisedExponent, decimalExponent)
                          : CompareWithSmallPower(normalised, normalisedExponent, -decimalExponent);
  if (comparison != Comparison::kTooClose) return comparison == Comparison::kAtLeast;
  return AtLeastPowerOfTenByNaturals(significand, binaryExponent, decimalExponent);
}

bool AtLeastPowerOfTenByNaturals(std::uint64_t significand, int binaryExponent,
                                 int decimalExponent) {
  Natural left(significand);
  Natural right(1);
  if (decimalExponent < 0) left.MultiplyByPowerOfFive(-decimalExponent);
  if (decimalExponent > 0) right.MultiplyByPowerOfFive(decimalExponent);
  const int shift = binaryExponent - decimalExponent;
  if (shift >= 0) {
    if (left.BitLength() + shift != right.BitLength()) {
      return left.BitLength() + shift > right.BitLength();
    }
    left.ShiftLeft(shift);
  } else {
    if (left.BitLength() != right.BitLength() - shift) {
      return left.BitLength() > right.BitLength() - shift;
    }
    right.ShiftLeft(-shift);
  }
  return Compare(left, right) >= 0;
}

// Factors 10^4096 until what is left fits one power: the same sequence as
// the Ext80 one below. Each factor moves the value the same way, so once
// its scale has passed kFarOutside, beyond every Ext80 and its subnormals,
// the result would be too and is of no use to a caller, which takes only
// results in the normal range: the factors stop there, and the scale stays
// far inside an int for any exponent.
Binary ScaleByLargePowerOfTen(Binary value, int exponent) {
  constexpr int kFarOutside = 1 << 16;
  const bool divide = exponent < 0;
  // Widened: the magnitude of the most negative int is no int.
  std::int64_t magnitude = divide ? -std::int64_t{exponent} : exponent;
  const auto apply = [divide](Binary x, Binary power) {
    return divide ? Divide(x, power) : Multiply(x, power);
  };
  for (; magnitude > kLargestFactorExponent; magnitude -= kLargestFactorExponent) {
    if (divide ? value.scale < -kFarOutside : value.scale > kFarOutside) return value;
    value = apply(value, kLargePowersBinary[9]);
  }
  return apply(value, PowerOfTenBinary(static_cast<int>(magnitude)));
}

// Factors 10^4096 until what is left fits one power. A zero, an infinity or
// a (by then quiet) NaN comes out of every further factor as it went in,
// with no flag, so the factors stop there: three take any finite value to
// one of them (the largest to 0, the smallest subnormal to infinity), and
// any exponent costs at most four steps.
Ext80 ScaleByLargePowerOfTen(Ext80 value, int exponent) {
  const bool divide = exponent < 0;
  std::int64_t magnitude = divide ? -std::int64_t{exponent} : exponent;
  const auto apply = [divide](Ext80 x, Ext80 power) { return divide ? x / power : x * power; };
  for (; magnitude > kLargestFactorExponent; magnitude -= kLargestFactorExponent) {
    value = apply(value, kLargePowers[9]);
    const Ext80Class kind = ClassOf(value.Bits());
    if (kind != Ext80Class::kNormal && kind != Ext80Class::kSubnormal) return value;
  }
  return apply(value, PowerOfTen(static_cast<int>(magnitude)));
}

}  // namespace decimal

}  // namespace console
