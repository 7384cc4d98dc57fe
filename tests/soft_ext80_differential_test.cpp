// The soft double-extended arithmetic against the x87 itself: every operation
// on edge-biased random operands, bit for bit in the result and flag for flag
// in the six exception flags, plus a table of hand-picked cases whose bits are
// known in advance. SOFT_EXT80_CASES sets the number of cases per operation
// for a long run, SOFT_EXT80_SEED another random sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "ext80_bits.h"
#include "soft_ext80.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "the differential test needs an x87 to compare with"
#endif

namespace {

using console::ArithmeticFlags;
using console::Ext80Bits;
namespace soft = console::soft;

// Cases per operation in CI: 3.5 million per binary operation, six of them,
// stays within a few seconds per operation.
constexpr long kBinaryCasesInCi = 3'500'000;
// Turns of a conversion test's loop rather than checks: one turn checks one conversion to int64,
// two from single and double, or five from integers.
constexpr long kUnaryCasesInCi = 1'000'000;

// The environment's count replaces ciCount outright. atol yields 0 for text that is no number, and
// zero or a negative count falls back to ciCount, so a mistyped variable cannot turn a test into
// an empty loop that passes.
long CasesPerOperation(long ciCount) {
  const char* requested = std::getenv("SOFT_EXT80_CASES");
  if (requested == nullptr) return ciCount;
  const long count = std::atol(requested);
  return count > 0 ? count : ciCount;
}

// Gives each test its own random sequence from one base. Base 0 in strtoull lets SOFT_EXT80_SEED
// be decimal, hexadecimal with 0x or octal with a leading 0.
std::uint64_t Seed(std::uint64_t operationSalt) {
  const char* requested = std::getenv("SOFT_EXT80_SEED");
  const std::uint64_t base =
      requested == nullptr ? 0x5EED0F80 : std::strtoull(requested, nullptr, 0);
  // The multiplier is odd, so the product modulo 2^64 is different for different salts, and no two
  // tests share a seed whatever the base is. A new test needs a salt that is not in use.
  return base ^ (operationSalt * 0x9E3779B97F4A7C15);
}

// The extended format stores the leading 1 of the significand explicitly. With a nonzero exponent
// field this bit must be set; encodings without it are the unsupported ones that the x87 rejects
// as invalid.
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
// Set in a quiet NaN, clear in a signalling one. Quieting a NaN sets this bit and keeps the rest
// of its payload.
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr int kBias = console::kExt80ExponentBias;
// Biased, like the other exponents here. The next value up, 0x7FFF, is reserved for infinities and
// NaNs.
constexpr int kLargestFiniteExponent = 0x7FFE;
constexpr int kSpecialExponent = 0x7FFF;
// Invalid, denormal, zero-divide, overflow, underflow, inexact.
constexpr std::uint16_t kExceptionFlags = 0x3F;
// Every exception masked, 64-bit precision, round to nearest even.
constexpr std::uint16_t kControlWord = 0x037F;

// Takes sign and exponent first, the order in which Hex prints them. The braced Ext80Bits values
// in the tables below use the opposite order, significand first, so the two forms cannot be
// exchanged by copying arguments.
Ext80Bits Bits(std::uint16_t signAndExponent, std::uint64_t significand) {
  return {significand, signAndExponent};
}

// Four digits, a colon and sixteen digits make 21 characters, which fit the buffer with their
// terminator. All 80 bits are shown, so two equal texts mean two equal encodings.
std::string Hex(Ext80Bits x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.signAndExponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

// Each flag has a fixed place and a dash stands for a clear one: overflow with inexact prints as
// "---O-P". Fixed places keep the soft and the x87 text aligned in a failure message.
std::string FlagNames(ArithmeticFlags flags) {
  static constexpr std::pair<ArithmeticFlags, const char*> kNames[] = {
      {console::kFlagInvalid, "I"},    {console::kFlagDenormalOperand, "D"},
      {console::kFlagZeroDivide, "Z"}, {console::kFlagOverflow, "O"},
      {console::kFlagUnderflow, "U"},  {console::kFlagInexact, "P"}};
  std::string names;
  for (const auto& [flag, name] : kNames) names += (flags & flag) != 0 ? name : "-";
  return names;
}

// ---- The x87 as the reference ----

struct X87Memory {
  // Ten bytes is what fldt reads and fstpt writes. A long double is larger because of padding, and
  // passing one through the compiler would leave the choice of load and store to it.
  unsigned char bytes[10];
};

// The x87 expects the significand in bytes 0 to 7 and sign with exponent in bytes 8 and 9, both
// little-endian as on the host. Copying the two members separately keeps any padding of Ext80Bits
// out, and as integers they reach the x87 unchanged even when they encode a signalling NaN.
X87Memory ToMemory(Ext80Bits x) {
  X87Memory memory;
  std::memcpy(memory.bytes, &x.significand, 8);
  std::memcpy(memory.bytes + 8, &x.signAndExponent, 2);
  return memory;
}

// The inverse of ToMemory, with the same offsets; the two have to change together.
Ext80Bits FromMemory(const X87Memory& memory) {
  Ext80Bits x;
  std::memcpy(&x.significand, memory.bytes, 8);
  std::memcpy(&x.signAndExponent, memory.bytes + 8, 2);
  return x;
}

// Two outcomes are equal only when value and flags both agree, so a correct result with a missing
// inexact flag still counts as a disagreement.
struct Outcome {
  Ext80Bits value;
  ArithmeticFlags flags;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// There is one overload of Describe for each outcome type. Disagreements::Check is a template and
// relies on them, so a new outcome type needs its own overload.
std::string Describe(const Outcome& outcome) {
  return Hex(outcome.value) + " " + FlagNames(outcome.flags);
}

// Each reference runs the very instructions g++ emits for the long double
// operator, between clearing and reading the status word.
Outcome X87Add(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  // fldcw fixes rounding and precision, and fnclex clears the sticky exception flags, without
  // which those of earlier cases would show up here. Two loads are matched by a popping add and a
  // popping store, so the register stack ends as it began; a value left behind on each call would
  // soon overflow its eight registers and raise invalid.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "faddp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  // The mask drops the status word's condition codes, stack fault and stack pointer. What remains
  // is compared directly with the soft flags, so the kFlag constants must have the same bit
  // positions as the x87's exception flags.
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// Loading a and then b leaves a in st(1) and b in st(0). In AT&T syntax the popping subtraction
// that computes st(1) - st(0) is spelled fsubrp, the reverse of Intel's naming, so this is a - b;
// fsubp would give b - a.
Outcome X87Subtract(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "fsubrp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

Outcome X87Multiply(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "fmulp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The operands lie as in X87Subtract and the AT&T naming is reversed in the same way: fdivrp
// computes st(1) / st(0), which is a / b. The table's 10 / 3 would expose a change to fdivp.
Outcome X87Divide(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[left]\n\tfldt %[right]\n\t"
      "fdivrp %%st, %%st(1)\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The ordering alone would not tell the two compares apart: for a quiet NaN both answer unordered
// and only the invalid flag differs.
struct ComparisonOutcome {
  soft::Ordering ordering;
  ArithmeticFlags flags;
  friend bool operator==(const ComparisonOutcome&, const ComparisonOutcome&) = default;
};

std::string Describe(const ComparisonOutcome& outcome) {
  // Indexed by the enumerator's value, so the names must stay in the order of soft::Ordering.
  static constexpr const char* kNames[] = {"less", "equal", "greater", "unordered"};
  return std::string(kNames[static_cast<int>(outcome.ordering)]) + " " + FlagNames(outcome.flags);
}

// fcomip/fucomip leave ZF, PF, CF as 000 greater, 001 less, 100 equal,
// 111 unordered for st(0) against st(1); a is loaded last, into st(0).
soft::Ordering OrderingFromFlags(bool zero, bool parity, bool carry) {
  // Parity has to be tested first. An unordered result sets all three flags, so testing zero first
  // would report a NaN as equal.
  if (parity) return soft::Ordering::kUnordered;
  if (zero) return soft::Ordering::kEqual;
  return carry ? soft::Ordering::kLess : soft::Ordering::kGreater;
}

ComparisonOutcome X87CompareSignaling(Ext80Bits a, Ext80Bits b) {
  const X87Memory left = ToMemory(a), right = ToMemory(b);
  std::uint16_t status;
  bool zero, parity, carry;
  // fcomip pops a only, and the fstp that follows drops b to leave the stack empty. Neither fstp
  // nor fnstsw changes the processor flags, so the =@cc outputs still see the comparison's ZF, PF
  // and CF at the end of the sequence.
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[right]\n\tfldt %[left]\n\t"
      "fcomip %%st(1), %%st\n\tfstp %%st(0)\n\tfnstsw %[status]"
      : [status] "=m"(status), "=@ccz"(zero), "=@ccp"(parity), "=@ccc"(carry)
      : [left] "m"(left), [right] "m"(right), [control] "m"(kControlWord));
  return {OrderingFromFlags(zero, parity, carry),
          static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// Differs from X87CompareSignaling only in using fucomip, which leaves invalid clear for a quiet
// NaN. Signalling NaNs and unsupported encodings raise it with either instruction.
ComparisonOutcome X87CompareQuiet(Ext80Bits a, Ext80Bits b) {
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

// For an operand that has no int64 value, the value here is the integer indefinite and the flags
// carry invalid. As that value is also the legitimate result for -2^63, only the flags distinguish
// the two.
struct IntegerOutcome {
  std::int64_t value;
  ArithmeticFlags flags;
  friend bool operator==(const IntegerOutcome&, const IntegerOutcome&) = default;
};

std::string Describe(const IntegerOutcome& outcome) {
  return std::to_string(outcome.value) + " " + FlagNames(outcome.flags);
}

// fistpll rounds as the control word says, to nearest even, and not towards zero as a C++ cast
// does. NaNs, infinities and values that are out of range after rounding store the integer
// indefinite and raise invalid.
IntegerOutcome X87ToInt64(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  std::int64_t result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[operand]\n\tfistpll %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(operand), [control] "m"(kControlWord));
  return {result, static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// Takes the bits and not a float, since passing a signalling NaN as a float may already quiet it.
// Here flds meets the original pattern and raises the flag itself. Widening is exact, so only
// invalid and denormal-operand can arise.
Outcome X87FromFloatBits(std::uint32_t bits) {
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tflds %[operand]\n\tfstpt %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(bits), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// The same for fldl, which reads eight bytes. The parameter's width has to match the instruction's
// operand size.
Outcome X87FromDoubleBits(std::uint64_t bits) {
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
Ext80Bits X87FromInteger(Integer value) {
  // The volatile object forces the converted value to be stored and read back. The plain copy
  // after it is there because memcpy does not accept a pointer to volatile.
  const volatile long double converted = static_cast<long double>(value);
  const long double copy = converted;
  X87Memory memory;
  // Only the first ten bytes of a long double hold its value; the rest is padding with unspecified
  // content.
  std::memcpy(memory.bytes, &copy, sizeof memory.bytes);
  return FromMemory(memory);
}

// ---- The soft side, in the same shape ----

using SoftBinary = Ext80Bits (*)(Ext80Bits, Ext80Bits, ArithmeticFlags&);

// Taking the operation as a template argument makes each instantiation a plain function with the
// signature of the x87 references, so both sides fit the same function pointers in the drivers and
// tables. The flags start at zero, as fnclex makes them on the other side.
template <SoftBinary operation>
Outcome SoftOutcome(Ext80Bits a, Ext80Bits b) {
  ArithmeticFlags flags = 0;
  const Ext80Bits value = operation(a, b, flags);
  return {value, flags};
}

using SoftComparison = soft::Ordering (*)(Ext80Bits, Ext80Bits, ArithmeticFlags&);

// The counterpart of SoftOutcome for comparisons, which return an ordering in place of a value.
template <SoftComparison comparison>
ComparisonOutcome SoftComparisonOutcome(Ext80Bits a, Ext80Bits b) {
  ArithmeticFlags flags = 0;
  const soft::Ordering ordering = comparison(a, b, flags);
  return {ordering, flags};
}

// ---- Edge-biased operands ----

class OperandGenerator {
 public:
  // The whole sequence follows from the seed, so a failing run can be repeated with the same seed
  // and case count. Adding or removing a draw in a method shifts the operands of the cases after
  // it.
  explicit OperandGenerator(std::uint64_t seed) : random_(seed) {}

  // Any encoding, specials and unsupported ones included.
  Ext80Bits Any() {
    // Of 100 rolls, 3 each go to zeros, infinities, quiet NaNs, signalling NaNs and unsupported
    // encodings, 10 to denormals, 4 to pseudo-denormals and the other 71 to normals. The bounds
    // are cumulative: raising one takes its share from the next kind.
    const int roll = Uniform(0, 99);
    const std::uint16_t sign = OneIn(2) ? console::kExt80SignBit : 0;
    const auto withSign = [sign](int exponent, std::uint64_t significand) {
      return Bits(static_cast<std::uint16_t>(sign | exponent), significand);
    };
    if (roll < 3) return withSign(0, 0);
    if (roll < 6) return withSign(kSpecialExponent, kIntegerBit);
    if (roll < 9) return withSign(kSpecialExponent, kIntegerBit | kQuietBit | Payload());
    if (roll < 12) return withSign(kSpecialExponent, kIntegerBit | SignalingPayload());
    if (roll < 15) return Unsupported(sign);
    if (roll < 25) return withSign(0, DenormalSignificand());
    if (roll < 29) return withSign(0, kIntegerBit | Significand());
    return withSign(NormalExponent(), kIntegerBit | Significand());
  }

  // Equal, adjacent and far-apart exponents, cancellations and ties.
  std::pair<Ext80Bits, Ext80Bits> ForAddition() {
    const Ext80Bits a = Any();
    // A zero, infinity or NaN has no exponent to place a partner near, so it gets an independent
    // one. So does a third of the rest, which keeps unrelated pairs in the mix.
    if (!IsFiniteNonZero(a) || OneIn(3)) return {a, Any()};
    const int exponent = ExponentOf(a) + ExponentDistance();
    // A significand within a few units of a's gives massive cancellation when the exponents are
    // equal too. Signs are drawn independently, so both real additions and real subtractions
    // occur, whichever operation the test runs.
    std::uint64_t significand = OneIn(3) ? Near(a.significand) : kIntegerBit | Significand();
    return {a, FiniteWithSign(OneIn(2), exponent, significand)};
  }

  // Products of odd numbers whose lengths add up to 65 or 66 bits are ties;
  // products just below a power of two round across it, which at the
  // underflow threshold decides tininess; exponents aim at the overflow and
  // underflow thresholds.
  std::pair<Ext80Bits, Ext80Bits> ForMultiplication() {
    // A quarter of the pairs are independent. The aimed pairs below are finite and nonzero, so the
    // specials reach the multiplication only through this line.
    if (OneIn(4)) return {Any(), Any()};
    std::uint64_t aSignificand, bSignificand;
    int resultExponent = ResultExponent();
    switch (Uniform(0, 2)) {
      case 0: {
        const int aLength = Uniform(2, 64);
        // Odd numbers of 40 and 25 bits have an odd product of 64 or 65 bits. At 65 bits exactly
        // one bit lies below the 64 that are kept, and it is 1: a tie. At 64 bits the product is
        // exact.
        const int bLength = std::min(64, 65 + Uniform(0, 1) - aLength);
        // Moves the leading 1 up to the integer bit. This scales the product by a power of two and
        // leaves its significant bits as they were.
        aSignificand = OddOfLength(aLength) << (64 - aLength);
        bSignificand = OddOfLength(bLength) << (64 - bLength);
        break;
      }
      case 1: {
        // (2^63 + k)(2^64 − 2k + j) = 2^127 + 2^63·j − 2k² + jk: j = −1 just
        // below the tie under 2^127, j = 0 just above it.
        const std::uint64_t k = 1 + (random_() >> Uniform(33, 63));
        // The shift leaves at most 31 random bits, so k runs from 1 to 2^31 and 2k² is at most
        // 2^63. A larger k would carry the product away from the rounding edge.
        aSignificand = kIntegerBit + k;
        // Unsigned wraparound supplies the 2^64, and a negative j converts to its wrapped value.
        // With k = 1 and j = -1 the result is 0xFFFFFFFFFFFFFFFD, which is 2^64 - 3.
        bSignificand = 0 - 2 * k + static_cast<std::uint64_t>(Uniform(-2, 1));
        // Lets either operand be the one just above a power of two, so that an implementation
        // treating its operands differently is tested both ways.
        if (OneIn(2)) std::swap(aSignificand, bSignificand);
        // Aims at the underflow threshold. A product just under two at exponent 0 that rounds up
        // lands on exponent 1, which is the smallest normal.
        if (OneIn(2)) resultExponent = Uniform(-1, 1);
        break;
      }
      default:
        aSignificand = kIntegerBit | Significand();
        bSignificand = kIntegerBit | Significand();
        break;
    }
    const int aExponent = NormalExponent();
    // Biased exponents of a product add up to the result's plus one bias, and this solves for b's.
    // With a at kBias + 5 and a result at 1, b gets -4, which FiniteWithSign turns into a
    // denormal. An exponent too large for the format is clamped there, so the target is not
    // reached by every pair.
    const int bExponent = resultExponent - aExponent + kBias;
    return {FiniteWithSign(OneIn(2), aExponent, aSignificand),
            FiniteWithSign(OneIn(2), bExponent, bSignificand)};
  }

  // Exact quotients of few bits (ties once denormalised), near-equal
  // operands, and exponents aimed at the thresholds.
  std::pair<Ext80Bits, Ext80Bits> ForDivision() {
    if (OneIn(4)) return {Any(), Any()};
    std::uint64_t aSignificand, bSignificand;
    const int kind = Uniform(0, 2);
    if (kind == 0) {
      const int quotientLength = Uniform(1, 40);
      // The two lengths add up to at most 64, so the product formed as the dividend fits 64 bits
      // without overflow and the quotient stays exact.
      const int divisorLength = Uniform(1, 64 - quotientLength);
      const std::uint64_t divisor = OddOfLength(divisorLength);
      const std::uint64_t dividend = divisor * OddOfLength(quotientLength);
      // Each operand is shifted up to the integer bit separately. The quotient changes by a power
      // of two only, so it keeps its few significant bits.
      aSignificand = dividend << std::countl_zero(dividend);
      bSignificand = divisor << std::countl_zero(divisor);
    } else if (kind == 1) {
      bSignificand = kIntegerBit | Significand();
      // Dividing near-equal significands gives a quotient just above or just below one, where the
      // result's leading bit changes place.
      aSignificand = Near(bSignificand);
    } else {
      aSignificand = kIntegerBit | Significand();
      bSignificand = kIntegerBit | Significand();
    }
    const int aExponent = NormalExponent();
    // A quotient's biased exponent is a's minus b's plus one bias, solved here for b's. It is the
    // target for significands with a quotient of at least one; a smaller quotient ends one
    // exponent lower.
    const int bExponent = aExponent - ResultExponent() + kBias;
    return {FiniteWithSign(OneIn(2), aExponent, aSignificand),
            FiniteWithSign(OneIn(2), bExponent, bSignificand)};
  }

  // Equal values in different encodings, neighbours and sign changes.
  std::pair<Ext80Bits, Ext80Bits> ForComparison() {
    const Ext80Bits a = Any();
    switch (Uniform(0, 5)) {
      case 0:
        return {a, a};
      case 1:
        return {a, Bits(a.signAndExponent ^ console::kExt80SignBit, a.significand)};
      case 2:
        // Wraparound is welcome here: zero minus one becomes a significand of all ones. The result
        // may be an unsupported encoding, which the comparisons must handle as well.
        return {a, Bits(a.signAndExponent, a.significand + (OneIn(2) ? 1 : -1))};
      case 3:
        // The step is taken on the whole 16-bit field and may carry into the sign: 0x0000 minus
        // one becomes 0xFFFF.
        return {a, Bits(a.signAndExponent + (OneIn(2) ? 1 : -1), a.significand)};
      case 4:  // a pseudo-denormal and the normal of the same value
        // Exponent fields 0 and 1 stand for the same power of two. With the integer bit set in
        // both, the two encodings are therefore equal in value though their bits differ.
        return {
            Bits(a.signAndExponent & console::kExt80SignBit, a.significand | kIntegerBit),
            Bits((a.signAndExponent & console::kExt80SignBit) | 1, a.significand | kIntegerBit)};
      default:
        return {a, Any()};
    }
  }

  // Mostly values with up to 64 integer bits: halves, the int64 limits.
  Ext80Bits ForIntegerConversion() {
    if (OneIn(4)) return Any();
    const bool negative = OneIn(2);
    // Magnitudes run from 1/8 to just under 2^65. Up to kBias + 62 a value is below 2^63 before
    // rounding; at kBias + 63 only -2^63 itself fits, and kBias + 64 is out of range.
    const int exponent = kBias + Uniform(-3, 64);
    return FiniteWithSign(negative, exponent, kIntegerBit | Significand());
  }

  // IEEE single and double bits, biased to zero and all-ones exponents.
  std::uint32_t FloatBits() { return static_cast<std::uint32_t>(IeeeBits(8, 23)); }
  std::uint64_t DoubleBits() { return IeeeBits(11, 52); }

  std::uint64_t Raw() { return random_(); }

 private:
  // Both ends are included, and high must not be below low. The remainder favours some values
  // slightly, which is negligible for spans this small against 64 random bits.
  int Uniform(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
  }

  bool OneIn(int n) { return random_() % static_cast<std::uint64_t>(n) == 0; }

  // The 63 bits below the integer bit, in shapes that reach rounding edges.
  std::uint64_t Significand() {
    const std::uint64_t below = kIntegerBit - 1;
    switch (Uniform(0, 7)) {
      case 0: {  // few bits
        std::uint64_t bits = 0;
        // Positions may repeat, so the result has up to three bits set. A count of zero leaves the
        // significand of an exact power of two.
        for (int count = Uniform(0, 3); count > 0; --count)
          bits |= std::uint64_t{1} << Uniform(0, 62);
        return bits;
      }
      case 1:
        return below;
      case 2: {  // a run of ones
        const int low = Uniform(0, 62), high = Uniform(low, 62);
        // Ones from bit low to bit high: for 2 and 4, 0b11111 with the lowest two bits cleared
        // gives 0b11100. Starting from 2 and not 1 makes high inclusive, and high = 62 still does
        // not overflow.
        return ((std::uint64_t{2} << high) - 1) & ~((std::uint64_t{1} << low) - 1) & below;
      }
      case 3:  // random top, zeros below
        return random_() & below & ~((std::uint64_t{1} << Uniform(0, 62)) - 1);
      case 4:  // random top, ones below
        return (random_() | ((std::uint64_t{1} << Uniform(0, 62)) - 1)) & below;
      case 5:  // just above one, or just below two
        return OneIn(2) ? random_() % 16 : below - random_() % 16;
      default:
        return random_() & below;
    }
  }

  // Moves one to four units up or down. Setting the integer bit keeps the result normalised at the
  // ends of the range: 2^63 - 1 becomes all ones, and all ones plus one wraps to zero and becomes
  // 2^63. Those two are valid operands but no longer neighbours.
  std::uint64_t Near(std::uint64_t significand) {
    const std::uint64_t step = random_() % 4 + 1;
    const std::uint64_t moved = OneIn(2) ? significand + step : significand - step;
    return moved | kIntegerBit;
  }

  // An odd number of exactly `length` bits.
  std::uint64_t OddOfLength(int length) {
    if (length == 1) return 1;
    // The top bit fixes the length and the lowest bit makes the number odd; only the bits between
    // them are random. The length must lie between 1 and 64.
    const std::uint64_t top = std::uint64_t{1} << (length - 1);
    return top | (random_() & (top - 1)) | 1;
  }

  std::uint64_t Payload() { return OneIn(4) ? 0 : Significand() & (kQuietBit - 1); }

  // Never zero: with the quiet bit clear, a zero payload would encode an infinity, or a
  // pseudo-infinity where Unsupported uses it, and not a NaN.
  std::uint64_t SignalingPayload() {
    const std::uint64_t payload = Significand() & (kQuietBit - 1);
    return payload == 0 ? 1 : payload;
  }

  std::uint64_t DenormalSignificand() {
    // Shifting by at least one clears the integer bit, as a true denormal requires. At most 63
    // places keep the leading 1 within the word, so denormals of every length from 1 to 63 bits
    // occur.
    const std::uint64_t significand = (kIntegerBit | Significand()) >> Uniform(1, 63);
    return significand == 0 ? 1 : significand;
  }

  // Pseudo-infinity, pseudo-NaN, unnormal (including the pseudo-zero).
  Ext80Bits Unsupported(std::uint16_t sign) {
    switch (Uniform(0, 2)) {
      case 0:
        return Bits(sign | kSpecialExponent, 0);
      case 1:
        return Bits(sign | kSpecialExponent, SignalingPayload() | (OneIn(2) ? kQuietBit : 0));
      default:
        // Significand leaves bit 63 clear and a right shift cannot set it, while the exponent
        // field is nonzero: that combination is the unnormal. One in eight has no bits at all, the
        // pseudo-zero.
        return Bits(static_cast<std::uint16_t>(sign | NormalExponent()),
                    OneIn(8) ? 0 : Significand() >> Uniform(0, 62));
    }
  }

  // A third lie within 70 of the bias, where two operands overlap or just miss each other in 64
  // bits. A sixth each lie at the bottom and the top of the range, and the last third anywhere.
  int NormalExponent() {
    switch (Uniform(0, 5)) {
      case 0:
      case 1:
        return kBias + Uniform(-70, 70);
      case 2:
        return Uniform(1, 140);
      case 3:
        return Uniform(kLargestFiniteExponent - 140, kLargestFiniteExponent);
      default:
        return Uniform(1, kLargestFiniteExponent);
    }
  }

  // Where a product or quotient should land: the underflow thresholds, the
  // overflow threshold, or anywhere.
  int ResultExponent() {
    switch (Uniform(0, 6)) {
      case 0:
      case 1:
        // The smallest denormal has exponent -62 when normalised, so this range covers all
        // denormal results, the first normals and values that are just too small. The next case
        // lies mostly below the denormals, where results round away entirely.
        return Uniform(-70, 2);
      case 2:
        return Uniform(-200, -60);
      case 3:
      case 4:
        // Runs from just below the largest finite exponent to two above it, so that results
        // overflow outright, stay finite, or overflow only through rounding up.
        return Uniform(kLargestFiniteExponent - 3, kLargestFiniteExponent + 2);
      default:
        return Uniform(1, kLargestFiniteExponent);
    }
  }

  int ExponentDistance() {
    const int sign = OneIn(2) ? 1 : -1;
    switch (Uniform(0, 5)) {
      case 0:
        return 0;
      case 1:
        return sign;
      case 2:
        return sign * Uniform(2, 3);
      case 3:
        // Around the significand's 64 bits: the smaller operand's leading bit falls on the last
        // kept bit, on the rounding bit or just below it. That decides ties and whether the rest
        // still counts as inexact.
        return sign * Uniform(62, 66);
      case 4:
        return sign * Uniform(126, 130);
      default:
        return sign * Uniform(0, 200);
    }
  }

  // A finite operand of the given biased exponent, denormalised below 1,
  // held at the largest finite exponent above it.
  static Ext80Bits FiniteWithSign(bool negative, int exponent, std::uint64_t significand) {
    const std::uint16_t sign = negative ? console::kExt80SignBit : 0;
    if (exponent > kLargestFiniteExponent) exponent = kLargestFiniteExponent;
    if (exponent >= 1) return Bits(static_cast<std::uint16_t>(sign | exponent), significand);
    // Exponent 0 needs one shift, because a denormal has the scale of exponent 1: 2^63 at exponent
    // 0 becomes 2^62 with a zero exponent field. Bits shifted out are dropped, not rounded, since
    // any nearby operand will do.
    const int shift = 1 - exponent;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so such small exponents go
    // straight to the smallest denormal. The operand stays nonzero either way.
    const std::uint64_t denormal = shift >= 64 ? 1 : significand >> shift;
    return Bits(sign, denormal == 0 ? 1 : denormal);
  }

  static bool IsFiniteNonZero(Ext80Bits x) {
    // Tests the exponent field and the significand only, so a nonzero unnormal passes too.
    // ForAddition then uses its exponent field as it stands.
    const int exponent = x.signAndExponent & console::kExt80ExponentMask;
    return exponent != kSpecialExponent && x.significand != 0;
  }

  // The exponent a finite operand would have if normalised.
  static int ExponentOf(Ext80Bits x) {
    const int exponent = x.signAndExponent & console::kExt80ExponentMask;
    // A denormal has the scale of exponent 1 and loses one for each leading zero. The smallest has
    // 63 of them and gives -62, and a pseudo-denormal has none and gives 1. The significand must
    // be nonzero for this to mean anything.
    return exponent != 0 ? exponent : 1 - std::countl_zero(x.significand);
  }

  // Builds sign, exponent and fraction for either format: 8 and 23 bits make a single, 11 and 52 a
  // double. At least a fifth of the exponents are zero and a fifth all ones, so zeros, subnormals,
  // infinities and NaNs are frequent.
  std::uint64_t IeeeBits(int exponentBits, int fractionBits) {
    const std::uint64_t maxExponent = (std::uint64_t{1} << exponentBits) - 1;
    std::uint64_t exponent;
    switch (Uniform(0, 4)) {
      case 0:
        exponent = 0;
        break;
      case 1:
        exponent = maxExponent;
        break;
      default:
        exponent = random_() & maxExponent;
        break;
    }
    const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
    // The random shift varies how many leading zeros the fraction has, which for a subnormal
    // decides how far it must be normalised. The explicit zero gives true zeros and infinities
    // when the exponent is at either extreme.
    const std::uint64_t fraction =
        OneIn(8) ? 0 : (random_() >> Uniform(0, fractionBits)) & fractionMask;
    const std::uint64_t sign = OneIn(2) ? 1 : 0;
    return (sign << (exponentBits + fractionBits)) | (exponent << fractionBits) | fraction;
  }

  std::mt19937_64 random_;
};

// Reports the first few disagreements in full and the number of all of them.
class Disagreements {
 public:
  template <typename Outcome>
  void Check(const std::string& operands, const Outcome& soft, const Outcome& x87) {
    if (soft == x87) return;
    // Counting goes on after the last one shown, so one systematic error yields a short list and a
    // total and not millions of messages. ADD_FAILURE does not stop the test, and the loop runs to
    // its end.
    if (++count_ <= kShown) {
      ADD_FAILURE() << operands << ": soft " << Describe(soft) << ", x87 " << Describe(x87);
    }
  }

  // Runs when the driver's local object goes out of scope, after the last case. It must therefore
  // be destroyed inside the running test for the total to be credited to it.
  ~Disagreements() { EXPECT_EQ(count_, 0) << "disagreements with the x87 in all"; }

 private:
  static constexpr long kShown = 12;
  long count_ = 0;
};

using PairSource = std::pair<Ext80Bits, Ext80Bits> (OperandGenerator::*)();

// Draws operand pairs from the given generator method and feeds the same pair to both sides. The
// salt selects the random sequence, and the source should suit the operation, since plain random
// operands seldom reach its rounding edges.
void ExpectBinaryAgreement(std::uint64_t salt, PairSource source,
                           Outcome (*softOperation)(Ext80Bits, Ext80Bits),
                           Outcome (*x87Operation)(Ext80Bits, Ext80Bits)) {
  OperandGenerator generator(Seed(salt));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kBinaryCasesInCi); i > 0; --i) {
    const auto [a, b] = (generator.*source)();
    disagreements.Check(Hex(a) + ", " + Hex(b), softOperation(a, b), x87Operation(a, b));
  }
}

// Like ExpectBinaryAgreement, with the operands always drawn from ForComparison.
void ExpectComparisonAgreement(std::uint64_t salt,
                               ComparisonOutcome (*softComparison)(Ext80Bits, Ext80Bits),
                               ComparisonOutcome (*x87Comparison)(Ext80Bits, Ext80Bits)) {
  OperandGenerator generator(Seed(salt));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kBinaryCasesInCi); i > 0; --i) {
    const auto [a, b] = generator.ForComparison();
    disagreements.Check(Hex(a) + ", " + Hex(b), softComparison(a, b), x87Comparison(a, b));
  }
}

TEST(SoftExt80Differential, AddAgreesWithTheX87) {
  ExpectBinaryAgreement(1, &OperandGenerator::ForAddition, SoftOutcome<soft::Add>, X87Add);
}

TEST(SoftExt80Differential, SubtractAgreesWithTheX87) {
  // Shares the addition's operands: their signs are random, so cancellation is as frequent under
  // subtraction. The separate salt still gives it a sequence of its own.
  ExpectBinaryAgreement(2, &OperandGenerator::ForAddition, SoftOutcome<soft::Subtract>,
                        X87Subtract);
}

TEST(SoftExt80Differential, MultiplyAgreesWithTheX87) {
  ExpectBinaryAgreement(3, &OperandGenerator::ForMultiplication, SoftOutcome<soft::Multiply>,
                        X87Multiply);
}

TEST(SoftExt80Differential, DivideAgreesWithTheX87) {
  ExpectBinaryAgreement(4, &OperandGenerator::ForDivision, SoftOutcome<soft::Divide>, X87Divide);
}

TEST(SoftExt80Differential, CompareQuietAgreesWithFucomip) {
  ExpectComparisonAgreement(5, SoftComparisonOutcome<soft::CompareQuiet>, X87CompareQuiet);
}

TEST(SoftExt80Differential, CompareSignalingAgreesWithFcomip) {
  ExpectComparisonAgreement(6, SoftComparisonOutcome<soft::CompareSignaling>, X87CompareSignaling);
}

TEST(SoftExt80Differential, ToInt64AgreesWithFistp) {
  OperandGenerator generator(Seed(7));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kUnaryCasesInCi); i > 0; --i) {
    const Ext80Bits x = generator.ForIntegerConversion();
    // Reset for each case, to match the fnclex that starts each x87 sequence.
    ArithmeticFlags flags = 0;
    const std::int64_t value = soft::ToInt64(x, flags);
    disagreements.Check(Hex(x), IntegerOutcome{value, flags}, X87ToInt64(x));
  }
}

TEST(SoftExt80Differential, FromFloatAndDoubleAgreeWithFld) {
  OperandGenerator generator(Seed(8));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kUnaryCasesInCi); i > 0; --i) {
    const std::uint32_t single = generator.FloatBits();
    ArithmeticFlags singleFlags = 0;
    const Ext80Bits fromSingle = soft::FromFloatBits(single, singleFlags);
    // The number in the message is the operand's bit pattern in decimal, not its value as a float,
    // so it can be passed back to FromFloatBits as it is.
    disagreements.Check("float " + std::to_string(single), Outcome{fromSingle, singleFlags},
                        X87FromFloatBits(single));
    const std::uint64_t wide = generator.DoubleBits();
    ArithmeticFlags wideFlags = 0;
    const Ext80Bits fromDouble = soft::FromDoubleBits(wide, wideFlags);
    disagreements.Check("double " + std::to_string(wide), Outcome{fromDouble, wideFlags},
                        X87FromDoubleBits(wide));
  }
}

TEST(SoftExt80Differential, FromIntegersAgreesWithFild) {
  OperandGenerator generator(Seed(9));
  Disagreements disagreements;
  // The soft conversions report no flags, because a 64-bit significand holds every one of these
  // integers exactly. Zero on both sides reduces the check to the value.
  const auto check = [&](const std::string& what, Ext80Bits soft, Ext80Bits x87) {
    disagreements.Check(what, Outcome{soft, 0}, Outcome{x87, 0});
  };
  for (long i = CasesPerOperation(kUnaryCasesInCi); i > 0; --i) {
    // Random magnitudes of every length, both signs.
    const std::uint64_t raw = generator.Raw() >> (generator.Raw() % 64);
    // The narrow casts keep the low bits, so negative values arise when bit 15 or 31 of raw
    // happens to be set.
    const auto value16 = static_cast<std::int16_t>(raw);
    const auto value32 = static_cast<std::int32_t>(raw);
    // Most raw values have been shifted right and have a clear top bit, so the sign has to be made
    // here. Negating in unsigned arithmetic is defined for every value, including 2^63.
    const auto value64 = static_cast<std::int64_t>(generator.Raw() % 2 == 0 ? raw : 0 - raw);
    const auto unsigned32 = static_cast<std::uint32_t>(raw);
    check("int16 " + std::to_string(value16), soft::FromInt16(value16), X87FromInteger(value16));
    check("int32 " + std::to_string(value32), soft::FromInt32(value32), X87FromInteger(value32));
    check("int64 " + std::to_string(value64), soft::FromInt64(value64), X87FromInteger(value64));
    check("uint32 " + std::to_string(unsigned32), soft::FromUint32(unsigned32),
          X87FromInteger(unsigned32));
    check("uint64 " + std::to_string(raw), soft::FromUint64(raw), X87FromInteger(raw));
  }
}

// ---- Hand-picked cases with their bits known in advance ----

constexpr Ext80Bits kOne = {kIntegerBit, kBias};
constexpr Ext80Bits kTwo = {kIntegerBit, kBias + 1};
constexpr Ext80Bits kLargestFinite = {~std::uint64_t{0}, kLargestFiniteExponent};
// Exponent fields 1 and 0 share one scale, so this and the next constant differ by the position of
// a single bit: the smallest denormal is 2^-63 times the smallest normal.
constexpr Ext80Bits kSmallestNormal = {kIntegerBit, 1};
constexpr Ext80Bits kSmallestDenormal = {1, 0};
constexpr Ext80Bits kPositiveZero = {0, 0};
constexpr Ext80Bits kNegativeZero = {0, 0x8000};
constexpr Ext80Bits kPositiveInfinity = {kIntegerBit, kSpecialExponent};
constexpr Ext80Bits kNegativeInfinity = {kIntegerBit, 0xFFFF};

// One letter per flag, the same letters that FlagNames prints, so a table row can be compared with
// a failure message directly.
constexpr ArithmeticFlags kI = console::kFlagInvalid;
constexpr ArithmeticFlags kD = console::kFlagDenormalOperand;
constexpr ArithmeticFlags kZ = console::kFlagZeroDivide;
constexpr ArithmeticFlags kO = console::kFlagOverflow;
constexpr ArithmeticFlags kU = console::kFlagUnderflow;
constexpr ArithmeticFlags kP = console::kFlagInexact;

// One expected outcome serves both functions, so a mistake in the table itself shows up as a
// failure of the x87 side as well.
struct BinaryCase {
  const char* what;
  Outcome (*soft)(Ext80Bits, Ext80Bits);
  Outcome (*x87)(Ext80Bits, Ext80Bits);
  Ext80Bits a, b;
  Outcome expected;
};

// Names for the instantiations, so that the table's soft column reads like its x87 column.
constexpr auto kAdd = SoftOutcome<soft::Add>;
constexpr auto kSubtract = SoftOutcome<soft::Subtract>;
constexpr auto kMultiply = SoftOutcome<soft::Multiply>;
constexpr auto kDivide = SoftOutcome<soft::Divide>;

// Two rows fix that tininess is judged after rounding to 64 bits. (1 + 2^-63)(1 - 2^-63) = 1 -
// 2^-126 rounds to 1, so the product counts as the smallest normal and raises no underflow. 1 -
// 2^-64 fits 64 bits and stays below one; it becomes the smallest normal only when denormalised,
// and underflow is raised.
const BinaryCase kBinaryCases[] = {
    {"1 + 2^-64: a tie, stays on the even 1",
     kAdd,
     X87Add,
     kOne,
     {kIntegerBit, kBias - 64},
     {kOne, kP}},
    {"(1 + 2^-63) + 2^-64: a tie, goes up to the even neighbour",
     kAdd,
     X87Add,
     {kIntegerBit | 1, kBias},
     {kIntegerBit, kBias - 64},
     {{kIntegerBit | 2, kBias}, kP}},
    {"1 + 3 * 2^-65: above the tie, rounds up",
     kAdd,
     X87Add,
     kOne,
     {0xC000000000000000, kBias - 64},
     {{kIntegerBit | 1, kBias}, kP}},
    {"1 - (1 - 2^-64): cancels to 2^-64 exactly",
     kSubtract,
     X87Subtract,
     kOne,
     {~std::uint64_t{0}, kBias - 1},
     {{kIntegerBit, kBias - 64}, 0}},
    {"1 - 1 is +0", kSubtract, X87Subtract, kOne, kOne, {kPositiveZero, 0}},
    {"-0 + -0 is -0", kAdd, X87Add, kNegativeZero, kNegativeZero, {kNegativeZero, 0}},
    {"-0 - +0 is -0", kSubtract, X87Subtract, kNegativeZero, kPositiveZero, {kNegativeZero, 0}},
    {"largest finite * 2 overflows",
     kMultiply,
     X87Multiply,
     kLargestFinite,
     kTwo,
     {kPositiveInfinity, kO | kP}},
    {"largest finite + largest finite overflows",
     kAdd,
     X87Add,
     kLargestFinite,
     kLargestFinite,
     {kPositiveInfinity, kO | kP}},
    {"smallest denormal / 2: a tie, to zero",
     kDivide,
     X87Divide,
     kSmallestDenormal,
     kTwo,
     {kPositiveZero, kD | kU | kP}},
    {"3 * smallest denormal / 2: a tie, to the even 2",
     kDivide,
     X87Divide,
     {3, 0},
     kTwo,
     {{2, 0}, kD | kU | kP}},
    {"smallest normal / 2: an exact denormal, no underflow",
     kDivide,
     X87Divide,
     kSmallestNormal,
     kTwo,
     {{kIntegerBit >> 1, 0}, 0}},
    {"(1 - 2^-126) * 2^-16382 rounds to the smallest normal: not tiny",
     kMultiply,
     X87Multiply,
     {kIntegerBit | 1, kBias - 1},
     {~std::uint64_t{0} - 1, 1},
     {kSmallestNormal, kP}},
    {"(1 - 2^-64) * 2^-16382 is tiny and rounds up when denormalised",
     kMultiply,
     X87Multiply,
     {~std::uint64_t{0}, kBias - 1},
     kSmallestNormal,
     {kSmallestNormal, kU | kP}},
    {"smallest normal - largest denormal: the smallest denormal exactly",
     kSubtract,
     X87Subtract,
     kSmallestNormal,
     {kIntegerBit - 1, 0},
     {kSmallestDenormal, kD}},
    {"0 / 0 is invalid",
     kDivide,
     X87Divide,
     kPositiveZero,
     kPositiveZero,
     {soft::kRealIndefinite, kI}},
    {"inf - inf is invalid",
     kSubtract,
     X87Subtract,
     kPositiveInfinity,
     kPositiveInfinity,
     {soft::kRealIndefinite, kI}},
    {"0 * -inf is invalid",
     kMultiply,
     X87Multiply,
     kPositiveZero,
     kNegativeInfinity,
     {soft::kRealIndefinite, kI}},
    {"-1 / +0 divides by zero",
     kDivide,
     X87Divide,
     {kIntegerBit, 0xBFFF},
     kPositiveZero,
     {kNegativeInfinity, kZ}},
    {"smallest denormal / 0 divides by zero without the denormal flag",
     kDivide,
     X87Divide,
     kSmallestDenormal,
     kPositiveZero,
     {kPositiveInfinity, kZ}},
    {"inf / 0 is plain infinity",
     kDivide,
     X87Divide,
     kPositiveInfinity,
     kPositiveZero,
     {kPositiveInfinity, 0}},
    {"10 / 3",
     kDivide,
     X87Divide,
     {0xA000000000000000, kBias + 3},
     {0xC000000000000000, kBias + 1},
     {{0xD555555555555555, kBias + 1}, kP}},
    {"signalling NaN + 1 is invalid and quieted",
     kAdd,
     X87Add,
     {kIntegerBit | 1, 0x7FFF},
     kOne,
     {{0xC000000000000001, 0x7FFF}, kI}},
    {"of two quiet NaNs the larger significand wins",
     kAdd,
     X87Add,
     {0xC000000000000001, 0x7FFF},
     {0xC000000000000002, 0xFFFF},
     {{0xC000000000000002, 0xFFFF}, 0}},
    {"of two equal NaNs the positive wins",
     kMultiply,
     X87Multiply,
     {0xC000000000000005, 0xFFFF},
     {0xC000000000000005, 0x7FFF},
     {{0xC000000000000005, 0x7FFF}, 0}},
    {"a quiet NaN wins over a signalling one",
     kAdd,
     X87Add,
     {0xBFFFFFFFFFFFFFFF, 0x7FFF},
     {0xC000000000000001, 0x7FFF},
     {{0xC000000000000001, 0x7FFF}, kI}},
    {"a NaN subtrahend keeps its sign",
     kSubtract,
     X87Subtract,
     kOne,
     {0xC000000000000005, 0xFFFF},
     {{0xC000000000000005, 0xFFFF}, 0}},
    {"an unnormal is invalid",
     kAdd,
     X87Add,
     {0x4000000000000000, kBias},
     kOne,
     {soft::kRealIndefinite, kI}},
    {"a pseudo-infinity is invalid",
     kMultiply,
     X87Multiply,
     {0, 0x7FFF},
     kOne,
     {soft::kRealIndefinite, kI}},
    {"a pseudo-NaN is invalid even beside a quiet NaN",
     kAdd,
     X87Add,
     {0x4000000000000001, 0x7FFF},
     {0xC000000000000001, 0x7FFF},
     {soft::kRealIndefinite, kI}},
    {"a pseudo-denormal counts as exponent 1",
     kAdd,
     X87Add,
     {kIntegerBit, 0},
     kPositiveZero,
     {kSmallestNormal, kD}},
    {"a denormal added to 1 is only inexact",
     kAdd,
     X87Add,
     kSmallestDenormal,
     kOne,
     {kOne, kD | kP}},
    {"a denormal beside infinity still raises denormal-operand",
     kAdd,
     X87Add,
     kSmallestDenormal,
     kPositiveInfinity,
     {kPositiveInfinity, kD}},
    {"a denormal beside a NaN does not",
     kAdd,
     X87Add,
     kSmallestDenormal,
     {0xC000000000000001, 0x7FFF},
     {{0xC000000000000001, 0x7FFF}, 0}},
};

TEST(SoftExt80EdgeCases, BinaryOperationsGiveTheKnownBitsOnBothSides) {
  for (const BinaryCase& c : kBinaryCases) {
    // Comparing the descriptions and not the structs makes a failure print readable bits and flag
    // letters. Nothing is lost, as the text holds all 80 bits and the six flags.
    EXPECT_EQ(Describe(c.soft(c.a, c.b)), Describe(c.expected)) << "soft: " << c.what;
    EXPECT_EQ(Describe(c.x87(c.a, c.b)), Describe(c.expected)) << "x87: " << c.what;
  }
}

// Each pair carries two expectations, because the quiet and the signalling compare may raise
// different flags for the same operands.
struct ComparisonCase {
  const char* what;
  Ext80Bits a, b;
  ComparisonOutcome quiet, signaling;
};

// In each row both compares give the same ordering. The flags differ only in the quiet NaN row,
// where the signalling compare alone raises invalid.
const ComparisonCase kComparisonCases[] = {
    {"+0 equals -0",
     kPositiveZero,
     kNegativeZero,
     {soft::Ordering::kEqual, 0},
     {soft::Ordering::kEqual, 0}},
    {"a quiet NaN is invalid only to the signalling compare",
     {0xC000000000000000, 0x7FFF},
     kOne,
     {soft::Ordering::kUnordered, 0},
     {soft::Ordering::kUnordered, kI}},
    {"a signalling NaN is invalid to both",
     kOne,
     {kIntegerBit | 1, 0x7FFF},
     {soft::Ordering::kUnordered, kI},
     {soft::Ordering::kUnordered, kI}},
    {"an unnormal is invalid to both",
     {0x4000000000000000, kBias},
     kOne,
     {soft::Ordering::kUnordered, kI},
     {soft::Ordering::kUnordered, kI}},
    {"a pseudo-denormal equals the smallest normal",
     {kIntegerBit, 0},
     kSmallestNormal,
     {soft::Ordering::kEqual, kD},
     {soft::Ordering::kEqual, kD}},
    {"-inf is below the most negative finite",
     kNegativeInfinity,
     {~std::uint64_t{0}, 0xFFFE},
     {soft::Ordering::kLess, 0},
     {soft::Ordering::kLess, 0}},
    {"the smallest denormal is above -0",
     kSmallestDenormal,
     kNegativeZero,
     {soft::Ordering::kGreater, kD},
     {soft::Ordering::kGreater, kD}},
};

// Four checks per row: soft and x87, each in the quiet and the signalling form. A failure on one
// side only shows whether the table or the soft code disagrees with the processor.
TEST(SoftExt80EdgeCases, ComparisonsGiveTheKnownOrderingOnBothSides) {
  for (const ComparisonCase& c : kComparisonCases) {
    EXPECT_EQ(Describe(SoftComparisonOutcome<soft::CompareQuiet>(c.a, c.b)), Describe(c.quiet))
        << "soft quiet: " << c.what;
    EXPECT_EQ(Describe(X87CompareQuiet(c.a, c.b)), Describe(c.quiet)) << "fucomip: " << c.what;
    EXPECT_EQ(Describe(SoftComparisonOutcome<soft::CompareSignaling>(c.a, c.b)),
              Describe(c.signaling))
        << "soft signalling: " << c.what;
    EXPECT_EQ(Describe(X87CompareSignaling(c.a, c.b)), Describe(c.signaling))
        << "fcomip: " << c.what;
  }
}

struct ToIntegerCase {
  const char* what;
  Ext80Bits x;
  IntegerOutcome expected;
};

// All ones at kBias + 62 has its lowest bit worth 1/2, so the value is 2^63 - 0.5. It is a tie
// between 2^63 - 1 and 2^63; the even one is 2^63, which does not fit. The range is thus judged
// after rounding, and invalid is raised without inexact.
const ToIntegerCase kToIntegerCases[] = {
    {"2.5 rounds to the even 2", {0xA000000000000000, kBias + 1}, {2, kP}},
    {"3.5 rounds to the even 4", {0xE000000000000000, kBias + 1}, {4, kP}},
    {"-0.5 rounds to 0", {kIntegerBit, 0x8000 | (kBias - 1)}, {0, kP}},
    {"-2^63 fits",
     {kIntegerBit, 0x8000 | (kBias + 63)},
     {std::numeric_limits<std::int64_t>::min(), 0}},
    {"2^63 does not fit", {kIntegerBit, kBias + 63}, {soft::kIntegerIndefinite, kI}},
    {"2^63 - 0.5 rounds up out of range",
     {~std::uint64_t{0}, kBias + 62},
     {soft::kIntegerIndefinite, kI}},
    {"a denormal is only inexact", kSmallestDenormal, {0, kP}},
    {"a quiet NaN is invalid", {0xC000000000000000, 0x7FFF}, {soft::kIntegerIndefinite, kI}},
    {"infinity is invalid", kNegativeInfinity, {soft::kIntegerIndefinite, kI}},
};

TEST(SoftExt80EdgeCases, ToInt64GivesTheKnownIntegersOnBothSides) {
  for (const ToIntegerCase& c : kToIntegerCases) {
    ArithmeticFlags flags = 0;
    const std::int64_t value = soft::ToInt64(c.x, flags);
    EXPECT_EQ(Describe(IntegerOutcome{value, flags}), Describe(c.expected)) << "soft: " << c.what;
    EXPECT_EQ(Describe(X87ToInt64(c.x)), Describe(c.expected)) << "fistp: " << c.what;
  }
}

// The operand is kept as bits so that the signalling NaN in the table cannot be altered on its way
// to either side.
struct FromFloatCase {
  const char* what;
  std::uint32_t bits;
  Outcome expected;
};

// A single's 23 fraction bits move up by 40 to fill the 63 below the integer bit. For 0x7F800001
// the payload 1 lands on bit 40, and with the integer and quiet bits set this gives
// 0xC000010000000000.
const FromFloatCase kFromFloatCases[] = {
    {"12 is exact", 0x41400000, {{0xC000000000000000, kBias + 3}, 0}},
    {"the smallest subnormal single becomes a normal Ext80",
     0x00000001,
     {{kIntegerBit, kBias - 149}, kD}},
    {"a signalling NaN is quieted, its payload kept",
     0x7F800001,
     {{0xC000010000000000, 0x7FFF}, kI}},
    {"-0 stays -0", 0x80000000, {kNegativeZero, 0}},
};

TEST(SoftExt80EdgeCases, FromFloatGivesTheKnownBitsOnBothSides) {
  for (const FromFloatCase& c : kFromFloatCases) {
    ArithmeticFlags flags = 0;
    const Ext80Bits value = soft::FromFloatBits(c.bits, flags);
    EXPECT_EQ(Describe(Outcome{value, flags}), Describe(c.expected)) << "soft: " << c.what;
    EXPECT_EQ(Describe(X87FromFloatBits(c.bits)), Describe(c.expected)) << "flds: " << c.what;
  }
}

TEST(SoftExt80EdgeCases, NegateAndAbsoluteTouchOnlyTheSignLikeFchsAndFabs) {
  // Includes a pseudo-NaN, a signalling NaN and a denormal, operands for which the arithmetic
  // operations raise flags. Changing the sign must neither raise one nor quiet the NaN.
  const Ext80Bits operands[] = {kOne,
                                kNegativeZero,
                                {0x4000000000000001, 0x7FFF},
                                {kIntegerBit | 1, 0xFFFF},
                                kSmallestDenormal};
  for (const Ext80Bits x : operands) {
    const X87Memory operand = ToMemory(x);
    X87Memory negated, absolute;
    std::uint16_t status;
    // No control word is loaded, as 80-bit loads and stores and a change of sign do not round. The
    // flags are cleared once and read once, so the status covers both fchs and fabs.
    __asm__ volatile(
        "fnclex\n\tfldt %[operand]\n\tfchs\n\tfstpt %[negated]\n\t"
        "fldt %[operand]\n\tfabs\n\tfstpt %[absolute]\n\tfnstsw %[status]"
        : [negated] "=m"(negated), [absolute] "=m"(absolute), [status] "=m"(status)
        : [operand] "m"(operand));
    EXPECT_EQ(Hex(soft::Negate(x)), Hex(FromMemory(negated))) << Hex(x);
    EXPECT_EQ(Hex(soft::Absolute(x)), Hex(FromMemory(absolute))) << Hex(x);
    EXPECT_EQ(status & kExceptionFlags, 0) << Hex(x);
  }
}

}  // namespace
