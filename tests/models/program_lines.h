// What the programs show, line by line, from exact arithmetic: the models the
// end-to-end tests of every platform hold the screens to.
#pragma once

#include <string>
#include <vector>

namespace model {

// loopsum's twelve lines.
const std::vector<std::string>& LoopsumLines();

// A time of day as the generator's seed is made of it.
struct TimeOfDay {
  unsigned hour, minute, second, hundredths;
};

// The wall clock now, in hundredths of a second since the epoch, cut, not rounded.
long long HundredthsNow();

// The time of day in UTC at a hundredth since the epoch.
TimeOfDay TimeOfDayAt(long long hundredth);

// matrows' fourteen lines for a run seeded at `t`: each draw is
// (seed XOR 2^31) / 2^32 × 10 − 5, exactly, and every real as
// WriteFixed(value, 6, 3) shows its exact value.
std::vector<std::string> MatrowsLines(TimeOfDay t);

}  // namespace model
