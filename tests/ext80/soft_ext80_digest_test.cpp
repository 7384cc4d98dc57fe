// The soft double-extended arithmetic on any platform, x87 or not: the digest
// of its outcomes, results and flags, on a fixed sequence of edge-biased
// cases must be the digest of the x87's outcomes on the same cases, recorded
// here. Where there is an x87 the recorded digests are recomputed on it, so a
// record that no longer matches the generator fails there.
#include <gtest/gtest.h>

#include "ext80_digests.h"

#if defined(__x86_64__) || defined(__i386__)
#include "x87_reference.h"
#endif

namespace {

using namespace ext80_cases;

TEST(SoftExt80Digest, SoftOutcomesGiveTheX87Digests) {
  for (const RecordedDigest& recorded : kRecordedDigests) {
    EXPECT_EQ(DigestText(DigestOf<SoftSide>(recorded.operation)), DigestText(recorded.x87))
        << recorded.name;
  }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(SoftExt80Digest, RecordedDigestsAreTheX87s) {
  for (const RecordedDigest& recorded : kRecordedDigests) {
    const std::string digest = DigestText(DigestOf<X87Side>(recorded.operation));
    EXPECT_EQ(digest, DigestText(recorded.x87))
        << "the x87's digest for " << recorded.name << " is " << digest << "; record it";
  }
}
#endif

}  // namespace
