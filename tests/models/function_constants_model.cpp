/*
 * Computes reference constants with MPFR and GMP as fixed-point words, most significant first. A
 * Constant is the value times 2^512 in two's complement, its top word holding the integer part and
 * sign. Irrational values are computed at 1024 bits and rounded to nearest by WordsOf, while
 * reciprocals are floored integer quotients; both paths end in WordsOfInteger. The words of 2/π
 * have a length and precision of their own and are truncated.
 */
#include "function_constants_model.h"

#include <gmp.h>
#include <mpfr.h>

#include "ext80_mpfr.h"

namespace model {
namespace {

using console::functions::tables::kWords;

constexpr int kFractionBits = 32 * (kWords - 1);
// Far more than the 512 bits kept, so the one rounding is to nearest of the
// true value.
constexpr mpfr_prec_t kPrecision = 1024;

// At the working precision above.
class Number : public MpfrNumber {
 public:
  Number() : MpfrNumber(kPrecision) {}
};

// A non-negative integer below 2^(32 × 17 − 1), or a negative one above
// −2^(32 × 17 − 1), as 17 words of two's complement, most significant first.
Constant WordsOfInteger(mpz_t scaled) {
  // Adding 2^544 gives the two's complement: −1 becomes 2^544 − 1, all words FFFFFFFF. It must
  // come before the loop, since mpz_get_ui ignores the sign.
  if (mpz_sgn(scaled) < 0) {
    mpz_t modulus;
    mpz_init(modulus);
    mpz_ui_pow_ui(modulus, 2, 32 * kWords);
    mpz_add(scaled, scaled, modulus);
    mpz_clear(modulus);
  }
  Constant words{};
  for (int k = kWords - 1; k >= 0; --k) {
    // The mask matters where unsigned long has 64 bits. Each pass takes the lowest word and shifts
    // it out, so the caller's integer is used up.
    words[k] = static_cast<std::uint32_t>(mpz_get_ui(scaled) & 0xFFFFFFFFu);
    mpz_fdiv_q_2exp(scaled, scaled, 32);
  }
  return words;
}

// round(v × 2^512) as 17 words.
Constant WordsOf(mpfr_ptr v) {
  mpz_t scaled;
  mpz_init(scaled);
  // Scales v in place, so the caller's number no longer holds the constant afterwards.
  mpfr_mul_2si(v, v, kFractionBits, MPFR_RNDN);
  mpfr_get_z(scaled, v, MPFR_RNDN);
  const Constant words = WordsOfInteger(scaled);
  mpz_clear(scaled);
  return words;
}

// floor(2^512 / divisor) as 17 words.
Constant FloorOfTwoToThe512Over(const mpz_t divisor) {
  mpz_t quotient;
  mpz_init(quotient);
  mpz_ui_pow_ui(quotient, 2, kFractionBits);
  mpz_fdiv_q(quotient, quotient, divisor);
  const Constant words = WordsOfInteger(quotient);
  mpz_clear(quotient);
  return words;
}

}  // namespace

Constant PiOverTwo() {
  Number v;
  mpfr_const_pi(v.get(), MPFR_RNDN);
  mpfr_div_2ui(v.get(), v.get(), 1, MPFR_RNDN);
  return WordsOf(v.get());
}

Constant Ln2() {
  Number v;
  mpfr_const_log2(v.get(), MPFR_RNDN);
  return WordsOf(v.get());
}

Constant OfSixtyFourths(Function f, int j) {
  Number v;
  // j/64 is exact in binary, so the function sees the true argument: j = 16 gives 0.25.
  mpfr_set_si_2exp(v.get(), j, -6, MPFR_RNDN);
  switch (f) {
    case Function::kArcTangent:
      mpfr_atan(v.get(), v.get(), MPFR_RNDN);
      break;
    case Function::kSine:
      mpfr_sin(v.get(), v.get(), MPFR_RNDN);
      break;
    case Function::kCosine:
      mpfr_cos(v.get(), v.get(), MPFR_RNDN);
      break;
  }
  return WordsOf(v.get());
}

Constant TwoToSixtyFourths(int j) {
  Number v;
  mpfr_set_si_2exp(v.get(), j, -6, MPFR_RNDN);
  mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
  return WordsOf(v.get());
}

Constant TwoToFourThousandNinetySixths(int j) {
  Number v;
  mpfr_set_si_2exp(v.get(), j, -12, MPFR_RNDN);
  mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
  return WordsOf(v.get());
}

// The result is −ln(multiplier / 2^bits): 3 with 2 bits gives −ln 0.75, about 0.288. A multiplier
// above 2^bits gives a negative constant, and zero is not allowed, its logarithm being infinite.
Constant MinusLogOf(std::uint32_t multiplier, int bits) {
  Number v;
  mpfr_set_ui_2exp(v.get(), multiplier, -bits, MPFR_RNDN);
  mpfr_log(v.get(), v.get(), MPFR_RNDN);
  mpfr_neg(v.get(), v.get(), MPFR_RNDN);
  return WordsOf(v.get());
}

std::array<std::uint32_t, console::functions::tables::kTwoOverPiWordCount> TwoOverPiWords() {
  constexpr int kCount = console::functions::tables::kTwoOverPiWordCount;
  mpfr_t v;
  // 128 bits beyond those kept, so that the rounding errors of π and of the division stay far
  // below the last word.
  mpfr_init2(v, 32 * kCount + 128);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_ui_div(v, 2, v, MPFR_RNDN);
  mpfr_mul_2si(v, v, 32 * kCount, MPFR_RNDN);
  mpz_t scaled;
  mpz_init(scaled);
  // Truncated, not rounded, so the words are the leading bits of 2/π itself. As 2/π is below 1,
  // there is no integer word.
  mpfr_get_z(scaled, v, MPFR_RNDZ);
  std::array<std::uint32_t, kCount> words{};
  for (int k = kCount - 1; k >= 0; --k) {
    words[k] = static_cast<std::uint32_t>(mpz_get_ui(scaled) & 0xFFFFFFFFu);
    mpz_fdiv_q_2exp(scaled, scaled, 32);
  }
  mpz_clear(scaled);
  mpfr_clear(v);
  return words;
}

Constant FloorOfReciprocal(int k) {
  // Zero has no reciprocal and would divide by zero below, so its entry is all zeros. k = 1 gives
  // exactly 1, a top word of 1.
  if (k == 0) return Constant{};
  mpz_t divisor;
  mpz_init_set_ui(divisor, static_cast<unsigned long>(k));
  const Constant words = FloorOfTwoToThe512Over(divisor);
  mpz_clear(divisor);
  return words;
}

Constant FloorOfInverseFactorial(int k) {
  mpz_t divisor;
  mpz_init(divisor);
  // 0! is 1, so k = 0 needs no special case. From k = 99 the factorial exceeds 2^512 and the floor
  // is zero.
  mpz_fac_ui(divisor, static_cast<unsigned long>(k));
  const Constant words = FloorOfTwoToThe512Over(divisor);
  mpz_clear(divisor);
  return words;
}

}  // namespace model
