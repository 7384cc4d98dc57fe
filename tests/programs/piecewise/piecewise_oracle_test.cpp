// piecewise's formulas against MPFR, from random stored x over the cases'
// boundaries and the whole range of the format.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>
#include <string>

#include <console/real48.h>

#include "ext80/working_arithmetic.h"
#include "ext80_mpfr.h"
#include "oracle_cases.h"
#include "piecewise.h"
#include "real48_model.h"

namespace {

using console::Ext80;

// The functions are good to a few units of Ext80: 2^10 of them is 1/2^14 of
// a 40-bit unit, and a Real48 midpoint closer than that may go either way.
constexpr double kMidpointMargin = 1.0 / (1 << 14);

// f of piecewise, exactly, from the stored x.
void ExactF(Ext80 x, mpfr_t f) {
  mpfr_t v, p, r;
  mpfr_inits2(512, v, p, r, nullptr);
  model::SetMpfr(v, x);
  if (mpfr_cmp_ui(v, 1) < 0) {
    mpfr_sub_ui(p, v, 1, MPFR_RNDN);
    mpfr_ui_div(p, 1, p, MPFR_RNDN);
    mpfr_atan(f, p, MPFR_RNDN);
  } else if (mpfr_cmp_ui(v, 1) == 0) {
    mpfr_set_ui(p, 12, MPFR_RNDN);  // 8·1² + 1 + 3
    mpfr_log(f, p, MPFR_RNDN);
  } else {
    mpfr_sub_ui(p, v, 3, MPFR_RNDN);
    mpfr_sqr(p, p, MPFR_RNDN);
    mpfr_sqr(r, v, MPFR_RNDN);
    mpfr_add_ui(r, r, 10, MPFR_RNDN);
    mpfr_div(p, p, r, MPFR_RNDN);
    mpfr_cos(f, p, MPFR_RNDN);
    mpfr_abs(f, f, MPFR_RNDN);
  }
  mpfr_clears(v, p, r, nullptr);
}

console::Real48 RandomStoredX(std::mt19937_64& random) {
  Ext80 x;
  switch (random() % 5) {
    case 0:  // next to 1, on both sides
      x = 1 + model::ScaleByPowerOfTwo(static_cast<Ext80>(static_cast<int>(random() % 2001) - 1000),
                                       -39);
      break;
    case 1:  // the range a user types
      x = model::ScaleByPowerOfTwo(static_cast<Ext80>(random() % (1ull << 40)), -36) - 8;
      break;
    case 2:  // anywhere in the format's range
      x = model::ScaleByPowerOfTwo(static_cast<Ext80>(random() % (1ull << 40) | (1ull << 39)),
                                   static_cast<int>(random() % 250) - 127 - 39);
      if (random() % 2) x = -x;
      break;
    case 3:  // near the turning points of the cosine case
      x = 3 + model::ScaleByPowerOfTwo(static_cast<Ext80>(static_cast<int>(random() % 2001) - 1000),
                                       -20);
      break;
    default:
      x = static_cast<Ext80>(static_cast<int>(random() % 200001) - 100000) / 1000;
  }
  return console::RoundToReal48(x).value;
}

TEST(PiecewiseOracle, FormulasOnRandomXAgainstMpfr) {
  std::mt19937_64 random(7);
  console::StartArithmetic();
  mpfr_t exact;
  mpfr_init2(exact, 512);
  const long cases = oracle::Cases(200000);
  long skipped = 0;
  for (long i = 0; i < cases; ++i) {
    piecewise::x = RandomStoredX(random);
    if (i == 0) piecewise::x = console::kReal48One;
    piecewise::EvaluateF();
    const Ext80 x = console::LoadReal48(piecewise::x);
    ExactF(x, exact);
    const model::Stored stored = model::StoreReal48(exact);
    if (model::NearMidpoint(stored, kMidpointMargin)) {
      ++skipped;
      continue;
    }
    ASSERT_EQ(piecewise::f.bytes, stored.bytes)
        << "x = " << std::hexfloat << static_cast<double>(x);
  }
  mpfr_clear(exact);
  RecordProperty("skipped", std::to_string(skipped));
  EXPECT_LT(skipped, cases / 100);
}

}  // namespace
