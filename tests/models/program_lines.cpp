/*
 * Builds the expected screen lines of two programs. The first set is fixed text; the second
 * replays a random generator from a seed packed out of the time of day, fills a 4 × 2 matrix with
 * exact rationals and derives the row sums, their signs and the smallest sum from it. Nothing is
 * rounded until a value becomes text.
 */
#include "program_lines.h"

#include <gmpxx.h>
#include <time.h>

#include <cstdint>

#include "fixed_text_model.h"

namespace model {
namespace {

std::string Fixed3(const mpq_class& value) {
  std::string text = FixedText(abs(value), sgn(value) < 0, 3);
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  return text;
}

}  // namespace

const std::vector<std::string>& LoopsumLines() {
  static const std::vector<std::string> lines = {
      "a = 12",
      "b = 21",
      "n = 20",
      "h =  0.474",
      "while ... do ...",
      "s =  0.075",
      "repeat ... until ...",
      "s =  0.075",
      "for ... to ... do ...",
      "s =  0.075",
      "for ... downto ... do ...",
      "s =  0.075",
  };
  return lines;
}

long long HundredthsNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 100LL + now.tv_nsec / 10'000'000;
}

TimeOfDay TimeOfDayAt(long long hundredth) {
  constexpr long long kHundredthsPerDay = 8'640'000;
  // Hundredth 9,000,123 leaves 360,123 for the day, which is 1:00:01 and 23 hundredths.
  const auto today = static_cast<unsigned>(hundredth % kHundredthsPerDay);
  const unsigned second = today / 100;
  return {second / 3600, second / 60 % 60, second % 60, today % 100};
}

std::vector<std::string> MatrowsLines(TimeOfDay t) {
  // Each field is below 256 and so fills a byte of its own.
  std::uint32_t seed = t.second << 24 | t.hundredths << 16 | t.hour << 8 | t.minute;
  const mpq_class twoTo32(mpz_class(1) << 32);
  mpq_class m[4][2], v[4];
  for (auto& row : m) {
    for (auto& element : row) {
      // The unsigned product wraps modulo 2^32, which is part of the generator.
      seed = seed * 134775813u + 1;
      // Flipping the top bit keeps the draw in [−5, 5): a seed of 0 gives 2^31 / 2^32 × 10 − 5 =
      // 0.
      element = mpq_class(seed ^ 0x80000000u) / twoTo32 * 10 - 5;
    }
  }
  std::vector<std::string> lines = {"ishodnyi massiv m:"};
  for (const auto& row : m) lines.push_back(Fixed3(row[0]) + "  " + Fixed3(row[1]));
  lines.push_back("massiv summ elementov po strokam (v):");
  std::string vectorLine;
  for (int i = 0; i < 4; ++i) {
    v[i] = m[i][0] + m[i][1];
    vectorLine += Fixed3(v[i]) + "  ";
  }
  lines.push_back(vectorLine.substr(0, vectorLine.size() - 2));
  lines.push_back("itogovyi massiv m:");
  for (const auto& sum : v) {
    const int sign = sgn(sum);
    lines.push_back(sign > 0 ? " 1.000   1.000" : sign == 0 ? " 0.000   0.000" : "-1.000  -1.000");
  }
  int smallest = 0;  // the first of equal smallest sums
  for (int i = 1; i < 4; ++i) {
    if (v[i] < v[smallest]) smallest = i;
  }
  lines.push_back("minimum v: " + Fixed3(v[smallest]));
  lines.push_back("index min: " + std::to_string(smallest + 1));
  return lines;
}

}  // namespace model
