// Private: direct access to the x87 unit, which carries the native back end
// of Ext80 (and serves the tests as a reference). Values are long double here.
// Every asm here that reads or writes the unit's state is volatile and
// clobbers memory; where the order against arithmetic matters, the value
// itself passes through the asm, so the compiler cannot move one across the
// other.
#pragma once

#include <cstdint>

#include "ext80/encoding.h"

namespace console::x87 {

// The status word's exception flags sit where the arithmetic's condition
// flags do (ext80_bits.h), so they are read and set by those names.

// All exceptions masked (faults are detected from the flags), 64-bit
// precision, round to nearest even.
inline constexpr std::uint16_t kWorkingControlWord = 0x037F;

inline void LoadControlWord(std::uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control) : "memory");
}

inline std::uint16_t StatusWord() {
  std::uint16_t status;
  __asm__ volatile("fnstsw %0" : "=am"(status) : : "memory");
  return status;
}

inline std::uint16_t RaisedFaults() {
  return StatusWord() & kFlagFaults;
}

// The fault flags, read before any arithmetic on `operand`: what is computed
// from it afterwards cannot be moved ahead of the read.
inline std::uint16_t RaisedFaultsBefore(long double& operand) {
  std::uint16_t status;
  __asm__ volatile("fnstsw %0" : "=am"(status), "+t"(operand) : : "memory");
  return status & kFlagFaults;
}

inline void ClearExceptions() {
  __asm__ volatile("fnclex" : : : "memory");
}

// The unit's environment as fnstenv stores it in 32-bit protected mode: the
// control, status and tag words, then the last instruction and operand.
struct Environment {
  std::uint32_t control, status, tags, rest[4];
};

// Sets the fault flags to exactly `faults` once `result` has been computed,
// leaving the other flags alone.
inline void SetFaultsAfter(std::uint16_t faults, long double& result) {
  Environment environment;
  __asm__ volatile("fnstenv %0" : "=m"(environment), "+t"(result) : : "memory");
  environment.status = (environment.status & ~std::uint32_t{kFlagFaults}) | faults;
  __asm__ volatile("fldenv %1" : "+t"(result) : "m"(environment) : "memory");
}

// Raises the given flags as an instruction would, leaving the others alone.
inline void RaiseFlags(std::uint16_t flags) {
  Environment environment;
  __asm__ volatile("fnstenv %0" : "=m"(environment) : : "memory");
  environment.status |= flags;
  __asm__ volatile("fldenv %0" : : "m"(environment) : "memory");
}

// Rounds to a 64-bit integer in the current rounding mode (nearest, ties to
// even) with one instruction; a C++ cast would switch the rounding mode twice.
inline std::int64_t RoundToInt64(long double x) {
  std::int64_t result;
  __asm__("fistpll %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

}  // namespace console::x87
