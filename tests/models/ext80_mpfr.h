// Ext80 values for tests on any platform: exact conversions between Ext80
// and MPFR through the bit pattern, never through long double, and the few
// exact helpers (neighbours, scaling by powers of two, decimal constants)
// that tests would otherwise take from <cmath>.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <console/ext80.h>

#include "ext80/encoding.h"

namespace model {

// An MPFR number of a given precision that frees itself.
class MpfrNumber {
 public:
  explicit MpfrNumber(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
  ~MpfrNumber() { mpfr_clear(value_); }
  MpfrNumber(const MpfrNumber&) = delete;
  MpfrNumber& operator=(const MpfrNumber&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// MPFR's exponent range set to the format's for as long as it lives, so
// that mpfr_subnormalize gives its gradual underflow and a result beyond the
// largest finite one overflows: 2^-16445, the smallest subnormal, is
// 0.5 × 2^-16444, and 2^16384 the first value past the largest.
class Ext80ExponentRange {
 public:
  Ext80ExponentRange() : savedMin_(mpfr_get_emin()), savedMax_(mpfr_get_emax()) {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
  }
  ~Ext80ExponentRange() {
    mpfr_set_emin(savedMin_);
    mpfr_set_emax(savedMax_);
  }
  Ext80ExponentRange(const Ext80ExponentRange&) = delete;
  Ext80ExponentRange& operator=(const Ext80ExponentRange&) = delete;

 private:
  mpfr_exp_t savedMin_, savedMax_;
};

// SSSS:SSSSSSSSSSSSSSSS, sign and exponent then significand, for messages.
std::string Hex(console::Ext80Bits x);

// v := x exactly; v needs at least 64 bits of precision. Only for finite x.
void SetMpfr(mpfr_t v, console::Ext80 x);

// The Ext80 nearest to v (ties to even), with the format's subnormals,
// overflow to infinity and signed zeros.
console::Ext80 Ext80FromMpfr(const mpfr_t v, mpfr_rnd_t rounding = MPFR_RNDN);

// The Ext80 nearest to a decimal (or any MPFR-readable) text, correctly rounded.
console::Ext80 Ext80FromText(std::string_view text, mpfr_rnd_t rounding = MPFR_RNDN);

// Exact: a double is a subset of Ext80.
console::Ext80 Ext80FromDouble(double x);

// The next value up or down among the finite numbers and infinities.
console::Ext80 NextUp(console::Ext80 x);
console::Ext80 NextDown(console::Ext80 x);

// x × 2^power, rounded as the format does.
console::Ext80 ScaleByPowerOfTwo(console::Ext80 x, int power);

// x, through a call the compiler cannot see into: an operation on the result
// (or an argument made by one) happens at run time, with its flags.
console::Ext80 Opaque(console::Ext80 x);

// 0.1_ext80: the decimal literal correctly rounded to Ext80, the same on
// every platform, where a long double literal is the compiler's rounding.
console::Ext80 operator""_ext80(const char* literal);

inline constexpr console::Ext80 kLargestExt80 =
    console::Ext80::FromBits({0xFFFFFFFFFFFFFFFF, 0x7FFE});
inline constexpr console::Ext80 kSmallestNormalExt80 =
    console::Ext80::FromBits({0x8000000000000000, 0x0001});
inline constexpr console::Ext80Bits kSmallestSubnormalBits{1, 0};
inline constexpr console::Ext80Bits kInfinityBits{0x8000000000000000, 0x7FFF};
inline constexpr console::Ext80Bits kQuietNaNBits{0xC000000000000000, 0x7FFF};

}  // namespace model

namespace console {
// Test failures show the value and its bit pattern.
void PrintTo(const Ext80& x, std::ostream* out);
}  // namespace console
