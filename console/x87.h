// Private: direct access to the x87 unit that carries Ext80 arithmetic.
#pragma once

#include <cfenv>
#include <cstdint>
#include <cstring>

#include "real48.h"

namespace console::x87 {

// The three fault conditions. The C library reports some of them (the
// logarithm of a negative number) in the SSE flags rather than the x87 ones,
// so both are read together.
inline constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// All exceptions masked (faults are detected from the flags), 64-bit
// precision, round to nearest even.
inline constexpr std::uint16_t kWorkingControlWord = 0x037F;

inline void LoadControlWord(std::uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

inline int RaisedFaults() {
  return std::fetestexcept(kFaults);
}

// For the decimal conversions: they start with clear fault flags, can ask
// what they raised, and leave the flags as they found them.
class FaultsDiscarded {
 public:
  FaultsDiscarded() {
    std::fegetexceptflag(&saved_, kFaults);
    std::feclearexcept(kFaults);
  }
  ~FaultsDiscarded() { std::fesetexceptflag(&saved_, kFaults); }
  FaultsDiscarded(const FaultsDiscarded&) = delete;
  FaultsDiscarded& operator=(const FaultsDiscarded&) = delete;

  int Raised() const { return RaisedFaults(); }

 private:
  std::fexcept_t saved_;
};

// The fields of an Ext80 as stored in memory.
struct Fields {
  std::uint64_t significand;  // explicit integer bit at bit 63
  std::uint16_t biasedExponent;
  bool negative;
};

inline Fields FieldsOf(Ext80 x) {
  unsigned char bytes[sizeof(Ext80)];
  std::memcpy(bytes, &x, sizeof bytes);
  Fields fields;
  std::memcpy(&fields.significand, bytes, 8);
  std::uint16_t signAndExponent;
  std::memcpy(&signAndExponent, bytes + 8, 2);
  fields.biasedExponent = signAndExponent & 0x7FFF;
  fields.negative = (signAndExponent & 0x8000) != 0;
  return fields;
}

inline Ext80 Ext80FromFields(Fields fields) {
  unsigned char bytes[sizeof(Ext80)] = {};
  std::memcpy(bytes, &fields.significand, 8);
  const std::uint16_t signAndExponent =
      static_cast<std::uint16_t>(fields.biasedExponent | (fields.negative ? 0x8000 : 0));
  std::memcpy(bytes + 8, &signAndExponent, 2);
  Ext80 x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

inline constexpr int kExponentBias = 16383;

}  // namespace console::x87
