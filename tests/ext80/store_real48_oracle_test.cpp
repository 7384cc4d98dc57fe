// Storing into the 48-bit format against its exact model, on random values
// aimed at the format's rounding ties and at both ends of its range.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include <console/real48.h>

#include "ext80/encoding.h"
#include "ext80_mpfr.h"
#include "oracle_cases.h"
#include "real48_model.h"

namespace {

using console::Ext80;

Ext80 MakeExt80(bool negative, int unbiasedExponent, std::uint64_t significand) {
  return Ext80::FromBits(console::MakeExt80Bits(
      negative, unbiasedExponent + console::kExt80ExponentBias, significand));
}

void ExpectMatchesModel(Ext80 x) {
  const model::Stored expected = model::StoreReal48(x);
  const console::Real48Rounding actual = console::RoundToReal48(x);
  ASSERT_EQ(actual.overflow, expected.overflow) << "x = " << static_cast<double>(x);
  if (expected.overflow) return;
  ASSERT_EQ(actual.value.bytes, expected.bytes)
      << "x = " << std::hexfloat << static_cast<double>(x);
}

TEST(StoreReal48Oracle, MatchesTheExactModelOnValuesAimedAtItsEdges) {
  std::mt19937_64 random(20261222);
  auto bits = [&](int count) { return count == 64 ? random() : random() & ((1ull << count) - 1); };
  const std::uint64_t top = 1ull << 63;
  const long cases = oracle::Cases(1000000);
  for (long i = 0; i < cases; ++i) {
    const bool negative = random() & 1;
    // Exponents over the whole range with weight on the format's two ends.
    int exponent;
    switch (random() % 4) {
      case 0:
        exponent = -131 + static_cast<int>(random() % 6);
        break;  // bottom end
      case 1:
        exponent = 124 + static_cast<int>(random() % 5);
        break;  // top end
      case 2:
        exponent = -140 + static_cast<int>(random() % 280);
        break;
      default:
        exponent = -16382 + static_cast<int>(random() % 32766);
        break;
    }
    std::uint64_t significand = top | bits(63);
    switch (random() % 5) {
      case 0:
        significand = (significand & ~bits(24)) | (1ull << 23);
        break;  // exact tie
      case 1:
        significand = (significand & ~bits(24)) | (1ull << 23) | 1;
        break;  // just above
      case 2:
        significand = (significand & ~bits(24)) | bits(23);
        break;  // just below
      case 3:
        significand = ~0ull << (random() % 25);
        break;  // carry into the exponent
      default:
        break;
    }
    ExpectMatchesModel(MakeExt80(negative, exponent, significand));
    if (HasFatalFailure()) return;
  }
}

TEST(StoreReal48, DenormalsInfinitiesAndNaNs) {
  ExpectMatchesModel(Ext80::FromBits(model::kSmallestSubnormalBits));
  ExpectMatchesModel(-model::kSmallestNormalExt80);
  EXPECT_TRUE(console::RoundToReal48(Ext80::FromBits(model::kInfinityBits)).overflow);
  EXPECT_TRUE(console::RoundToReal48(Ext80::FromBits(model::kQuietNaNBits)).overflow);
}

}  // namespace
