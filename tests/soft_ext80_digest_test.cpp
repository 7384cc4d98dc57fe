// The soft double-extended arithmetic on any platform, x87 or not: the digest
// of its outcomes on a fixed sequence of edge-biased cases must be the
// digest of the x87's outcomes on the same cases, recorded where there is one.
#include <gtest/gtest.h>

#include "ext80_digests.h"

namespace {

using namespace ext80_cases;

TEST(SoftExt80Digest, SoftOutcomesGiveTheX87Digests) {
  for (const RecordedDigest& recorded : kRecordedDigests) {
    EXPECT_EQ(DigestText(DigestOf<SoftSide>(recorded.operation)), DigestText(recorded.x87))
        << recorded.name;
  }
}

}  // namespace
