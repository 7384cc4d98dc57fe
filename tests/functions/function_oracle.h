// The functions' oracle, shared by their tests: MPFR's own rounding of each
// function to the 64-bit format (nearest, ties to even, with its subnormals),
// the flags that rounding and the operand call for, and the check of one
// operand with both attempt orders.
#pragma once

#include <gtest/gtest.h>
#include <mpfr.h>

#include <string_view>
#include <vector>

#include <console/ext80.h>

#include "ext80/encoding.h"
#include "ext80_mpfr.h"
#include "functions/functions.h"

namespace function_oracle {

enum class Function { kArcTangent, kCosine, kNaturalLogarithm, kExponential, kSine };

inline const char* NameOf(Function f) {
  switch (f) {
    case Function::kArcTangent:
      return "atan";
    case Function::kCosine:
      return "cos";
    case Function::kNaturalLogarithm:
      return "ln";
    case Function::kExponential:
      return "exp";
    case Function::kSine:
      return "sin";
  }
  return "?";
}

struct Outcome {
  console::Ext80Bits value;
  console::ArithmeticFlags flags;
};

inline int MpfrOf(Function f, mpfr_ptr result, mpfr_srcptr operand) {
  switch (f) {
    case Function::kArcTangent:
      return mpfr_atan(result, operand, MPFR_RNDN);
    case Function::kCosine:
      return mpfr_cos(result, operand, MPFR_RNDN);
    case Function::kNaturalLogarithm:
      return mpfr_log(result, operand, MPFR_RNDN);
    case Function::kExponential:
      return mpfr_exp(result, operand, MPFR_RNDN);
    case Function::kSine:
      return mpfr_sin(result, operand, MPFR_RNDN);
  }
  return 0;
}

// The correctly rounded result of a finite operand in the function's domain
// and the flags it must raise, overflow and underflow included.
inline Outcome Reference(Function f, console::Ext80Bits x) {
  model::MpfrNumber operand(64), result(64);
  model::SetMpfr(operand.get(), console::Ext80::FromBits(x));
  int inexact = 0;
  bool underflow = false;
  bool overflow = false;
  {
    const model::Ext80ExponentRange range;
    mpfr_clear_flags();
    inexact = MpfrOf(f, result.get(), operand.get());
    inexact = mpfr_subnormalize(result.get(), inexact, MPFR_RNDN);
    overflow = mpfr_overflow_p() != 0;
    // Tiny after rounding and inexact, as the x87 counts underflow.
    // 2^-16382, the smallest normal, has MPFR exponent -16381.
    underflow =
        inexact != 0 && (mpfr_zero_p(result.get()) ||
                         (mpfr_regular_p(result.get()) && mpfr_get_exp(result.get()) < -16381));
  }
  console::ArithmeticFlags flags = 0;
  if (inexact != 0) flags |= console::kFlagInexact;
  if (underflow) flags |= console::kFlagUnderflow;
  if (overflow) flags |= console::kFlagOverflow;
  if (console::ClassOf(x) == console::Ext80Class::kSubnormal) {
    flags |= console::kFlagDenormalOperand;
  }
  const console::Ext80Bits value = mpfr_inf_p(result.get())
                                       ? console::Ext80Infinity(false)
                                       : model::Ext80FromMpfr(result.get()).Bits();
  return {value, flags};
}

inline console::functions::Evaluation Evaluate(Function f, console::Ext80Bits x,
                                               console::ArithmeticFlags& flags,
                                               console::functions::Attempts attempts) {
  namespace functions = console::functions;
  switch (f) {
    case Function::kArcTangent:
      return functions::EvaluateArcTangent(x, flags, attempts);
    case Function::kCosine:
      return functions::EvaluateCosine(x, flags, attempts);
    case Function::kNaturalLogarithm:
      return functions::EvaluateNaturalLogarithm(x, flags, attempts);
    case Function::kExponential:
      return functions::EvaluateExponential(x, flags, attempts);
    case Function::kSine:
      return functions::EvaluateSine(x, flags, attempts);
  }
  return {};
}

// Checks one operand with both attempt orders: the usual one, and the
// precise attempt alone, which the usual order rarely reaches. Returns
// whether the usual order needed the precise attempt.
inline bool ExpectCorrectlyRounded(Function f, console::Ext80Bits x) {
  namespace functions = console::functions;
  using model::Hex;
  const Outcome expected = Reference(f, x);
  bool tookPrecise = false;
  for (const auto attempts :
       {functions::Attempts::kFastThenPrecise, functions::Attempts::kPreciseOnly}) {
    console::ArithmeticFlags flags = 0;
    const functions::Evaluation got = Evaluate(f, x, flags, attempts);
    if (attempts == functions::Attempts::kFastThenPrecise) tookPrecise = got.tookPreciseAttempt;
    EXPECT_EQ(Hex(got.result), Hex(expected.value))
        << NameOf(f) << "(" << Hex(x) << ")"
        << (attempts == functions::Attempts::kPreciseOnly ? " precise attempt" : "");
    EXPECT_EQ(int{flags}, int{expected.flags}) << NameOf(f) << "(" << Hex(x) << ") flags";
  }
  return tookPrecise;
}

inline console::Ext80Bits Bits(std::string_view text) {
  return model::Ext80FromText(text).Bits();
}

// The finite Ext80 values just below, at and just above v.
inline std::vector<console::Ext80Bits> Around(console::Ext80Bits v, int steps) {
  std::vector<console::Ext80Bits> values{v};
  console::Ext80 up = console::Ext80::FromBits(v), down = console::Ext80::FromBits(v);
  for (int i = 0; i < steps; ++i) {
    up = model::NextUp(up);
    down = model::NextDown(down);
    for (const console::Ext80 neighbour : {up, down}) {
      if (console::IsFinite(neighbour.Bits())) values.push_back(neighbour.Bits());
    }
  }
  return values;
}

}  // namespace function_oracle
