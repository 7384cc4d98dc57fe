/*
 * Moves Ext80 values in and out of MPFR by their bit patterns and builds the other helpers on
 * those two conversions. SetMpfr loads a finite value exactly; Ext80FromMpfr rounds back to the
 * format, and decimal text, doubles, scaled values and the neighbours of nonzero values all come
 * out through it. It narrows MPFR's exponent range while it works, and restores the saved range
 * before returning.
 */
#include "ext80_mpfr.h"

#include <gmp.h>

#include <bit>
#include <cstdio>
#include <string>

namespace model {

using console::Ext80;
using console::Ext80Bits;

std::string Hex(console::Ext80Bits x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.signAndExponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

void SetMpfr(mpfr_t v, Ext80 x) {
  const Ext80Bits bits = x.Bits();
  mpz_t significand;
  mpz_init(significand);
  mpz_import(significand, 1, 1, sizeof bits.significand, 0, 0, &bits.significand);
  if (console::IsNegative(bits)) mpz_neg(significand, significand);
  mpfr_set_z_2exp(v, significand, console::SignificandScaleOf(bits), MPFR_RNDN);
  // A GMP integer has no signed zero, so negating it above does nothing for −0; the sign is set on
  // the MPFR number instead.
  if (bits.significand == 0 && console::IsNegative(bits)) mpfr_neg(v, v, MPFR_RNDN);
  mpz_clear(significand);
}

Ext80 Ext80FromMpfr(const mpfr_t v, mpfr_rnd_t rounding) {
  const bool negative = mpfr_signbit(v) != 0;
  // Tested first, so the sign of a NaN is dropped and one fixed pattern comes back.
  if (mpfr_nan_p(v)) return Ext80::FromBits(kQuietNaNBits);
  if (mpfr_inf_p(v)) {
    return Ext80::FromBits(console::MakeExt80Bits(negative, 0x7FFF, kInfinityBits.significand));
  }
  if (mpfr_zero_p(v)) return Ext80::FromBits(console::MakeExt80Bits(negative, 0, 0));
  // Round to 64 bits within the format's exponent range, subnormals included.
  mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
  mpfr_set_emin(-16444);  // MPFR's exponent of 2^-16445 (significand in [1/2, 1))
  mpfr_set_emax(16384);
  mpfr_t r;
  mpfr_init2(r, 64);
  const int inexact = mpfr_set(r, v, rounding);
  // r was already rounded once to 64 bits. The ternary value from mpfr_set tells on which side, so
  // cutting a subnormal to fewer bits does not round twice.
  mpfr_subnormalize(r, inexact, rounding);
  Ext80 result;
  // Tested again on r because rounding can carry: 2^16384 − 2^16319 is finite in v, but to nearest
  // it rounds up past the exponent range.
  if (mpfr_inf_p(r)) {
    result = Ext80::FromBits(console::MakeExt80Bits(negative, 0x7FFF, kInfinityBits.significand));
  } else if (mpfr_zero_p(r)) {
    result = Ext80::FromBits(console::MakeExt80Bits(negative, 0, 0));
  } else {
    mpz_t significand;
    mpz_init(significand);
    mpfr_exp_t exponent = mpfr_get_z_2exp(significand, r);  // |r| = significand × 2^exponent
    mpz_abs(significand, significand);
    // Normalise to 64 bits, then lower into the subnormal range if needed.
    const auto bitCount = static_cast<long>(mpz_sizeinbase(significand, 2));
    mpz_mul_2exp(significand, significand, static_cast<mp_bitcnt_t>(64 - bitCount));
    exponent -= 64 - bitCount;
    long biased = exponent + 63 + console::kExt80ExponentBias;
    // Field 0 has the scale of field 1, hence the shift by 1 − biased. For 2^-16445 the
    // significand 2^63 comes with exponent −16508, so biased is −62 and a shift by 63 leaves 1.
    if (biased <= 0) {
      mpz_tdiv_q_2exp(significand, significand, static_cast<mp_bitcnt_t>(1 - biased));  // exact
      biased = 0;
    }
    std::uint64_t word = 0;
    mpz_export(&word, nullptr, 1, sizeof word, 0, 0, significand);
    result = Ext80::FromBits(console::MakeExt80Bits(negative, static_cast<int>(biased), word));
    mpz_clear(significand);
  }
  mpfr_clear(r);
  mpfr_set_emin(savedMin);
  mpfr_set_emax(savedMax);
  return result;
}

Ext80 Ext80FromText(std::string_view text, mpfr_rnd_t rounding) {
  mpfr_t v;
  mpfr_init2(v, 20000);
  // A string_view need not end in a null character, which mpfr_set_str relies on, hence the copy.
  // The 20000 bits keep this first rounding far below the one that follows.
  mpfr_set_str(v, std::string(text).c_str(), 10, MPFR_RNDN);
  const Ext80 result = Ext80FromMpfr(v, rounding);
  mpfr_clear(v);
  return result;
}

Ext80 Opaque(Ext80 x) {
  // A compiler barrier on top of the separate file, should the tests be linked
  // with link-time optimisation.
  asm volatile("" : : "r"(&x) : "memory");
  // The asm was given the address of x and clobbers memory, so the compiler must reload x here and
  // cannot carry over a value it knew.
  return x;
}

// A raw literal operator gets the digits as characters, before any conversion to a floating type.
Ext80 operator""_ext80(const char* literal) {
  return Ext80FromText(literal);
}

Ext80 Ext80FromDouble(double x) {
  mpfr_t v;
  mpfr_init2(v, 64);
  mpfr_set_d(v, x, MPFR_RNDN);
  const Ext80 result = Ext80FromMpfr(v);
  mpfr_clear(v);
  return result;
}

namespace {

// Steps the encoding of a finite value one unit away from zero or towards it.
Ext80 Step(Ext80 x, bool up) {
  const Ext80Bits bits = x.Bits();
  // Either zero steps to the smallest subnormal, positive going up and negative going down; the
  // zero's own sign does not matter.
  if (bits.significand == 0 && console::BiasedExponentOf(bits) == 0) {
    const Ext80Bits tiny = console::MakeExt80Bits(!up, 0, 1);
    return Ext80::FromBits(tiny);
  }
  const bool awayFromZero = up != console::IsNegative(bits);
  mpfr_t v;
  mpfr_init2(v, 64);
  SetMpfr(v, x);
  // Within the format, the neighbour is at most one 2^-16445 step below 2^-16382.
  mpfr_t step;
  mpfr_init2(step, 64);
  const Ext80Bits magnitude{bits.significand,
                            static_cast<std::uint16_t>(bits.signAndExponent & 0x7FFF)};
  int scale = console::SignificandScaleOf(magnitude);
  // From 1 the step up is 2^-63, but the step down is 2^-64. Biased exponent 1 is left out because
  // the subnormals below it keep the same spacing.
  if (!awayFromZero && bits.significand == console::kExt80IntegerBit &&
      console::BiasedExponentOf(bits) > 1) {
    --scale;  // just below a power of two the spacing halves
  }
  mpfr_set_ui_2exp(step, 1, scale, MPFR_RNDN);
  if (up) {
    mpfr_add(v, v, step, MPFR_RNDN);
  } else {
    mpfr_sub(v, v, step, MPFR_RNDN);
  }
  const Ext80 result = Ext80FromMpfr(v);
  mpfr_clears(v, step, nullptr);
  return result;
}

}  // namespace

Ext80 NextUp(Ext80 x) {
  return Step(x, true);
}
Ext80 NextDown(Ext80 x) {
  return Step(x, false);
}

Ext80 ScaleByPowerOfTwo(Ext80 x, int power) {
  mpfr_t v;
  mpfr_init2(v, 64);
  SetMpfr(v, x);
  mpfr_mul_2si(v, v, power, MPFR_RNDN);  // exact in MPFR's unbounded exponent
  const Ext80 result = Ext80FromMpfr(v);
  mpfr_clear(v);
  return result;
}

}  // namespace model

void console::PrintTo(const Ext80& x, std::ostream* out) {
  const Ext80Bits bits = x.Bits();
  char text[96];
  if (IsFinite(bits)) {
    mpfr_t v;
    mpfr_init2(v, 64);
    model::SetMpfr(v, x);
    // 21 significant digits are enough to tell apart any two values of 64-bit precision.
    mpfr_snprintf(text, sizeof text, "%.21Rg", v);
    mpfr_clear(v);
  } else {
    std::snprintf(text, sizeof text, "%s", "(not finite)");
  }
  char pattern[40];
  std::snprintf(pattern, sizeof pattern, " [%04X:%016llX]", bits.signAndExponent,
                static_cast<unsigned long long>(bits.significand));
  *out << text << pattern;
}
