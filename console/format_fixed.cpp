#include "format_fixed.h"

#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "decimal.h"
#include "ext80_bits.h"

namespace console {
namespace {

constexpr int kMaxDecimals = 18;
constexpr int kSignificantDigits = 18;
constexpr std::uint64_t kTenToThe17 = 100000000000000000ull;
constexpr std::uint64_t kTenToThe18 = 1000000000000000000ull;
constexpr int kScientificFromExponent = 36;  // 10^36 and above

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

// 18 digits from |value| × 10^(17 - E) rounded to an integer, ties to even.
void LeadingDigits(Ext80 magnitude, Ext80Bits bits, Digits& digits) {
  digits.count = 0;
  digits.exponent = digits.exactExponent = 0;
  if (bits.significand == 0) return;  // zero: no digits
  digits.exactExponent = digits.exponent = DecimalExponent(bits);
  std::int64_t scaled = arithmetic::RoundToInt64(
      ScaleByPowerOfTen(magnitude, kSignificantDigits - 1 - digits.exponent));
  // The scaled value lies in [10^17, 10^18] but for an error of a few units
  // of its last place; the clamp keeps the digits whole all the same.
  const auto lowest = static_cast<std::int64_t>(kTenToThe17);
  const auto highest = static_cast<std::int64_t>(kTenToThe18);
  scaled = scaled < lowest ? lowest : (scaled > highest ? highest : scaled);
  auto integer = static_cast<std::uint64_t>(scaled);
  if (integer >= kTenToThe18) {
    integer /= 10;
    ++digits.exponent;
  }
  // Two halves of nine digits; most texts need only the first.
  PutNineDigits(static_cast<std::uint32_t>(integer / 1000000000), digits.digit);
  digits.lowNine = static_cast<std::uint32_t>(integer % 1000000000);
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

// No program computes these; they still get a text rather than digits of garbage.
void NotFiniteForm(Ext80Class kind, bool negative, FixedText& out) {
  TextBuilder text(out);
  if (kind == Ext80Class::kInfinity) {
    text.Put(negative ? "-INF" : "INF");
  } else {
    text.Put("NAN");  // NaNs and the encodings the x87 refuses alike
  }
}

}  // namespace

// No fault flag needs guarding here: encodings that are not numbers never
// reach the arithmetic, and scaling a finite value towards [10^17, 10^18]
// neither overflows nor divides by zero (the fuzz target checks the flags).
FixedText FormatFixed(Ext80 value, std::int16_t decimals) {
  FixedText text;
  const Ext80Bits bits = value.Bits();
  const bool negative = IsNegative(bits);
  if (!IsFinite(bits)) {
    NotFiniteForm(ClassOf(bits), negative, text);
    return text;
  }
  const Ext80 magnitude = negative ? -value : value;
  Digits digits;
  LeadingDigits(magnitude, bits, digits);
  if (decimals >= 0 && digits.exactExponent >= kScientificFromExponent) {
    CompleteDigits(digits);
    ScientificForm(negative, digits, text);
    return text;
  }
  // A negative count keeps its sign: it rounds to tens, hundreds and so on.
  const int d = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  // Rounding looks at the digit after the kept ones: past the first nine?
  if (d + digits.exponent + 1 >= kHalf) CompleteDigits(digits);
  RoundToDecimals(digits, d);
  FixedForm(negative, digits, d, text);
  return text;
}

}  // namespace console
