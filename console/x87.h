// Private: direct access to the x87 unit that carries Ext80 arithmetic.
#pragma once

#include <cstdint>
#include <cstring>

#include "real48.h"

namespace console::x87 {

// Status-word exception bits.
inline constexpr std::uint16_t kInvalid = 0x01;
inline constexpr std::uint16_t kZeroDivide = 0x04;
inline constexpr std::uint16_t kOverflow = 0x08;
inline constexpr std::uint16_t kFaults = kInvalid | kZeroDivide | kOverflow;

// All exceptions masked (faults are detected from the status flags), 64-bit
// precision, round to nearest even.
inline constexpr std::uint16_t kWorkingControlWord = 0x037F;

inline std::uint16_t StatusWord() {
  std::uint16_t status;
  __asm__ volatile("fnstsw %0" : "=am"(status));
  return status;
}

inline void LoadControlWord(std::uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

inline void ClearExceptions() {
  __asm__ volatile("fnclex");
}

// Clears just the given exception flags, keeping the others.
inline void ClearFlags(std::uint16_t flags) {
  struct Environment {
    std::uint32_t words[7];
  } environment;
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  environment.words[1] &= ~static_cast<std::uint32_t>(flags);  // status word
  __asm__ volatile("fldenv %0" : : "m"(environment));
}

// For the decimal conversions: whatever fault flags they raise are dropped when
// they finish, so the program's own arithmetic is judged on its own operations.
class FaultsDiscarded {
 public:
  FaultsDiscarded() : before_(StatusWord() & kFaults) {}
  ~FaultsDiscarded() {
    const std::uint16_t raised = StatusWord() & kFaults & ~before_;
    if (raised != 0) ClearFlags(raised);
  }
  FaultsDiscarded(const FaultsDiscarded&) = delete;
  FaultsDiscarded& operator=(const FaultsDiscarded&) = delete;

 private:
  std::uint16_t before_;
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
