// Private: the working arithmetic's settings and condition flags, and the
// few operations beyond the operators, whichever back end carries Ext80.
// The native back end keeps its flags in the x87's status word; the soft
// one in a word of its own that every soft operation ORs its conditions
// into, the same one hook for the whole layer.
#pragma once

#include <cstdint>

#include <console/ext80.h>

#include "ext80/encoding.h"

#if !defined(CONSOLE_SOFT_EXT80)
#include "ext80/x87.h"
#endif

namespace console::ext80_detail {

// What the layer alone may do with a value's storage: build it in place
// and, on the x87, reach the long double inside.
struct LayerAccess {
  static void AssignBits(Ext80& x, Ext80Bits bits) { x.AssignBits(bits); }
#if !defined(CONSOLE_SOFT_EXT80)
  static constexpr Ext80 Native(long double value) {
    return Ext80::Native(value);
  }
  static constexpr long double NativeValue(Ext80 x) {
    return x.NativeValue();
  }
#endif
};

}  // namespace console::ext80_detail

namespace console::arithmetic {

// A value built in place from its bits.
inline void AssignBits(Ext80& x, Ext80Bits bits) {
  ext80_detail::LayerAccess::AssignBits(x, bits);
}

#if defined(CONSOLE_SOFT_EXT80)

// Round to nearest even at 64 bits, every condition cleared.
void Start();
ArithmeticFlags RaisedFaults();
void RaiseFlags(ArithmeticFlags flags);
void SetFaults(ArithmeticFlags faults);
std::int64_t RoundToInt64(Ext80 x);

// Soft operations happen in program order; nothing can move across these.
inline ArithmeticFlags RaisedFaultsBefore(Ext80&) {
  return RaisedFaults();
}
inline void SetFaultsAfter(ArithmeticFlags faults, Ext80&) {
  SetFaults(faults);
}

#else

inline void Start() {
  x87::LoadControlWord(x87::kWorkingControlWord);
  x87::ClearExceptions();
}
inline ArithmeticFlags RaisedFaults() {
  return static_cast<ArithmeticFlags>(x87::RaisedFaults());
}
inline void RaiseFlags(ArithmeticFlags flags) {
  if (flags != 0) x87::RaiseFlags(flags);
}
inline std::int64_t RoundToInt64(Ext80 x) {
  return x87::RoundToInt64(ext80_detail::LayerAccess::NativeValue(x));
}

// The flags read before any arithmetic on `operand`, and set again once
// `result` exists: the value passes through the asm, so the compiler cannot
// move the arithmetic across either.
inline ArithmeticFlags RaisedFaultsBefore(Ext80& operand) {
  long double value = ext80_detail::LayerAccess::NativeValue(operand);
  const auto faults = static_cast<ArithmeticFlags>(x87::RaisedFaultsBefore(value));
  operand = ext80_detail::LayerAccess::Native(value);
  return faults;
}
inline void SetFaultsAfter(ArithmeticFlags faults, Ext80& result) {
  long double value = ext80_detail::LayerAccess::NativeValue(result);
  x87::SetFaultsAfter(faults, value);
  result = ext80_detail::LayerAccess::Native(value);
}

#endif

// fabs: only the sign changes.
inline Ext80 Absolute(Ext80 x) {
#if defined(CONSOLE_SOFT_EXT80)
  return Ext80::FromBits(WithSign(x.Bits(), false));
#else
  using ext80_detail::LayerAccess;
  return LayerAccess::Native(__builtin_fabsl(LayerAccess::NativeValue(x)));
#endif
}

}  // namespace console::arithmetic
