// Private: direct access to the x87 unit that carries Ext80 arithmetic.
#pragma once

#include <cstdint>
#include <cstring>

#include "real48.h"

namespace console::x87 {

// The x87 status word's exception flags. All Ext80 arithmetic, the three
// functions included, runs on the x87, so its flags alone tell the faults.
inline constexpr std::uint16_t kInvalid = 0x01;
inline constexpr std::uint16_t kZeroDivide = 0x04;
inline constexpr std::uint16_t kOverflow = 0x08;
inline constexpr std::uint16_t kFaults = kInvalid | kZeroDivide | kOverflow;

// All exceptions masked (faults are detected from the flags), 64-bit
// precision, round to nearest even.
inline constexpr std::uint16_t kWorkingControlWord = 0x037F;

inline void LoadControlWord(std::uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

inline std::uint16_t StatusWord() {
  std::uint16_t status;
  __asm__ volatile("fnstsw %0" : "=am"(status));
  return status;
}

inline std::uint16_t RaisedFaults() {
  return StatusWord() & kFaults;
}

inline void ClearExceptions() {
  __asm__ volatile("fnclex");
}

// Sets the fault flags to exactly `faults`, leaving the other flags alone.
inline void SetFaults(std::uint16_t faults) {
  struct Environment {
    std::uint32_t control, status, tags, rest[4];
  } environment;
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  environment.status = (environment.status & ~std::uint32_t{kFaults}) | faults;
  __asm__ volatile("fldenv %0" : : "m"(environment));
}

// The three functions, as the x87 computes them.
inline Ext80 ArcTangent(Ext80 x) {
  Ext80 result;
  __asm__("fld1\n\tfpatan" : "=t"(result) : "0"(x) : "st(1)");
  return result;
}

// fcos takes arguments below 2^63; a larger one is first reduced modulo 2π.
inline Ext80 Cosine(Ext80 x) {
  Ext80 result;
  __asm__(
      "fcos\n\t"
      "fnstsw %%ax\n\t"
      "testw $0x400, %%ax\n\t"
      "jz 2f\n\t"
      "fldpi\n\t"
      "fadd %%st(0), %%st(0)\n\t"
      "fxch %%st(1)\n"
      "1:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testw $0x400, %%ax\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)\n\t"
      "fcos\n"
      "2:"
      : "=t"(result)
      : "0"(x)
      : "ax", "cc", "st(1)");
  return result;
}

// ln x = ln 2 × log2 x.
inline Ext80 NaturalLogarithm(Ext80 x) {
  Ext80 result;
  __asm__("fldln2\n\tfxch %%st(1)\n\tfyl2x" : "=t"(result) : "0"(x) : "st(1)");
  return result;
}

// 0/0: the invalid operation, raised on purpose, and its NaN.
inline Ext80 InvalidOperation() {
  Ext80 result;
  __asm__ volatile("fldz\n\tfdiv %%st(0), %%st(0)" : "=t"(result));
  return result;
}

// Rounds to a 64-bit integer in the current rounding mode (nearest, ties to
// even) with one instruction; a C++ cast would switch the rounding mode twice.
inline std::int64_t RoundToInt64(Ext80 x) {
  std::int64_t result;
  __asm__("fistpll %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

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
