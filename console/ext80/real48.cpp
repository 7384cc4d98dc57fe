#include "real48.h"

#include "ext80/arithmetic.h"
#include "ext80_bits.h"
#include "failure.h"
#include "functions/functions.h"

namespace console {
namespace {

constexpr int kReal48Bias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr std::uint64_t kSignificandLimit = std::uint64_t{1} << (kFractionBits + 1);

Real48 PackReal48(bool negative, unsigned biasedExponent, std::uint64_t fraction) {
  return Real48FromWords(
      static_cast<std::uint16_t>(biasedExponent | ((fraction & 0xFF) << 8)),
      static_cast<std::uint16_t>(fraction >> 8),
      static_cast<std::uint16_t>(((fraction >> 24) & 0x7FFF) | (negative ? 0x8000 : 0)));
}

// The functions are computed on the bit pattern, the same on either back end;
// the conditions they meet join the working arithmetic's flags.
Ext80 WithConditionsRaised(Ext80Bits (*function)(Ext80Bits, ArithmeticFlags&), Ext80 x) {
  ArithmeticFlags flags = 0;
  const Ext80 result = Ext80::FromBits(function(x.Bits(), flags));
  arithmetic::RaiseFlags(flags);
  return result;
}

}  // namespace

Ext80 LoadReal48(Real48 r) {
  const unsigned exponent = r.words[0] & 0xFF;
  if (exponent == 0) return Ext80{};
  const std::uint64_t fraction = (std::uint64_t{r.words[0]} >> 8) |
                                 (std::uint64_t{r.words[1]} << 8) |
                                 (std::uint64_t{r.words[2] & 0x7FFFu} << 24);
  const std::uint64_t significand = (kSignificandLimit >> 1 | fraction) << (63 - kFractionBits);
  return Ext80::FromBits(
      MakeExt80Bits((r.words[2] & 0x8000) != 0,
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
  if (biased <= 0) return {kReal48Zero, false};
  constexpr int kDroppedBits = 63 - kFractionBits;
  std::uint64_t kept = significand >> kDroppedBits;
  kept += (significand >> (kDroppedBits - 1)) & 1;  // ties away from zero
  if (kept == kSignificandLimit) {
    kept >>= 1;
    ++biased;
  }
  if (biased > 255) return {kReal48Zero, true};
  return {PackReal48(parts.negative, static_cast<unsigned>(biased), kept & kFractionMask), false};
}

Real48 StoreReal48(Ext80 x, Place place) {
  CheckArithmetic(place);
  const Real48Rounding rounded = RoundToReal48(x);
  if (rounded.overflow) FailRun(kErrorOverflow, place);
  return rounded.value;
}

void StartArithmetic() {
  arithmetic::Start();
}

void CheckArithmetic(Place place) {
  const ArithmeticFlags faults = arithmetic::RaisedFaults();
  if (faults == 0) return;
  // The x87's own priority: invalid operation before zero divide before overflow.
  if (faults & kFlagInvalid) FailRun(kErrorInvalidOperation, place);
  if (faults & kFlagZeroDivide) FailRun(kErrorDivisionByZero, place);
  FailRun(kErrorOverflow, place);
}

Ext80 Square(Ext80 x) {
  return x * x;
}
Ext80 AbsoluteValue(Ext80 x) {
  return arithmetic::Absolute(x);
}
Ext80 ArcTangent(Ext80 x) {
  return WithConditionsRaised(functions::ArcTangent, x);
}
Ext80 Cosine(Ext80 x) {
  return WithConditionsRaised(functions::Cosine, x);
}
// The x87 takes the logarithm of 0 as a division by zero; here, as for any
// number that is not positive, it is an invalid operation.
Ext80 NaturalLogarithm(Ext80 x) {
  return WithConditionsRaised(functions::NaturalLogarithm, x);
}

}  // namespace console
