/*
 * Scales the magnitude so that its 40 significant bits form an integer, rounds it, and packs
 * exponent, fraction and sign into six bytes. Non-finite values and exponents too large for a byte
 * set the overflow flag and leave the bytes zero.
 */
#include "real48_model.h"

#include <gmp.h>

#include <cmath>

#include "ext80_mpfr.h"

namespace model {

Stored StoreReal48(const mpfr_t value) {
  Stored result;
  if (!mpfr_number_p(value)) {
    result.overflow = true;
    return result;
  }
  const mpfr_prec_t precision = mpfr_get_prec(value) + 64;
  mpfr_t v, t, floor;
  mpfr_inits2(precision, v, t, floor, nullptr);
  mpfr_abs(v, value, MPFR_RNDN);
  const bool negative = mpfr_signbit(value) != 0;
  // The smallest stored value, 2^-128, has exponent byte 1; anything below it becomes zero and
  // loses its sign.
  if (mpfr_zero_p(v) || mpfr_cmp_ui_2exp(v, 1, -128) < 0) {
    mpfr_clears(v, t, floor, nullptr);
    return result;  // the canonical zero
  }
  // v = m × 2^e with m in [1/2, 1): 2^(e-1) <= v < 2^e.
  long e2 = mpfr_get_exp(v) - 1;
  mpfr_mul_2si(t, v, 39 - e2, MPFR_RNDN);  // t in [2^39, 2^40), exact
  mpfr_floor(floor, t);
  mpfr_sub(floor, t, floor, MPFR_RNDN);
  result.fractionOfUnit = mpfr_get_d(floor, MPFR_RNDN);
  mpfr_round(t, t);  // nearest, ties away from zero
  // Rounding up from all ones reaches 2^40; halving restores 40 bits.
  if (mpfr_cmp_ui_2exp(t, 1, 40) >= 0) {
    mpfr_div_2ui(t, t, 1, MPFR_RNDN);
    ++e2;
  }
  const long biased = e2 + 129;
  if (biased > 255) {
    result.overflow = true;
  } else {
    mpz_t n;
    mpz_init(n);
    mpfr_get_z(n, t, MPFR_RNDN);
    // Bit 39 is set in every result, so it is dropped and its place holds the sign: −1 is stored
    // as 81 00 00 00 00 80.
    mpz_clrbit(n, 39);
    std::uint64_t fraction = 0;
    mpz_export(&fraction, nullptr, -1, sizeof fraction, 0, 0, n);
    mpz_clear(n);
    result.bytes[0] = static_cast<std::uint8_t>(biased);
    for (int i = 0; i < 5; ++i)
      result.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
    if (negative) result.bytes[5] |= 0x80;
  }
  mpfr_clears(v, t, floor, nullptr);
  return result;
}

Stored StoreReal48(console::Ext80 x) {
  mpfr_t v;
  mpfr_init2(v, 64);
  SetMpfr(v, x);
  const Stored stored = StoreReal48(v);
  mpfr_clear(v);
  return stored;
}

bool NearMidpoint(const Stored& stored, double margin) {
  return std::fabs(stored.fractionOfUnit - 0.5) < margin;
}

}  // namespace model
