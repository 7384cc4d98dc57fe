// Writes tests/functions/precise_attempt_arguments.h from MPFR, once at development
// time: find_precise_attempt_arguments > tests/functions/precise_attempt_arguments.h,
// then clang-format -i on it.
//
// An argument forces the functions' precise attempt when its result lies so
// near a rounding boundary (a midpoint of the 64-bit grid) that the first
// attempt's error bound, a few units of 2^-128 relative to the result, cannot
// tell the rounding: nearer than 2^-63 of an ulp does. Such arguments are
// some 2^-62 of all, so they are constructed, not drawn: where a function is
// its argument plus a small smooth term (atan and cos near 0, atan near ∞),
// one step of the argument moves that term by far less than an ulp, and the
// argument whose term is a half-integer number of ulps is found by bisection;
// near 1, the logarithm's arguments are few enough to try one by one, and
// the exponential's near 0 are the logarithms of the midpoints. MPFR alone
// judges each: the functions under test play no part here.
#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ext80/encoding.h"
#include "ext80_mpfr.h"

namespace {

using console::Ext80;
using console::Ext80Bits;

constexpr mpfr_prec_t kPrecision = 400;
// Kept when nearer a midpoint than 2^-kNearness of an ulp.
constexpr double kNearness = 63;

// At the working precision above.
class Number : public model::MpfrNumber {
 public:
  Number() : MpfrNumber(kPrecision) {}
};

enum class Function { kArcTangent, kCosine, kNaturalLogarithm, kSine, kExponential };

void Evaluate(Function f, mpfr_ptr result, mpfr_ptr x) {
  switch (f) {
    case Function::kArcTangent:
      mpfr_atan(result, x, MPFR_RNDN);
      break;
    case Function::kCosine:
      mpfr_cos(result, x, MPFR_RNDN);
      break;
    case Function::kNaturalLogarithm:
      mpfr_log(result, x, MPFR_RNDN);
      break;
    case Function::kSine:
      mpfr_sin(result, x, MPFR_RNDN);
      break;
    case Function::kExponential:
      mpfr_exp(result, x, MPFR_RNDN);
      break;
  }
}

// log2 of |f(x) − the nearest midpoint| in ulps of f(x) at 64 bits.
double Log2DistanceToMidpoint(Function f, Ext80 x) {
  Number v, result, scaled;
  model::SetMpfr(v.get(), x);
  Evaluate(f, result.get(), v.get());
  mpfr_abs(result.get(), result.get(), MPFR_RNDN);
  // result in [2^(e−1), 2^e): its ulp is 2^(e−64).
  const mpfr_exp_t e = mpfr_get_exp(result.get());
  mpfr_mul_2si(scaled.get(), result.get(), 64 - e, MPFR_RNDN);
  mpfr_frac(scaled.get(), scaled.get(), MPFR_RNDN);
  mpfr_sub_d(scaled.get(), scaled.get(), 0.5, MPFR_RNDN);
  mpfr_abs(scaled.get(), scaled.get(), MPFR_RNDN);
  if (mpfr_zero_p(scaled.get())) return -1e9;
  long exponent = 0;
  const double mantissa = mpfr_get_d_2exp(&exponent, scaled.get(), MPFR_RNDN);
  return std::log2(mantissa) + static_cast<double>(exponent);
}

// m × 2^(e − 63) for m in [2^63, 2^64], as a real.
void SetScaled(mpfr_ptr x, mpfr_ptr m, int e) {
  mpfr_mul_2si(x, m, e - 63, MPFR_RNDN);
}

// The real m in [2^63, 2^64] where an increasing term(m) meets target, by
// bisection (the term is given m and writes its value).
using Term = std::function<void(mpfr_ptr value, mpfr_ptr m)>;

void Bisect(const Term& term, mpfr_ptr target, mpfr_ptr m) {
  Number low, high, value;
  mpfr_set_ui_2exp(low.get(), 1, 63, MPFR_RNDN);
  mpfr_set_ui_2exp(high.get(), 1, 64, MPFR_RNDN);
  for (int i = 0; i < 200; ++i) {
    mpfr_add(m, low.get(), high.get(), MPFR_RNDN);
    mpfr_div_2ui(m, m, 1, MPFR_RNDN);
    term(value.get(), m);
    if (mpfr_cmp(value.get(), target) < 0) {
      mpfr_set(low.get(), m, MPFR_RNDN);
    } else {
      mpfr_set(high.get(), m, MPFR_RNDN);
    }
  }
}

struct Found {
  Ext80Bits x;
  double log2Distance;
};

// The integer nearest a midpoint among those next to a real m, at
// exponent e, if it is near enough.
void KeepNearest(Function f, mpfr_ptr m, int e, std::vector<Found>& found) {
  Number rounded;
  mpfr_round(rounded.get(), m);
  Found nearest{{0, 0}, 0};
  for (int step = -2; step <= 2; ++step) {
    Number candidate;
    mpfr_add_si(candidate.get(), rounded.get(), step, MPFR_RNDN);
    if (mpfr_cmp_ui_2exp(candidate.get(), 1, 63) < 0 ||
        mpfr_cmp_ui_2exp(candidate.get(), 1, 64) >= 0) {
      continue;
    }
    std::uint64_t significand = 0;
    mpz_t z;
    mpz_init(z);
    mpfr_get_z(z, candidate.get(), MPFR_RNDN);
    mpz_export(&significand, nullptr, 1, sizeof significand, 0, 0, z);
    mpz_clear(z);
    const Ext80Bits x = console::MakeExt80Bits(false, e + console::kExt80ExponentBias, significand);
    const double distance = Log2DistanceToMidpoint(f, Ext80::FromBits(x));
    if (distance < nearest.log2Distance) nearest = {x, distance};
  }
  if (nearest.log2Distance < -kNearness) found.push_back(nearest);
}

// Every half-integer the term takes over the significands at exponent e.
void SolveForHalves(Function f, int e, const Term& term, std::vector<Found>& found) {
  Number m, lowest, highest, target;
  mpfr_set_ui_2exp(m.get(), 1, 63, MPFR_RNDN);
  term(lowest.get(), m.get());
  mpfr_set_ui_2exp(m.get(), 1, 64, MPFR_RNDN);
  term(highest.get(), m.get());
  const long first = static_cast<long>(std::ceil(mpfr_get_d(lowest.get(), MPFR_RNDD) - 0.5));
  const long last = static_cast<long>(std::floor(mpfr_get_d(highest.get(), MPFR_RNDU) - 0.5));
  for (long n = first; n <= last; ++n) {
    mpfr_set_si(target.get(), n, MPFR_RNDN);
    mpfr_add_d(target.get(), target.get(), 0.5, MPFR_RNDN);
    Bisect(term, target.get(), m.get());
    KeepNearest(f, m.get(), e, found);
  }
}

// atan x = x − (x − atan x), the second part in ulps of x: a half-integer
// there puts atan x on a midpoint (while atan x stays in x's binade).
std::vector<Found> ArcTangentNearZero() {
  std::vector<Found> found;
  for (int e = -32; e <= -29; ++e) {
    SolveForHalves(
        Function::kArcTangent, e,
        [e](mpfr_ptr value, mpfr_ptr m) {
          Number x;
          SetScaled(x.get(), m, e);
          mpfr_atan(value, x.get(), MPFR_RNDN);
          mpfr_sub(value, x.get(), value, MPFR_RNDN);
          mpfr_mul_2si(value, value, 63 - e, MPFR_RNDN);
        },
        found);
  }
  return found;
}

// atan x = π/2 − atan(1/x) for x from 2^58 to 2^65, near π/2 where the ulp
// is 2^-63: atan(1/x) in those ulps must be a half-integer off π/2's own
// position on the grid (beyond 2^65 it is too small to reach a midpoint).
std::vector<Found> ArcTangentNearInfinity() {
  std::vector<Found> found;
  Number halfPi;
  mpfr_const_pi(halfPi.get(), MPFR_RNDN);
  mpfr_mul_2si(halfPi.get(), halfPi.get(), 62, MPFR_RNDN);  // π/2 × 2^63
  Number offset;
  mpfr_frac(offset.get(), halfPi.get(), MPFR_RNDN);
  for (int e = 58; e <= 64; ++e) {
    // term(m) = frac(π/2 2^63) − atan(1/x) 2^63: increasing in m, and a
    // half-integer exactly where π/2 − atan(1/x) is on a midpoint.
    SolveForHalves(
        Function::kArcTangent, e,
        [e, &offset](mpfr_ptr value, mpfr_ptr m) {
          Number x;
          SetScaled(x.get(), m, e);
          mpfr_ui_div(x.get(), 1, x.get(), MPFR_RNDN);
          mpfr_atan(value, x.get(), MPFR_RNDN);
          mpfr_mul_2si(value, value, 63, MPFR_RNDN);
          mpfr_sub(value, offset.get(), value, MPFR_RNDN);
        },
        found);
  }
  return found;
}

// 1 − cos x in ulps of the results just below 1, 2^-64.
std::vector<Found> CosineNearZero() {
  std::vector<Found> found;
  for (int e = -32; e <= -30; ++e) {
    SolveForHalves(
        Function::kCosine, e,
        [e](mpfr_ptr value, mpfr_ptr m) {
          Number x;
          SetScaled(x.get(), m, e);
          mpfr_cos(value, x.get(), MPFR_RNDN);
          mpfr_ui_sub(value, 1, value, MPFR_RNDN);
          mpfr_mul_2si(value, value, 64, MPFR_RNDN);
        },
        found);
  }
  return found;
}

// 1 + k 2^-63 and 1 − k 2^-64 for the first k: there ln x = t − t²/2 + …
// with t²/2 a dyadic number of few bits, now and then a half-integer of ulps.
std::vector<Found> LogarithmNearOne() {
  std::vector<Found> found;
  for (std::uint64_t k = 1; k <= 1u << 14; ++k) {
    const Ext80Bits above{console::kExt80IntegerBit + k, console::kExt80ExponentBias};
    const Ext80Bits below{~std::uint64_t{0} - k + 1, console::kExt80ExponentBias - 1};
    for (const Ext80Bits x : {above, below}) {
      const double distance =
          Log2DistanceToMidpoint(Function::kNaturalLogarithm, Ext80::FromBits(x));
      if (distance < -kNearness) found.push_back({x, distance});
    }
  }
  return found;
}

// sin x = x − (x − sin x), the second part in ulps of x, as for atan.
std::vector<Found> SineNearZero() {
  std::vector<Found> found;
  for (int e = -32; e <= -29; ++e) {
    SolveForHalves(
        Function::kSine, e,
        [e](mpfr_ptr value, mpfr_ptr m) {
          Number x;
          SetScaled(x.get(), m, e);
          mpfr_sin(value, x.get(), MPFR_RNDN);
          mpfr_sub(value, x.get(), value, MPFR_RNDN);
          mpfr_mul_2si(value, value, 63 - e, MPFR_RNDN);
        },
        found);
  }
  return found;
}

// Near 0 the format's arguments are finer than the results' grid around 1
// (2^-63 above, 2^-64 below): the logarithm of each midpoint there, 1 +
// (2t + 1) 2^-64 and 1 − (2t + 1) 2^-65, rounded to the format, and its
// neighbours, put e^x within a small fraction of an ulp of it, for |x|
// from 2^-65 up to 2^-50.
std::vector<Found> ExponentialNearZero() {
  std::vector<Found> found;
  for (const int sign : {1, -1}) {
    for (long t = 0; t < (1L << 13); ++t) {
      Number midpoint;
      mpfr_set_si_2exp(midpoint.get(), sign * (2 * t + 1), sign > 0 ? -64 : -65, MPFR_RNDN);
      mpfr_add_ui(midpoint.get(), midpoint.get(), 1, MPFR_RNDN);
      mpfr_log(midpoint.get(), midpoint.get(), MPFR_RNDN);
      Ext80 nearest = model::Ext80FromMpfr(midpoint.get());
      for (const Ext80 x : {model::NextDown(nearest), nearest, model::NextUp(nearest)}) {
        // Below 2^-65, e^x rounds to 1 however near the midpoint it lies.
        if (console::BiasedExponentOf(x.Bits()) < console::kExt80ExponentBias - 65) continue;
        const double distance = Log2DistanceToMidpoint(Function::kExponential, x);
        if (distance < -kNearness) found.push_back({x.Bits(), distance});
      }
    }
  }
  return found;
}

void Print(const char* name, const char* what, const std::vector<Found>& found) {
  std::printf("// %s\ninline constexpr console::Ext80Bits %s[] = {\n", what, name);
  for (const Found& f : found) {
    std::printf("    {0x%016llX, 0x%04X},  // 2^%.1f of an ulp from a midpoint\n",
                static_cast<unsigned long long>(f.x.significand), f.x.signAndExponent,
                f.log2Distance);
  }
  std::printf("};\n\n");
}

}  // namespace

int main() {
  std::printf(
      "// Arguments known to force the functions' precise attempt: each result lies\n"
      "// nearer a rounding boundary than the first attempt can tell. Written by\n"
      "// tests/models/find_precise_attempt_arguments.cpp from MPFR, which also tells\n"
      "// how near; checked by tests/functions/arc_tangent_cosine_logarithm_test.cpp\n"
      "// and exponential_sine_test.cpp. Do not edit.\n"
      "#pragma once\n\n"
      "#include \"ext80/encoding.h\"\n\n"
      "namespace precise_attempt {\n\n");
  Print("kArcTangentNearZero", "atan x for x near 2^-32 .. 2^-29: x less a half-integer of ulps.",
        ArcTangentNearZero());
  Print("kArcTangentNearInfinity",
        "atan x for x from 2^58 to 2^65: π/2 less a half-integer of ulps, give or take its place.",
        ArcTangentNearInfinity());
  Print("kCosineNearZero", "cos x for x near 2^-32 .. 2^-30: 1 less a half-integer of ulps.",
        CosineNearZero());
  Print("kNaturalLogarithmNearOne", "ln x for x within 2^-49 of 1.", LogarithmNearOne());
  Print("kSineNearZero", "sin x for x near 2^-32 .. 2^-29: x less a half-integer of ulps.",
        SineNearZero());
  Print("kExponentialNearZero",
        "e^x for |x| from 2^-65 to 2^-50: the logarithms of the midpoints near 1, rounded.",
        ExponentialNearZero());
  std::printf("}  // namespace precise_attempt\n");
  return 0;
}
