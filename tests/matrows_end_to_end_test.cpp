// matrows as a user sees it, with the clock frozen from outside the program.
#include <fcntl.h>
#include <gmp.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;

// These tests run the program under a pseudo-terminal with its clock frozen and compare the
// rendered screen with a model in exact rationals. One TimeOfDay feeds both sides: FrozenClock
// turns it into environment variables for the session, and ExpectedLines turns it into the random
// seed and the fourteen lines. Each test builds the clock before the session, so the session is
// torn down first and the clock's shared objects outlive the program using them.
struct TimeOfDay {
  unsigned hour, minute, second, hundredths;
};

// The clock stands half a hundredth into the given hundredth, since libfaketime
// reads the fraction as a binary number (.57 would be 0.5699999).
//
// libfaketime otherwise makes a semaphore and a shared block named after the
// process id, which a process that does not exit normally leaves behind: a
// later process with the same id then fails at start-up, and one that inherits
// a semaphore left taken waits forever. So each run gets fresh ones of its own,
// and nothing of the faking is inherited from the environment.
class FrozenClock {
 public:
  explicit FrozenClock(TimeOfDay t) {
    static int runs = 0;
    // The process id separates test processes running at once, and the counter separates the
    // clocks made within one process.
    const std::string name =
        "/matrows-clock-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    semaphoreName_ = name + "-sem";
    blockName_ = name + "-shm";
    // The initial value 1 means free, so the first taker does not block. Closing drops only this
    // process's handle; the name stays until the destructor unlinks it.
    sem_t* semaphore = sem_open(semaphoreName_.c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (semaphore != SEM_FAILED) sem_close(semaphore);
    const int block = shm_open(blockName_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    // A new shared memory object has size zero, so it needs a length before anyone can use a
    // mapping of it.
    const bool sized = block >= 0 && ftruncate(block, 4096) == 0;
    if (block >= 0) close(block);
    char faketime[64];
    // The literal 5 after the hundredths is the extra half: 57 gives .575 and 1 gives .015.
    std::snprintf(faketime, sizeof faketime, "FAKETIME=2026-01-01 %02u:%02u:%02u.%02u5", t.hour,
                  t.minute, t.second, t.hundredths);
    // A time without a leading @ stands still in libfaketime. The monotonic clock is left real, so
    // that timeouts measured on it still run out.
    options_.environment = {faketime, "TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                            std::string("LD_PRELOAD=") + FAKETIME_LIBRARY};
    // Where no shared memory can be made, libfaketime goes without it as well.
    if (semaphore != SEM_FAILED && sized) {
      options_.environment.push_back("FAKETIME_SHARED=" + semaphoreName_ + " " + blockName_);
    }
    options_.inheritEnvironment = false;
  }
  ~FrozenClock() {
    sem_unlink(semaphoreName_.c_str());
    shm_unlink(blockName_.c_str());
  }
  // A copy would unlink the names in its own destructor while the first clock still needs them.
  FrozenClock(const FrozenClock&) = delete;
  FrozenClock& operator=(const FrozenClock&) = delete;

  const SessionOptions& Options() const { return options_; }

 private:
  std::string semaphoreName_;
  std::string blockName_;
  SessionOptions options_;
};

// Exact decimal text, three decimals, half away from zero, six wide.
std::string Fixed3(const mpq_t value) {
  mpq_t magnitude, scaled;
  mpq_inits(magnitude, scaled, nullptr);
  mpq_abs(magnitude, value);
  mpq_set_ui(scaled, 1000, 1);
  mpq_mul(scaled, scaled, magnitude);
  mpq_t half;
  mpq_init(half);
  mpq_set_ui(half, 1, 2);
  // Adding one half and then flooring rounds a half upwards; on the magnitude that is away from
  // zero. For -0.5535 the sum is 553.5 + 0.5 = 554, giving -0.554.
  mpq_add(scaled, scaled, half);
  mpz_t thousandths;
  mpz_init(thousandths);
  mpz_fdiv_q(thousandths, mpq_numref(scaled), mpq_denref(scaled));
  const unsigned long n = mpz_get_ui(thousandths);
  char text[32];
  // The sign comes from the unrounded value, so a tiny negative that rounds to zero reads -0.000.
  std::snprintf(text, sizeof text, "%s%lu.%03lu", mpq_sgn(value) < 0 ? "-" : "", n / 1000,
                n % 1000);
  mpz_clear(thousandths);
  mpq_clears(magnitude, scaled, half, nullptr);
  std::string padded(text);
  // Six is a minimum width: 0.314 gains one space, while -10.000 keeps its seven characters. The
  // test also keeps the unsigned subtraction from wrapping.
  if (padded.size() < 6) padded.insert(0, 6 - padded.size(), ' ');
  return padded;
}

// The fourteen lines, computed from the time of day with exact rationals.
std::vector<std::string> ExpectedLines(TimeOfDay t) {
  // One byte each, from the top: second, hundredths, hour, minute. 13:37:42.57 gives 0x2A390D25.
  std::uint32_t seed = t.second << 24 | t.hundredths << 16 | t.hour << 8 | t.minute;
  mpq_t m[4][2], v[4];
  for (auto& row : m) {
    for (auto& element : row) {
      // The multiplication wraps modulo 2^32 as part of the generator. From midnight's seed 0 the
      // first two states are 1 and 134775814, which scale to 0.000 and 0.314.
      seed = seed * 134775813u + 1;
      // (seed XOR 2^31) / 2^32 × 10 − 5
      mpq_init(element);
      mpq_set_ui(element, seed ^ 0x80000000u, 1);
      mpq_t scale;
      mpq_init(scale);
      mpq_set_str(scale, "10/4294967296", 10);
      // mpq_set_str does not reduce the fraction, and GMP's rational arithmetic requires operands
      // in lowest terms.
      mpq_canonicalize(scale);
      mpq_mul(element, element, scale);
      mpq_set_si(scale, 5, 1);
      mpq_sub(element, element, scale);
      mpq_clear(scale);
    }
  }
  std::vector<std::string> lines = {"ishodnyi massiv m:"};
  for (auto& row : m) lines.push_back(Fixed3(row[0]) + "  " + Fixed3(row[1]));
  lines.push_back("massiv summ elementov po strokam (v):");
  std::string vectorLine;
  for (int i = 0; i < 4; ++i) {
    mpq_init(v[i]);
    // The exact elements are summed, not their rounded texts, so a printed sum may differ in the
    // last digit from the sum of the printed elements.
    mpq_add(v[i], m[i][0], m[i][1]);
    vectorLine += Fixed3(v[i]) + "  ";
  }
  lines.push_back(vectorLine.substr(0, vectorLine.size() - 2));
  lines.push_back("itogovyi massiv m:");
  for (int i = 0; i < 4; ++i) {
    // The sign is that of the exact sum: a sum of 0.0001 prints as 0.000 above but still gives a
    // row of 1.000.
    const int sign = mpq_sgn(v[i]);
    lines.push_back(sign > 0 ? " 1.000   1.000" : sign == 0 ? " 0.000   0.000" : "-1.000  -1.000");
  }
  int idx = 0;
  for (int i = 1; i < 4; ++i) {
    // The strict comparison keeps the first row when sums are equal. The index is printed counting
    // from one.
    if (mpq_cmp(v[i], v[idx]) < 0) idx = i;
  }
  lines.push_back("minimum v: " + Fixed3(v[idx]));
  lines.push_back("index min: " + std::to_string(idx + 1));
  for (auto& row : m) {
    for (auto& element : row) mpq_clear(element);
  }
  for (auto& sum : v) mpq_clear(sum);
  return lines;
}

// Pads to the session's default 25 rows, so comparing whole screens also proves that nothing was
// written below the listing.
std::vector<std::string> Screen(std::vector<std::string> lines) {
  lines.resize(25);
  return lines;
}

// The dynamic loader only warns about a missing preload and carries on with the real clock; this
// check names the cause when the other tests then fail.
TEST(MatrowsEndToEnd, FaketimeIsThere) {
  ASSERT_EQ(access(FAKETIME_LIBRARY, R_OK), 0) << "install Debian's libfaketime";
}

TEST(MatrowsEndToEnd, AtMidnightShowsTheFourteenListedLines) {
  const FrozenClock clock({0, 0, 0, 0});
  TerminalSession session(MATROWS_PATH, clock.Options());
  // Rows count from zero, so this is the fourteenth and last line; once it is there, the lines
  // above it can be compared.
  ASSERT_TRUE(session.WaitForRow(13, "index min: 3")) << session.Diagnosis();
  const std::vector<std::string> listed = {
      "ishodnyi massiv m:",
      " 0.000   0.314",
      "-1.390   2.026",
      " 2.729  -3.283",
      " 3.187   1.618",
      "massiv summ elementov po strokam (v):",
      " 0.314   0.636  -0.554   4.805",
      "itogovyi massiv m:",
      " 1.000   1.000",
      " 1.000   1.000",
      "-1.000  -1.000",
      " 1.000   1.000",
      "minimum v: -0.554",
      "index min: 3",
  };
  EXPECT_EQ(session.Screen(), Screen(listed));
  EXPECT_EQ(listed, ExpectedLines({0, 0, 0, 0})) << "the exact model agrees with the listing";
  EXPECT_EQ(session.Cursor(), std::make_pair(14, 0));
  session.Type("\r");
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  ExpectSettingsRestored(session);
  // The Return was consumed by the program, not left for whatever reads the terminal next.
  EXPECT_EQ(session.UnreadInput(), "");
}

// Shared blocks under the next process ids, as faked runs that were killed
// leave them; libfaketime's own naming would stop the program at start-up.
class LeftoverBlocks {
 public:
  explicit LeftoverBlocks(int count) {
    long last = 0;
    if (FILE* f = std::fopen("/proc/sys/kernel/ns_last_pid", "r")) {
      // If the last id cannot be read, counting starts from zero and the blocks go under ids 1 to
      // count.
      if (std::fscanf(f, "%ld", &last) != 1) last = 0;
      std::fclose(f);
    }
    for (long id = last + 1; id <= last + count; ++id) {
      const std::string name = "/faketime_shm_" + std::to_string(id);
      // O_EXCL makes an existing block fail here, so names_ holds only blocks made by this object
      // and the destructor removes no others.
      const int block = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
      if (block < 0) continue;  // not ours to remove
      close(block);
      names_.push_back(name);
    }
  }
  ~LeftoverBlocks() {
    for (const std::string& name : names_) shm_unlink(name.c_str());
  }
  LeftoverBlocks(const LeftoverBlocks&) = delete;
  LeftoverBlocks& operator=(const LeftoverBlocks&) = delete;

  bool Made() const { return !names_.empty(); }

 private:
  std::vector<std::string> names_;
};

TEST(MatrowsEndToEnd, LeftoversOfKilledFakedRunsDoNotStopTheNextOne) {
  // The session starts a shell as well as the program, and other processes take ids too, so a
  // whole range is covered, not just the next id.
  const LeftoverBlocks leftovers(256);
  if (!leftovers.Made()) GTEST_SKIP() << "no shared memory to leave blocks in";
  const FrozenClock clock({0, 0, 0, 0});
  TerminalSession session(MATROWS_PATH, clock.Options());
  ASSERT_TRUE(session.WaitForRow(13, "index min: 3")) << session.Diagnosis();
  session.Type("\r");
  EXPECT_EQ(session.WaitForExit().code, 0);
}

TEST(MatrowsEndToEnd, OtherTimesOfDayGiveTheirOwnMatrices) {
  for (const TimeOfDay t :
       {TimeOfDay{13, 37, 42, 57}, TimeOfDay{23, 59, 59, 99}, TimeOfDay{7, 5, 0, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << t.hour << ":" << t.minute << ":" << t.second << "." << t.hundredths);
    const std::vector<std::string> expected = ExpectedLines(t);
    const FrozenClock clock(t);
    TerminalSession session(MATROWS_PATH, clock.Options());
    // The last line depends on the time of day, so the wait uses the model's own text.
    ASSERT_TRUE(session.WaitForRow(13, expected[13])) << session.Diagnosis();
    EXPECT_EQ(session.Screen(), Screen(expected));
    session.Type("x");
    EXPECT_EQ(session.WaitForExit().code, 0);
    ExpectSettingsRestored(session);
  }
}

TEST(MatrowsEndToEnd, CtrlCAtTheFinalWaitShowsCaretCAndExits255) {
  const FrozenClock clock({0, 0, 0, 0});
  TerminalSession session(MATROWS_PATH, clock.Options());
  ASSERT_TRUE(session.WaitForRow(13, "index min: 3")) << session.Diagnosis();
  session.Type("\x03");
  const harness::ExitStatus status = session.WaitForExit();
  // Ctrl-C must end in an ordinary exit with a code, not in death by SIGINT.
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 255);
  EXPECT_EQ(session.Screen()[14], "^C");
  ExpectSettingsRestored(session);
}

TEST(MatrowsEndToEnd, LoneEscapeStillEndsTheWaitUnderAFrozenClock) {
  const FrozenClock clock({0, 0, 0, 0});
  TerminalSession session(MATROWS_PATH, clock.Options());
  ASSERT_TRUE(session.WaitForRow(13, "index min: 3")) << session.Diagnosis();
  session.Type("\x1b");
  const harness::ExitStatus status = session.WaitForExit();
  // Escape may also begin a longer key sequence, so this checks that the wait ends when no further
  // byte follows.
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, 0);
  ExpectSettingsRestored(session);
}

}  // namespace
