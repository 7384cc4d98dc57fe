// The output statements over their whole argument ranges, on a scripted
// terminal: widths and decimal counts at and past their ends, texts longer
// than a row or a collector, and bytes that are no well-formed UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <console/console.h>

#include "ext80_mpfr.h"
#include "scripted_terminal.h"

using model::operator""_ext80;

namespace {

constexpr std::int16_t kWidest = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t kMostNegative = std::numeric_limits<std::int16_t>::min();

// What one statement put on the screen, its writes joined.
template <typename Statement>
std::string Written(Statement statement) {
  scripted::SetKeys("");
  scripted::StartConsole(console::platform::ConsoleKind::kTerminal, {80, 25});
  console::ClearScreen();
  console::CheckIo();
  scripted::TakeWrites();
  statement();
  console::CheckIo();
  std::string joined;
  for (const std::string& write : scripted::TakeWrites()) joined += write;
  return joined;
}

// A text as an 80-column terminal takes it from the first column: CR LF
// after each full row.
std::string Wrapped(const std::string& text) {
  std::string rows;
  for (std::size_t i = 0; i < text.size(); i += 80) {
    rows += text.substr(i, 80);
    if (i + 80 <= text.size()) rows += "\r\n";
  }
  return rows;
}

struct Case {
  const char* name;
  void (*statement)();
  std::string expected;
};

TEST(StatementArguments, WidthsFromTheMostNegativeToTheWidest) {
  const Case cases[] = {
      {"text, width -1", [] { console::WriteText("ab", -1); }, "ab"},
      {"text, most negative width", [] { console::WriteText("ab", kMostNegative); }, "ab"},
      {"text, width 0", [] { console::WriteText("ab", 0); }, "ab"},
      {"text, width of its length", [] { console::WriteText("ab", 2); }, "ab"},
      {"text, widest", [] { console::WriteText("ab", kWidest); },
       Wrapped(std::string(kWidest - 2, ' ') + "ab")},
      {"empty text, width 3", [] { console::WriteText("", 3); }, "   "},
      {"integer, width -4", [] { console::WriteInteger(-7, -4); }, "-7"},
      {"integer, most negative width", [] { console::WriteInteger(7, kMostNegative); }, "7"},
      {"integer, widest",
       [] { console::WriteInteger(std::numeric_limits<std::int32_t>::min(), kWidest); },
       Wrapped(std::string(kWidest - 11, ' ') + "-2147483648")},
      {"fixed, width -6", [] { console::WriteFixed(1, -6, 3); }, "1.000"},
      {"fixed, most negative width", [] { console::WriteFixed(1, kMostNegative, 3); }, "1.000"},
      {"fixed, widest", [] { console::WriteFixed(-1, kWidest, 3); },
       Wrapped(std::string(kWidest - 6, ' ') + "-1.000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(c.statement), c.expected);
  }
}

// Decimals past 18 count as 18; below 0 they round to tens, hundreds and on,
// down to the most negative count: the integer part keeps its digits, zeros
// where the rounding took them.
TEST(StatementArguments, DecimalCountsFromTheMostNegativeToTheLargest) {
  const Case cases[] = {
      {"18", [] { console::WriteFixed(1.25_ext80, 0, 18); }, "1.250000000000000000"},
      {"19", [] { console::WriteFixed(1.25_ext80, 0, 19); }, "1.250000000000000000"},
      {"largest", [] { console::WriteFixed(1.25_ext80, 0, kWidest); }, "1.250000000000000000"},
      {"0", [] { console::WriteFixed(1.5_ext80, 0, 0); }, "2"},
      {"-1", [] { console::WriteFixed(1256, 0, -1); }, "1260"},
      {"-3", [] { console::WriteFixed(1256, 0, -3); }, "1000"},
      {"-4", [] { console::WriteFixed(1256, 0, -4); }, "0000"},
      {"-4 rounding up", [] { console::WriteFixed(5000, 0, -4); }, "10000"},
      {"-50", [] { console::WriteFixed(1e20_ext80, 0, -50); }, std::string(21, '0')},
      {"most negative", [] { console::WriteFixed(-1e20_ext80, 0, kMostNegative); },
       "-" + std::string(21, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(c.statement), c.expected);
  }
}

// Longer than a row, than a line the line editor keeps, than the collector
// of a statement's text: written whole, wrapped as it goes.
TEST(StatementArguments, VeryLongTextsAreWrittenWhole) {
  for (const std::size_t length : {81u, 4096u, 200000u}) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    for (std::size_t i = 0; i < length; i += 7) text[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(Written([&text] { console::WriteText(text); }), Wrapped(text));
    EXPECT_EQ(Written([&text] { console::WriteText(text, 80); }), Wrapped(text));
  }
}

// A well-formed character is one character, however many bytes; a byte of
// no such character, a C1 control or a bidirectional override shows as '?',
// one for each of its bytes, so that nothing steers the terminal.
TEST(StatementArguments, TextsInUtf8AndBytesThatAreNone) {
  const struct {
    const char* name;
    std::string text;
    std::int16_t width;
    std::string shown;
  } cases[] = {
      {"two-byte", "caf\xC3\xA9", 0, "caf\xC3\xA9"},
      {"padded by characters", "\xC3\xA9t\xC3\xA9", 5, "  \xC3\xA9t\xC3\xA9"},
      {"three-byte",
       "\xE2\x82\xAC"
       "5",
       0,
       "\xE2\x82\xAC"
       "5"},
      {"four-byte", "\xF0\x9F\x98\x80", 0, "\xF0\x9F\x98\x80"},
      {"combining mark after a letter", "e\xCC\x81", 0, "e\xCC\x81"},
      {"combining mark with nothing before it", "\xCC\x81", 0, "?"},
      {"lone continuation",
       "a\x80"
       "b",
       0, "a?b"},
      {"lone lead", "a\xC3", 0, "a?"},
      {"lead before ASCII", "\xC3x", 0, "?x"},
      {"cut three-byte", "\xE2\x82x", 0, "??x"},
      {"overlong", "\xC0\xAF", 0, "??"},
      {"surrogate", "\xED\xA0\x80", 0, "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, "????"},
      {"byte FF", "\xFF\xFE", 0, "??"},
      {"C1 CSI",
       "\xC2\x9B"
       "31m",
       0, "??31m"},
      {"bidirectional override",
       "\xE2\x80\xAE"
       "ab",
       0, "???ab"},
      {"padded with bad bytes, each one", "\xFF\xFE", 4, "  ??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written([&c] { console::WriteText(c.text, c.width); }), c.shown);
  }
}

// The wrap counts cells, not bytes: a two-byte character in the last column
// and a wide one that would straddle two rows.
TEST(StatementArguments, Utf8CharactersTakeTheirCellsInTheWrap) {
  const std::string row(79, '-');
  EXPECT_EQ(Written([&row] {
              console::WriteText(row +
                                 "\xC3\xA9"
                                 "x");
            }),
            row + "\xC3\xA9\r\nx");
  EXPECT_EQ(Written([&row] { console::WriteText(row + "\xE6\x97\xA5"); }),
            row + "\r\n\xE6\x97\xA5");
}

}  // namespace
