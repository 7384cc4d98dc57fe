/*
 * Scales Ext80 values by powers of ten beyond the inline table and decides exactly whether a
 * binary value reaches a power of ten. Scaling is rounded Ext80 arithmetic, with the power put
 * together from table entries picked by the bits of the exponent. The comparison avoids floating
 * point: both sides become big naturals, differing bit lengths settle it at once, and equal
 * lengths lead to a shift and a limb-by-limb compare.
 */
#include "decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace console {
namespace {

// 10^(8·2^k) for k = 0..9, correctly rounded, as bit patterns.
constexpr Ext80 kLargePowers[10] = {
    Ext80::FromBits({0xBEBC200000000000, 0x4019}),  // 10^8
    Ext80::FromBits({0x8E1BC9BF04000000, 0x4034}),  // 10^16
    Ext80::FromBits({0x9DC5ADA82B70B59E, 0x4069}),  // 10^32
    Ext80::FromBits({0xC2781F49FFCFA6D5, 0x40D3}),  // 10^64
    Ext80::FromBits({0x93BA47C980E98CE0, 0x41A8}),  // 10^128
    Ext80::FromBits({0xAA7EEBFB9DF9DE8E, 0x4351}),  // 10^256
    Ext80::FromBits({0xE319A0AEA60E91C7, 0x46A3}),  // 10^512
    Ext80::FromBits({0xC976758681750C17, 0x4D48}),  // 10^1024
    Ext80::FromBits({0x9E8B3B5DC53D5DE5, 0x5A92}),  // 10^2048
    Ext80::FromBits({0xC46052028A20979B, 0x7525}),  // 10^4096
};
// Must match the last entry of kLargePowers, which ScaleByLargePowerOfTen uses for its first step.
constexpr int kLargestFactorExponent = 4096;

Ext80 PowerOfTen(int exponent) {  // 0 <= exponent <= 4096
  if (exponent < decimal::kTabledPowerCount)
    return decimal::kPowersOfTen[exponent];           // the same values
  // The low three bits pick an exact factor, the rest select table entries: 300 = 4 + 8·37 and 37
  // = 1 + 4 + 32, so the product is 10^4 × 10^8 × 10^32 × 10^256.
  Ext80 power = decimal::kPowersOfTen[exponent & 7];  // 10^0..10^7, exact
  int high = exponent >> 3;
  for (int k = 0; high != 0; ++k, high >>= 1) {
    if (high & 1) power *= kLargePowers[k];
  }
  return power;
}

// Naturals just wide enough for 5^4951 and the shifts that line it up with
// any Ext80 value: fixed storage, no allocation.
class Natural {
 public:
  // 12800 bits; 5^4951 takes 11496, which leaves room for a 64-bit significand factor and the
  // spare limb of ShiftLeft. No method checks the bound.
  static constexpr int kLimbs = 400;

  explicit Natural(std::uint64_t value) {
    // Only the limbs in use are ever read, so only they are set.
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    // The top limb in use is non-zero unless the number is 0; BitLength and Compare rely on that.
    size_ = limbs_[1] != 0 ? 2 : 1;
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      // Cannot overflow: (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void MultiplyByPowerOfFive(int exponent) {
    // The largest power of five that fits a limb; exponent 30 takes two such steps and a rest of
    // 5^4 = 625.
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
    // Runs from the top down because the shift is in place: a lower limb must be read before it is
    // overwritten.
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
  Natural left(significand);
  Natural right(1);
  if (decimalExponent < 0) left.MultiplyByPowerOfFive(-decimalExponent);
  if (decimalExponent > 0) right.MultiplyByPowerOfFive(decimalExponent);
  const int shift = binaryExponent - decimalExponent;
  if (shift >= 0) {
    // Unequal lengths decide without shifting, which also bounds the shift: the shifted side only
    // grows to the other's length. For 2^63 × 2^30 against 10^28, shift is 2 and both have 66
    // bits, so the limbs decide: 2^65 is below 5^28, hence false.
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

Ext80 ScaleByLargePowerOfTen(Ext80 value, int exponent) {
  const bool divide = exponent < 0;
  int magnitude = divide ? -exponent : exponent;
  // 10^4940 itself exceeds the Ext80 range, so exponent -4940 divides by 10^4096 and then by
  // 10^844.
  if (magnitude > kLargestFactorExponent) {
    value = divide ? value / kLargePowers[9] : value * kLargePowers[9];
    magnitude -= kLargestFactorExponent;
  }
  // PowerOfTen accepts at most 4096, hence the cap.
  const Ext80 power = PowerOfTen(std::min(magnitude, kLargestFactorExponent));
  return divide ? value / power : value * power;
}

}  // namespace decimal

}  // namespace console
