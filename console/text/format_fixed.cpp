// FormatFixed: the choice between the one rounding of the usual values
// (text/format_fixed_window.h) and the exact integer path for every other,
// and the text forms both write.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <console/format_fixed.h>

#include "ext80/encoding.h"
#include "text/decimal.h"
#include "text/format_fixed_digits.h"
#include "text/format_fixed_window.h"

namespace console::fixed_text {
namespace {

// The leading significant digits of a magnitude and its decimal exponent.
struct Digits {
  char digit[kSignificantDigits];  // the last nine written only when needed
  std::uint32_t lowNine;           // the value of the last nine
  int count;
  int exponent;       // E, raised by a carry out of the leading digit
  int exactExponent;  // 10^E <= magnitude < 10^(E+1), before any carry
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes value (below 10^9) as exactly nine digits, two at a time.
void PutNineDigits(std::uint32_t value, char* out) {
  out[0] = static_cast<char>('0' + value / 100000000);
  value %= 100000000;
  std::memcpy(out + 1, kDigitPairs + 2 * (value / 1000000), 2);
  value %= 1000000;
  std::memcpy(out + 3, kDigitPairs + 2 * (value / 10000), 2);
  value %= 10000;
  std::memcpy(out + 5, kDigitPairs + 2 * (value / 100), 2);
  std::memcpy(out + 7, kDigitPairs + 2 * (value % 100), 2);
}

constexpr int kHalf = kSignificantDigits / 2;

// The last nine digits, for a text that reaches them.
void CompleteDigits(Digits& digits) {
  PutNineDigits(digits.lowNine, digits.digit + kHalf);
}

// The very same roundings in integers: each Ext80 product or quotient of the
// scaling is one 64×64-bit product (or 128/64-bit quotient) rounded to 64
// bits, ties to even, and so is the rounding to an integer. Exact
// throughout, so no window of doubtful cases is left to hand back. Every
// step moves the value towards [10^17, 10^18] from a finite start, so none
// leaves the normal numbers.
LeadingInteger LeadingIntegerExactly(Ext80Bits bits) {
  const int exponent = DecimalExponent(bits);
  const decimal::Binary scaled =
      decimal::ScaleByPowerOfTen(decimal::BinaryOf(bits), kSignificantDigits - 1 - exponent);
  const auto integer = static_cast<std::int64_t>(decimal::RoundToInteger(scaled));
  return WithCarry(ClampedToEighteenDigits(integer), exponent);
}

// The digit string of 18 digits, or none for zero.
void DigitsOf(const LeadingInteger& leading, bool zero, Digits& digits) {
  digits.count = 0;
  digits.exponent = digits.exactExponent = 0;
  if (zero) return;
  digits.exponent = leading.exponent;
  digits.exactExponent = leading.exactExponent;
  // Two halves of nine digits; most texts need only the first.
  PutNineDigits(static_cast<std::uint32_t>(leading.digits / 1000000000), digits.digit);
  digits.lowNine = static_cast<std::uint32_t>(leading.digits % 1000000000);
  digits.count = kSignificantDigits;
}

// Keeps K = decimals + E + 1 digits, rounding half away from zero on the
// decimal digits themselves.
void RoundToDecimals(Digits& digits, int decimals) {
  const int keep = decimals + digits.exponent + 1;
  if (keep < 0) {
    digits.count = 0;
    return;
  }
  if (keep >= digits.count) return;
  const bool roundUp = digits.digit[keep] >= '5';
  digits.count = keep;
  if (!roundUp) return;
  int i = keep - 1;
  for (; i >= 0 && digits.digit[i] == '9'; --i) digits.digit[i] = '0';
  if (i >= 0) {
    ++digits.digit[i];
    return;
  }
  digits.digit[0] = '1';  // carry out of the first digit: 10^(E+1)
  digits.count = 1;
  ++digits.exponent;
}

// Appends to the caller's text; only the characters written are ever set,
// and the length once, when the text is complete.
class TextBuilder {
 public:
  explicit TextBuilder(FixedText& text) : text_(text), end_(text.chars.data()) {}
  ~TextBuilder() { text_.length = static_cast<std::uint16_t>(end_ - text_.chars.data()); }
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  void Put(char c) { *end_++ = c; }
  void Put(std::string_view s) {
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  void PutZeros(int count) {
    std::memset(end_, '0', static_cast<std::size_t>(count));
    end_ += count;
  }

 private:
  FixedText& text_;
  char* end_;
};

void FixedForm(bool negative, const Digits& digits, int decimals, FixedText& out) {
  TextBuilder text(out);
  int next = 0;  // the next digit of the string to write
  // `count` digits from the string, and "0" wherever it is exhausted.
  auto putDigits = [&](int count) {
    const int available = digits.count > next ? digits.count - next : 0;
    const int fromString = count < available ? count : available;
    text.Put(std::string_view(digits.digit + next, static_cast<std::size_t>(fromString)));
    next += fromString;
    text.PutZeros(count - fromString);
  };
  if (negative) text.Put('-');
  if (digits.exponent < 0) {
    text.Put('0');
  } else {
    putDigits(digits.exponent + 1);
  }
  if (decimals > 0) {
    text.Put('.');
    const int leadingZeros =
        digits.exponent < -1 ? (decimals < -digits.exponent - 1 ? decimals : -digits.exponent - 1)
                             : 0;
    text.PutZeros(leadingZeros);
    putDigits(decimals - leadingZeros);
  }
}

void ScientificForm(bool negative, const Digits& digits, FixedText& out) {
  TextBuilder text(out);
  text.Put(negative ? '-' : ' ');
  text.Put(digits.digit[0]);
  text.Put('.');
  for (int i = 1; i < kSignificantDigits; ++i) text.Put(digits.digit[i]);
  text.Put('E');
  text.Put(digits.exponent < 0 ? '-' : '+');
  int exponent = digits.exponent < 0 ? -digits.exponent : digits.exponent;
  char exponentDigits[4];
  for (int i = 3; i >= 0; --i, exponent /= 10) {
    exponentDigits[i] = static_cast<char>('0' + exponent % 10);
  }
  text.Put(std::string_view(exponentDigits, 4));
}

// The text from the 18 leading digits, by the digit string: every count of
// decimals, the scientific form included.
void TextFromDigits(bool negative, Digits& digits, std::int16_t decimals, FixedText& text) {
  if (decimals >= 0 && digits.exactExponent >= kScientificFromExponent) {
    CompleteDigits(digits);
    ScientificForm(negative, digits, text);
    return;
  }
  // A negative count keeps its sign: it rounds to tens, hundreds and so on.
  const int d = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  // Rounding looks at the digit after the kept ones: past the first nine?
  if (d + digits.exponent + 1 >= kHalf) CompleteDigits(digits);
  RoundToDecimals(digits, d);
  FixedForm(negative, digits, d, text);
}

// Writes value's decimal digits so that they end just before `end`; none for
// 0. Returns where they start.
char* PutDigitsBefore(std::uint64_t value, char* end) {
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * value, 2);
  } else if (value > 0) {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// The longest digit run of a fixed text: 18 digits and the zeros that bring
// them up to 36 integer digits and 18 decimals.
constexpr int kLongestRun = kScientificFromExponent + kMaxDecimals;

// The rounding to decimals and the text in one: `units` counts 10^-d, the
// value rounded half away from zero on its 18 digits, with `zeros` more
// zero digits after it. The same text FixedForm writes from the rounded
// digit string, whose leading digit is never 0.
void FixedFormOfUnits(bool negative, std::uint64_t units, int zeros, int d, FixedText& out) {
  char run[kLongestRun + 2];
  char* const runEnd = run + sizeof run;
  std::memset(runEnd - zeros, '0', static_cast<std::size_t>(zeros));
  const char* const first = PutDigitsBefore(units, runEnd - zeros);
  const auto length = static_cast<int>(runEnd - first);
  TextBuilder text(out);
  if (negative) text.Put('-');
  if (length <= d) {
    text.Put('0');
    if (d == 0) return;
    text.Put('.');
    text.PutZeros(d - length);
    text.Put(std::string_view(first, static_cast<std::size_t>(length)));
    return;
  }
  text.Put(std::string_view(first, static_cast<std::size_t>(length - d)));
  if (d == 0) return;
  text.Put('.');
  text.Put(std::string_view(first + length - d, static_cast<std::size_t>(d)));
}

// Room for the 19 digits of the units, and for the fixed-size copies below
// to read past them.
constexpr int kUnitsRoom = 24;
constexpr int kCopyWidth = 24;

// Two digits of a value below 100, as the pair's characters in a word.
std::uint64_t DigitPair(std::uint32_t value) {
  std::uint16_t pair = 0;
  std::memcpy(&pair, kDigitPairs + 2 * value, sizeof pair);
  return pair;
}

// The eight digits of value < 10^8 as characters, the first in the lowest
// byte: four pair lookups that do not wait on one another.
std::uint64_t EightDigitCharacters(std::uint32_t value) {
  const std::uint32_t high = value / 10000, low = value % 10000;
  return DigitPair(high / 100) | DigitPair(high % 100) << 16 | DigitPair(low / 100) << 32 |
         DigitPair(low % 100) << 48;
}

// The same for value < 10^4, in the lowest four bytes.
std::uint64_t FourDigitCharacters(std::uint32_t value) {
  return DigitPair(value / 100) | DigitPair(value % 100) << 16;
}

constexpr std::uint64_t kAsciiZeros = 0x3030303030303030;
constexpr int kWordDigits = 8;
constexpr std::uint32_t kTenToThe4 = 10000;

// ShortFixedForm for at most eight digits, the text built in a register and
// stored whole: digits stored and read back in pieces would wait on the
// stores. Little-endian byte order: the first character in the lowest byte.
[[gnu::always_inline]] inline void WordFixedForm(bool negative, std::uint32_t units, int d,
                                                 FixedText& out) {
  // Most of the programs' values need four digits; then half the lookups do.
  const int digits = units < kTenToThe4 && d < 4 ? 4 : kWordDigits;  // room for d + 1
  const std::uint64_t characters =
      digits == 4 ? FourDigitCharacters(units) : EightDigitCharacters(units);
  // No borrows: each byte in use is a digit, the others 0.
  const std::uint64_t values = characters - (kAsciiZeros >> (8 * (kWordDigits - digits)));
  // Digit values stay below 10, so bit 63 is free: set, it stands in for no
  // digit at all (then written <= 1 <= d + 1) and spares the test for zero.
  constexpr std::uint64_t kNoDigit = std::uint64_t{1} << 63;
  const int written =
      digits - static_cast<int>(static_cast<unsigned>(std::countr_zero(values | kNoDigit)) / 8);
  const int length = written > d ? written : d + 1;  // 1..8
  const std::uint64_t run = characters >> (8 * (digits - length));
  char* text = out.chars.data();
  *text = '-';
  text += negative ? 1 : 0;
  if (d == 0) {
    std::memcpy(text, &run, sizeof run);
    text += length;
  } else {
    const int integerLength = length - d;  // 1..7
    const std::uint64_t integerMask = (std::uint64_t{1} << (8 * integerLength)) - 1;
    const std::uint64_t word = (run & integerMask) | (std::uint64_t{'.'} << (8 * integerLength)) |
                               ((run & ~integerMask) << 8);
    std::memcpy(text, &word, sizeof word);
    text[kWordDigits] = static_cast<char>(run >> 56);  // the ninth character, if any
    text += length + 1;
  }
  out.length = static_cast<std::uint16_t>(text - out.chars.data());
}

// Units below this take WordFixedForm: 10^8 on little-endian targets.
constexpr std::uint64_t kWordLimit = std::endian::native == std::endian::little ? 100000000 : 0;

// FixedFormOfUnits without trailing zeros, by copies of one fixed width,
// which need no call: the text has room past its end, and whatever lands
// there is overwritten or left beyond the length.
void ShortFixedForm(bool negative, std::uint64_t units, int d, FixedText& out) {
  if (units < kWordLimit && d < kWordDigits) {
    WordFixedForm(negative, static_cast<std::uint32_t>(units), d, out);
    return;
  }
  char run[kUnitsRoom + kCopyWidth];
  std::memset(run, '0', sizeof run);  // the leading zeros, and "0" before the point
  char* const end = run + kUnitsRoom;
  const auto written = static_cast<int>(end - PutDigitsBefore(units, end));
  const int length = written > d ? written : d + 1;
  char* text = out.chars.data();
  *text = '-';
  text += negative ? 1 : 0;
  std::memcpy(text, end - length, kCopyWidth);
  text += length - d;
  if (d > 0) {
    *text++ = '.';
    std::memcpy(text, end - d, kCopyWidth);
    text += d;
  }
  out.length = static_cast<std::uint16_t>(text - out.chars.data());
}

// Every text but the usual ones: apart, so the usual path stays small.
[[gnu::noinline]] void FormatFixedExactly(Ext80Bits bits, std::int16_t decimals, FixedText& text) {
  const bool negative = IsNegative(bits);
  if (!IsFinite(bits)) {
    NotFiniteForm(ClassOf(bits), negative, text);
    return;
  }
  const bool zero = bits.significand == 0;
  const LeadingInteger leading = zero ? LeadingInteger{0, 0, 0} : LeadingIntegerExactly(bits);
  if (decimals < 0 || leading.exactExponent >= kScientificFromExponent) {
    TextFromLeadingDigits(negative, leading, zero, decimals, text);
    return;
  }
  const int d = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  const int keep = d + leading.exponent + 1;  // K digits of the 18
  if (zero || keep < 0) {
    ShortFixedForm(negative, 0, d, text);
  } else if (keep < kSignificantDigits) {
    // Half away from zero: up when the first dropped digit is 5 or more.
    const int dropped = kSignificantDigits - keep;
    const std::uint64_t half = decimal::kIntegerPowersOfTen[dropped] / 2;
    ShortFixedForm(negative, decimal::DivideByPowerOfTen(leading.digits + half, dropped), d, text);
  } else {
    FixedFormOfUnits(negative, leading.digits, keep - kSignificantDigits, d, text);
  }
}

}  // namespace

void TextFromLeadingDigits(bool negative, const LeadingInteger& leading, bool zero,
                           std::int16_t decimals, FixedText& text) {
  Digits digits;
  DigitsOf(leading, zero, digits);
  TextFromDigits(negative, digits, decimals, text);
}

// No program computes these; they still get a text rather than digits of garbage.
void NotFiniteForm(Ext80Class kind, bool negative, FixedText& out) {
  TextBuilder text(out);
  if (kind == Ext80Class::kInfinity) {
    text.Put(negative ? "-INF" : "INF");
  } else {
    text.Put("NAN");  // NaNs and the encodings the x87 refuses alike
  }
}

}  // namespace console::fixed_text

namespace console {

// The same text as the plain Ext80 sequence, with its scaling done exactly
// in integers, and for the usual values and counts of decimals one rounding
// of the exact product.
FixedText FormatFixed(const Ext80& value, std::int16_t decimals) {
  using namespace fixed_text;
  FixedText text;
  const Ext80Bits bits = value.Bits();
  std::uint64_t units = 0;  // zero has none
  if (decimals >= 0 && decimals <= kMaxDecimals &&
      (TakesOneRounding(bits) ? UnitsRoundedOnce(bits, decimals, units)
                              : ClassOf(bits) == Ext80Class::kZero)) {
    const bool negative = IsNegative(bits);
    if (units < kWordLimit && decimals < kWordDigits) {
      WordFixedForm(negative, static_cast<std::uint32_t>(units), decimals, text);
    } else {
      ShortFixedForm(negative, units, decimals, text);
    }
    return text;
  }
  FormatFixedExactly(bits, decimals, text);
  return text;
}

}  // namespace console
