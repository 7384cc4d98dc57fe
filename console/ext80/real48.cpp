/*
 * Converts between Ext80 and a six-byte real by way of a 48-bit integer: biased exponent in bits 0
 * to 7, fraction in bits 8 to 46, sign in bit 47. Loading is exact; storing rounds to 40
 * significant bits, and RoundToReal48 reports overflow as a flag that StoreReal48 turns into a
 * failed run.
 */
#include <bit>

#include <console/failure.h>
#include <console/real48.h>

#include "ext80/arithmetic.h"
#include "ext80/encoding.h"
#include "ext80/working_arithmetic.h"

namespace console {
namespace {

// Exponent byte 129 stands for 2^0, so 1.0 has byte 129 and fraction 0.
constexpr int kReal48Bias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr std::uint64_t kSignificandLimit = std::uint64_t{1} << (kFractionBits + 1);

// The six bytes as one number, byte i in bits 8i..8i+7.
std::uint64_t NumberOf(Real48 r) {
  std::uint64_t number = 0;
  for (int i = 0; i < 6; ++i) number |= std::uint64_t{r.bytes[i]} << (8 * i);
  return number;
}

Real48 Real48OfNumber(std::uint64_t number) {
  Real48 r;
  for (int i = 0; i < 6; ++i) r.bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
  return r;
}

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 47;

Real48 PackReal48(bool negative, unsigned biasedExponent, std::uint64_t fraction) {
  return Real48OfNumber(biasedExponent | fraction << 8 | (negative ? kSignBit : 0));
}

}  // namespace

Ext80 LoadReal48(Real48 r) {
  const std::uint64_t number = NumberOf(r);
  const unsigned exponent = number & 0xFF;
  // Exponent 0 decides alone, whatever the sign and fraction hold: the format has no subnormals.
  if (exponent == 0) return Ext80{};
  const std::uint64_t fraction = (number >> 8) & kFractionMask;
  // The implied leading bit joins at bit 39, and the shift by 24 takes it to bit 63.
  const std::uint64_t significand = (kSignificandLimit >> 1 | fraction) << (63 - kFractionBits);
  return Ext80::FromBits(
      MakeExt80Bits((number & kSignBit) != 0,
                    static_cast<int>(exponent) - kReal48Bias + kExt80ExponentBias, significand));
}

Real48Rounding RoundToReal48(Ext80 x) {
  // Subnormals lie far below 2^-128; taken apart like the normals, they
  // keep the exponent arithmetic below honest all the same.
  const Ext80Parts parts = Unpack(x.Bits());
  if (parts.kind == Ext80Class::kZero) return {kReal48Zero, false};
  if (!IsNumber(parts.kind)) return {kReal48Zero, true};
  const std::uint64_t significand = parts.significand;

  int biased = parts.exponent + kReal48Bias;
  // Tested before rounding, so a value just under 2^-128 gives zero even where rounding would have
  // reached 2^-128.
  if (biased <= 0) return {kReal48Zero, false};
  constexpr int kDroppedBits = 63 - kFractionBits;
  std::uint64_t kept = significand >> kDroppedBits;
  kept += (significand >> (kDroppedBits - 1)) & 1;  // ties away from zero
  // A significand of forty ones rounds up to 2^40; halving it and raising the exponent keeps the
  // value.
  if (kept == kSignificandLimit) {
    kept >>= 1;
    ++biased;
  }
  // Must follow the carry, which can turn 255 into 256, too wide for the exponent byte.
  if (biased > 255) return {kReal48Zero, true};
  return {PackReal48(parts.negative, static_cast<unsigned>(biased), kept & kFractionMask), false};
}

Real48 StoreReal48(Ext80 x, Place place) {
  CheckArithmetic(place);
  const Real48Rounding rounded = RoundToReal48(x);
  if (rounded.overflow) FailRun(kErrorOverflow, place);
  return rounded.value;
}

}  // namespace console
