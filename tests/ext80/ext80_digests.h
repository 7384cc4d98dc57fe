// Test support: digests of the outcomes of every operation on a fixed
// sequence of edge-biased cases, and the digests the x87 gives, recorded, so
// that a platform without an x87 can still check the soft arithmetic.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ext80_cases.h"

namespace ext80_cases {

// Reaches every encoding class and rounding edge many times over, and stays
// quick under an emulator.
inline constexpr long kDigestedCasesPerOperation = 200'000;
inline constexpr std::uint64_t kDigestSeed = 0xD16E57;

// FNV-1a over the outcome's bytes in a fixed order, whatever the layout and
// byte order of the platform.
class Digest {
 public:
  void Add(const Outcome& outcome) {
    AddBytes(outcome.value.significand, 8);
    AddBytes(outcome.value.signAndExponent, 2);
    AddBytes(outcome.flags, 1);
  }
  void Add(const ComparisonOutcome& outcome) {
    AddBytes(static_cast<std::uint64_t>(outcome.ordering), 1);
    AddBytes(outcome.flags, 1);
  }
  void Add(const IntegerOutcome& outcome) {
    AddBytes(static_cast<std::uint64_t>(outcome.value), 8);
    AddBytes(outcome.flags, 1);
  }
  std::uint64_t Value() const { return state_; }

 private:
  void AddBytes(std::uint64_t word, int count) {
    for (int i = 0; i < count; ++i) {
      state_ ^= (word >> (8 * i)) & 0xFF;
      state_ *= kPrime;
    }
  }

  static constexpr std::uint64_t kPrime = 0x100000001B3;
  std::uint64_t state_ = 0xCBF29CE484222325;
};

enum class DigestedOperation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kCompareQuiet,
  kCompareSignaling,
  kToInt64,
  kFromFloatBits,
  kFromDoubleBits,
};

template <typename Result>
std::uint64_t DigestOfPairs(DigestedOperation salt,
                            std::pair<Ext80Bits, Ext80Bits> (OperandGenerator::*draw)(),
                            Result (*operation)(Ext80Bits, Ext80Bits)) {
  OperandGenerator generator(kDigestSeed + static_cast<std::uint64_t>(salt));
  Digest digest;
  for (long i = 0; i < kDigestedCasesPerOperation; ++i) {
    const auto [a, b] = (generator.*draw)();
    digest.Add(operation(a, b));
  }
  return digest.Value();
}

template <typename Operand, typename Result>
std::uint64_t DigestOfSingles(DigestedOperation salt, Operand (OperandGenerator::*draw)(),
                              Result (*operation)(Operand)) {
  OperandGenerator generator(kDigestSeed + static_cast<std::uint64_t>(salt));
  Digest digest;
  for (long i = 0; i < kDigestedCasesPerOperation; ++i) digest.Add(operation((generator.*draw)()));
  return digest.Value();
}

// Side is SoftSide or X87Side.
template <typename Side>
std::uint64_t DigestOf(DigestedOperation operation) {
  using enum DigestedOperation;
  using Generator = OperandGenerator;
  switch (operation) {
    case kAdd:
      return DigestOfPairs(operation, &Generator::ForAddition, Side::Add);
    case kSubtract:
      return DigestOfPairs(operation, &Generator::ForAddition, Side::Subtract);
    case kMultiply:
      return DigestOfPairs(operation, &Generator::ForMultiplication, Side::Multiply);
    case kDivide:
      return DigestOfPairs(operation, &Generator::ForDivision, Side::Divide);
    case kCompareQuiet:
      return DigestOfPairs(operation, &Generator::ForComparison, Side::CompareQuiet);
    case kCompareSignaling:
      return DigestOfPairs(operation, &Generator::ForComparison, Side::CompareSignaling);
    case kToInt64:
      return DigestOfSingles(operation, &Generator::ForIntegerConversion, Side::ToInt64);
    case kFromFloatBits:
      return DigestOfSingles(operation, &Generator::FloatBits, Side::FromFloatBits);
    case kFromDoubleBits:
      return DigestOfSingles(operation, &Generator::DoubleBits, Side::FromDoubleBits);
  }
  return 0;
}

inline std::string DigestText(std::uint64_t digest) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(digest));
  return text;
}

struct RecordedDigest {
  DigestedOperation operation;
  const char* name;
  std::uint64_t x87;
};

// What the x87 gives; SoftExt80Digest.RecordedDigestsAreTheX87s prints
// the values to record here after a change to the generator.
inline constexpr RecordedDigest kRecordedDigests[] = {
    {DigestedOperation::kAdd, "add", 0xC3260EB8C1792EC4},
    {DigestedOperation::kSubtract, "subtract", 0x20384109A6D8D5E2},
    {DigestedOperation::kMultiply, "multiply", 0x4616BEDD9947D495},
    {DigestedOperation::kDivide, "divide", 0x90FEF64922657A43},
    {DigestedOperation::kCompareQuiet, "compare quiet", 0xE2ECC8BE86356E3E},
    {DigestedOperation::kCompareSignaling, "compare signaling", 0x02011039A5EDF155},
    {DigestedOperation::kToInt64, "to int64", 0x7E79631A1712D070},
    {DigestedOperation::kFromFloatBits, "from float", 0x2575D239727934A1},
    {DigestedOperation::kFromDoubleBits, "from double", 0xE490B2FD52FD021C},
};

}  // namespace ext80_cases
