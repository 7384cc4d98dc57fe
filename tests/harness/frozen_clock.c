// A wall clock frozen from outside a program, for its end-to-end tests.
// Preloaded with FROZEN_CLOCK set to seconds since the epoch with up to nine
// decimals ("1767225600.577000000"), every read of the wall clock returns that
// instant. The other clocks, which time-outs run on, go on untouched.
//
// It holds no state, takes no lock and shares nothing between processes, so a
// run that is killed leaves nothing behind that could stop the next one.
#define _GNU_SOURCE
#include <stdbool.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// The instant in FROZEN_CLOCK; false when it is unset or not a plain number.
static bool FrozenInstant(struct timespec* instant) {
  const char* text = getenv("FROZEN_CLOCK");
  if (text == NULL || *text < '0' || *text > '9') return false;
  time_t seconds = 0;
  for (; *text >= '0' && *text <= '9'; ++text) seconds = seconds * 10 + (*text - '0');
  long nanoseconds = 0;
  int decimals = 0;
  if (*text == '.') {
    for (++text; *text >= '0' && *text <= '9' && decimals < 9; ++text, ++decimals) {
      nanoseconds = nanoseconds * 10 + (*text - '0');
    }
  }
  if (*text != '\0') return false;
  for (; decimals < 9; ++decimals) nanoseconds *= 10;
  instant->tv_sec = seconds;
  instant->tv_nsec = nanoseconds;
  return true;
}

static bool IsWallClock(clockid_t clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
  if (IsWallClock(clock) && FrozenInstant(now)) return 0;
  return (int)syscall(SYS_clock_gettime, clock, now);
}

int gettimeofday(struct timeval* restrict now, void* restrict zone) {
  struct timespec instant;
  if (!FrozenInstant(&instant)) {
    return (int)syscall(SYS_gettimeofday, now, zone);
  }
  now->tv_sec = instant.tv_sec;
  now->tv_usec = instant.tv_nsec / 1000;
  return 0;
}

time_t time(time_t* now) {
  struct timespec instant;
  // Through clock_gettime: some platforms (aarch64) have no time system call.
  if (!FrozenInstant(&instant)) syscall(SYS_clock_gettime, CLOCK_REALTIME, &instant);
  if (now != NULL) *now = instant.tv_sec;
  return instant.tv_sec;
}
