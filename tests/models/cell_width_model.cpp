/*
 * Asks the C library for one character's width under a fixed UTF-8 locale, and scans the code
 * points with that answer to build runs of equal width.
 */
#include "cell_width_model.h"

#include <locale.h>
#include <wchar.h>

#include <stdexcept>

namespace model {
namespace {

locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (locale == locale_t{}) throw std::runtime_error("no C.UTF-8 locale");
  return locale;
}

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

int LibraryCellsOf(char32_t c) {
  // The calling thread's own locale is put back after the query, so the environment neither
  // affects the width nor is changed.
  const locale_t previous = uselocale(Utf8Locale());
  const int width = wcwidth(static_cast<wchar_t>(c));
  uselocale(previous);
  return (width >= 0 && width <= 2) ? width : 1;
}

std::vector<WidthRange> RangesOfWidth(int width) {
  std::vector<WidthRange> ranges;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (IsSurrogate(c) || LibraryCellsOf(c) != width) continue;
    // A skipped code point leaves a gap, so the next match starts a new run.
    if (!ranges.empty() && ranges.back().last + 1 == c) {
      ranges.back().last = c;
    } else {
      ranges.push_back({c, c});
    }
  }
  return ranges;
}

}  // namespace model
