/*
 * Works out a decimal number by gathering its digits into a 64-bit MPFR value, then multiplying or
 * dividing it by powers of ten held in values of the same kind. Each operation is settled before
 * the next uses its result. Settling and overflow both go by MPFR's exponent range in force. An
 * overflow travels on as an infinity and becomes a failed result only at the end.
 */
#include "parse_number_model.h"

#include <mpfr.h>

#include "ext80_mpfr.h"

namespace model {
namespace {


// A 64-bit MPFR number whose every operation rounds as one Ext80 operation:
// once to 64 bits in the range above, then onto the subnormals' coarser
// grid with the first rounding's direction known, so never twice.
class Ext80Value {
 public:
  Ext80Value() {
    mpfr_init2(v_, 64);
    // mpfr_init2 leaves a NaN, which would survive every later product and sum; +0 lets the digits
    // start from nothing.
    mpfr_set_zero(v_, 1);
  }
  ~Ext80Value() { mpfr_clear(v_); }
  Ext80Value(const Ext80Value&) = delete;
  Ext80Value& operator=(const Ext80Value&) = delete;

  void TimesTenPlus(unsigned long digit) {
    Settle(mpfr_mul_ui(v_, v_, 10, MPFR_RNDN));
    Settle(mpfr_add_ui(v_, v_, digit, MPFR_RNDN));
  }
  void SetPowerOfTen(unsigned long exponent) {
    Settle(mpfr_ui_pow_ui(v_, 10, exponent, MPFR_RNDN));
  }
  void Multiply(const Ext80Value& factor) { Settle(mpfr_mul(v_, v_, factor.v_, MPFR_RNDN)); }
  void Divide(const Ext80Value& divisor) { Settle(mpfr_div(v_, v_, divisor.v_, MPFR_RNDN)); }
  bool IsInfinite() const { return mpfr_inf_p(v_) != 0; }
  console::Ext80 ToExt80() const { return Ext80FromMpfr(v_); }  // already one, exactly

 private:
  void Settle(int ternary) { mpfr_subnormalize(v_, ternary, MPFR_RNDN); }
  mpfr_t v_;
};

constexpr long kLargestFactor = 4096;
constexpr long kLargestTabledPower = 31;

void PowerOfTen(long exponent, Ext80Value& power) {  // 0 <= exponent <= 4096
  if (exponent <= kLargestTabledPower) {
    power.SetPowerOfTen(static_cast<unsigned long>(exponent));
    return;
  }
  // For 100 this is 10^4, and high is 12, binary 1100: 10^8 and 10^16 are passed over, 10^32 and
  // 10^64 multiplied in, and 4 + 32 + 64 = 100.
  power.SetPowerOfTen(static_cast<unsigned long>(exponent % 8));
  long high = exponent / 8;
  for (unsigned long factorExponent = 8; high != 0; high /= 2, factorExponent *= 2) {
    if (high % 2 == 0) continue;
    Ext80Value factor;
    factor.SetPowerOfTen(factorExponent);
    power.Multiply(factor);
  }
}

}  // namespace

DefinedNumber NumberByDefinition(bool negative, std::string_view digits, long scale) {
  const Ext80ExponentRange range;
  Ext80Value value;
  for (const char digit : digits) value.TimesTenPlus(static_cast<unsigned long>(digit - '0'));
  const bool divide = scale < 0;
  long magnitude = divide ? -scale : scale;
  const auto apply = [divide, &value](const Ext80Value& power) {
    if (divide) {
      value.Divide(power);
    } else {
      value.Multiply(power);
    }
  };
  Ext80Value largestFactor;
  PowerOfTen(kLargestFactor, largestFactor);
  // With exactly 4096 left the loop stops, as PowerOfTen still takes that; a scale of 5000 gives
  // one large factor and then 10^904.
  for (; magnitude > kLargestFactor; magnitude -= kLargestFactor) apply(largestFactor);
  Ext80Value power;
  PowerOfTen(magnitude, power);
  apply(power);
  // An infinity stays one through finite factors and divisors, so this one check covers the digits
  // and the scaling.
  if (value.IsInfinite()) return DefinedNumber{false, console::Ext80{}};
  const console::Ext80 result = value.ToExt80();
  return DefinedNumber{true, negative ? -result : result};
}

}  // namespace model
