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

struct AddedRange {
  char32_t first;
  char32_t last;
  int cells;
};

// The wide (East Asian Width W) and the zero-width (nonspacing marks and
// format controls) characters of Unicode 15.0 and 15.1, from the standard's
// EastAsianWidth.txt and UnicodeData.txt; all were unassigned in Unicode 14.
constexpr AddedRange kAddedSinceUnicode14[] = {
    {0x0ECE, 0x0ECE, 0},    // 15.0 LAO YAMAKKAN
    {0x10EFD, 0x10EFF, 0},  // 15.0 Arabic small low word sakta, qasr, madda
    {0x11241, 0x11241, 0},  // 15.0 KHOJKI VOWEL SIGN VOCALIC R
    {0x11F00, 0x11F01, 0},  // 15.0 Kawi candrabindu, anusvara
    {0x11F36, 0x11F3A, 0},  // 15.0 Kawi vowel signs i..vocalic r
    {0x11F40, 0x11F40, 0},  // 15.0 KAWI VOWEL SIGN EU
    {0x11F42, 0x11F42, 0},  // 15.0 KAWI CONJOINER
    {0x13439, 0x1343F, 0},  // 15.0 Egyptian hieroglyph format controls
    {0x13440, 0x13440, 0},  // 15.0 EGYPTIAN HIEROGLYPH MIRROR HORIZONTALLY
    {0x13447, 0x13455, 0},  // 15.0 Egyptian hieroglyph modifier damaged parts
    {0x1E08F, 0x1E08F, 0},  // 15.0 COMBINING CYRILLIC SMALL LETTER BYELORUSSIAN-UKRAINIAN I
    {0x1E4EC, 0x1E4EF, 0},  // 15.0 Nag Mundari signs
    {0x2FFC, 0x2FFF, 2},    // 15.1 ideographic description characters
    {0x31EF, 0x31EF, 2},    // 15.1 CJK STROKE HXG
    {0x1B132, 0x1B132, 2},  // 15.0 HIRAGANA LETTER SMALL KO
    {0x1B155, 0x1B155, 2},  // 15.0 KATAKANA LETTER SMALL KO
    {0x1F6DC, 0x1F6DC, 2},  // 15.0 emoji: wireless
    {0x1FA75, 0x1FA77, 2},  // 15.0 emoji: light blue, grey, pink heart
    {0x1FA87, 0x1FA88, 2},  // 15.0 emoji: maracas, flute
    {0x1FAAD, 0x1FAAF, 2},  // 15.0 emoji: folding hand fan, hair pick, khanda
    {0x1FABB, 0x1FABD, 2},  // 15.0 emoji: hyacinth, jellyfish, wing
    {0x1FABF, 0x1FABF, 2},  // 15.0 emoji: goose
    {0x1FACE, 0x1FACF, 2},  // 15.0 emoji: moose, donkey
    {0x1FADA, 0x1FADB, 2},  // 15.0 emoji: ginger root, pea pod
    {0x1FAE8, 0x1FAE8, 2},  // 15.0 emoji: shaking face
    {0x1FAF7, 0x1FAF8, 2},  // 15.0 emoji: leftwards, rightwards pushing hand
    {0x2EBF0, 0x2EE5D, 2},  // 15.1 CJK Unified Ideographs Extension I
    {0x31350, 0x323AF, 2},  // 15.0 CJK Unified Ideographs Extension H
};

}  // namespace

int LibraryCellsOf(char32_t c) {
  // The calling thread's own locale is put back after the query, so the environment neither
  // affects the width nor is changed.
  const locale_t previous = uselocale(Utf8Locale());
  const int width = wcwidth(static_cast<wchar_t>(c));
  uselocale(previous);
  return (width >= 0 && width <= 2) ? width : 1;
}

int CellsOf(char32_t c) {
  for (const AddedRange& added : kAddedSinceUnicode14) {
    if (c >= added.first && c <= added.last) return added.cells;
  }
  return LibraryCellsOf(c);
}

std::vector<WidthRange> RangesOfWidth(int width) {
  std::vector<WidthRange> ranges;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (IsSurrogate(c) || CellsOf(c) != width) continue;
    if (!ranges.empty() && ranges.back().last + 1 == c) {
      ranges.back().last = c;
    } else {
      ranges.push_back({c, c});
    }
  }
  return ranges;
}

}  // namespace model
