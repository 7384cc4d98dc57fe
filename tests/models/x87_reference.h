// Test support: the x87 itself, running the very instructions g++ emits for
// the long double operations, as the reference for the soft arithmetic.
#pragma once

#include <cstdint>
#include <cstring>

#include "ext80_cases.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "the x87 reference needs an x87"
#endif

namespace ext80_cases {

// Invalid, denormal, zero-divide, overflow, underflow, inexact.
inline constexpr std::uint16_t kExceptionFlags = 0x3F;
// Every exception masked, 64-bit precision, round to nearest even.
inline constexpr std::uint16_t kControlWord = 0x037F;

// The 80-bit memory operand of fldt and fstpt: eight bytes of significand, then two of sign and
// exponent, with no padding. The asm constraints rely on this size to tell the compiler which
// bytes are read and written.
struct X87Memory {
  unsigned char bytes[10];
};

// The fields are copied in the x87's little-endian order, so 1.0, significand 0x8000000000000000
// with exponent word 0x3FFF, becomes seven zero bytes, 80, FF, 3F.
inline X87Memory ToMemory(Ext80Bits x) {
  X87Memory memory;
  std::memcpy(memory.bytes, &x.significand, 8);
  std::memcpy(memory.bytes + 8, &x.signAndExponent, 2);
  return memory;
}

// Takes the bytes back unchanged, so NaN payloads and the sign of a zero reach the comparison as
// the x87 stored them.
inline Ext80Bits FromMemory(const X87Memory& memory) {
  Ext80Bits x;
  std::memcpy(&x.significand, memory.bytes, 8);
  std::memcpy(&x.signAndExponent, memory.bytes + 8, 2);
  return x;
}

// Each reference runs the very instructions g++ emits for the long double
// operator, between clearing and reading the status word.
inline Outcome X87Add(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  // fnclex drops flags left by earlier code, and the status is read last so that it covers the
  // whole sequence. With left loaded first, st(1) is left and st(0) right; faddp pops one and
  // fstpt the other, leaving the register stack as it was found.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "faddp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  // The mask keeps the six exception bits and drops the condition codes and stack-top field that
  // share the status word.
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The order of loading matters here, unlike for the sum: left must lie in st(1) and right in
// st(0).
inline Outcome X87Subtract(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  // In AT&T syntax the mnemonic fsubrp with st(1) as destination computes st(1) - st(0), so 5 and
  // 3 give 2. Writing fsubp instead would turn the sign around.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "fsubrp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

inline Outcome X87Multiply(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  // fstpt stores all 80 bits, so the product is rounded once, by fmulp, and not again on its way
  // to memory.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "fmulp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The flags tell the special quotients apart: 1 / 0 raises zero-divide and gives an infinity,
// while 0 / 0 raises invalid and gives a NaN.
inline Outcome X87Divide(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  // As with fsubrp, the AT&T name fdivrp here means st(1) / st(0), left over right: 6 and 3 give
  // 2, not 0.5.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "fdivrp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// fcomip/fucomip leave ZF, PF, CF as 000 greater, 001 less, 100 equal,
// 111 unordered for st(0) against st(1); a is loaded last, into st(0).
inline soft::Ordering OrderingFromFlags(bool zero, bool parity, bool carry) {
  // Parity has to be tested first: an unordered result sets all three flags, so testing zero first
  // would report a NaN as equal.
  if (parity) return soft::Ordering::kUnordered;
  if (zero) return soft::Ordering::kEqual;
  return carry ? soft::Ordering::kLess : soft::Ordering::kGreater;
}

// Compares with fcomip, which raises invalid for a quiet NaN as well as for a signaling one.
inline ComparisonOutcome X87CompareSignaling(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  std::uint16_t status;
  bool zero, parity, carry;
  // fcomip pops a and fstp drops b, so the register stack ends balanced. Neither fstp nor fnstsw
  // touches the processor flags, which the condition outputs read after the last instruction.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[right]\n\tfldt %[left]\n\t"
      "fcomip %%st(1), %%st\n\tfstp %%st(0)\n\tfnstsw %[status]"
      : [status] "=m"(status), "=@ccz"(zero), "=@ccp"(parity), "=@ccc"(carry)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {OrderingFromFlags(zero, parity, carry),
          static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The same sequence with fucomip, which lets quiet NaNs pass as unordered without a flag and
// raises invalid for signaling ones.
inline ComparisonOutcome X87CompareQuiet(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  std::uint16_t status;
  bool zero, parity, carry;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[right]\n\tfldt %[left]\n\t"
      "fucomip %%st(1), %%st\n\tfstp %%st(0)\n\tfnstsw %[status]"
      : [status] "=m"(status), "=@ccz"(zero), "=@ccp"(parity), "=@ccc"(carry)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {OrderingFromFlags(zero, parity, carry),
          static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// fistpll rounds as the control word says, to nearest even: 2.5 gives 2 and 3.5 gives 4, both with
// inexact. A NaN or a value outside the 64-bit range stores the smallest integer, -2^63, and
// raises invalid.
inline IntegerOutcome X87ToInt64(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  std::int64_t result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[operand]\n\tfistpll %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(operand), [control] "m"(kControlWord));
  return {result, static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// Takes the bits and not a float, so a signaling NaN reaches flds untouched. The load widens
// exactly but can still raise flags: denormal for a subnormal float, invalid for a signaling NaN,
// which comes out quiet.
inline Outcome X87FromFloatBits(std::uint32_t bits) {
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tflds %[operand]\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(bits), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The wider exponent range turns even the smallest double subnormal, 2^-1074, into a normal
// number, though the load raises the denormal flag.
inline Outcome X87FromDoubleBits(std::uint64_t bits) {
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldl %[operand]\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(bits), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The integer conversions as g++ compiles them: fild, and for the unsigned
// types the sequences around it.
template <typename Integer>
inline Ext80Bits X87FromInteger(Integer value) {
  // Integers of up to 64 bits fit the 64-bit significand, so the conversion is exact and there is
  // no flag outcome to return.
  const volatile long double converted = static_cast<long double>(value);
  const long double copy = converted;
  X87Memory memory;
  // Only the first ten bytes carry the value; a long double takes 12 or 16 bytes in memory, and
  // the rest is padding.
  std::memcpy(memory.bytes, &copy, sizeof memory.bytes);
  return FromMemory(memory);
}

// The x87 side of every operation under the names of SoftSide.
struct X87Side {
  // Function pointers as static members let a template that takes a side as its type call either
  // one alike. X87FromInteger is not among them, as a template has no single address to hold.
  static constexpr auto Add = X87Add;
  static constexpr auto Subtract = X87Subtract;
  static constexpr auto Multiply = X87Multiply;
  static constexpr auto Divide = X87Divide;
  static constexpr auto CompareQuiet = X87CompareQuiet;
  static constexpr auto CompareSignaling = X87CompareSignaling;
  static constexpr auto ToInt64 = X87ToInt64;
  static constexpr auto FromFloatBits = X87FromFloatBits;
  static constexpr auto FromDoubleBits = X87FromDoubleBits;
};

}  // namespace ext80_cases
