#include <cmath>
#include <cstdint>

#include "console.h"
#include "decimal.h"
#include "x87.h"

namespace console {
namespace {

constexpr int kMaxDecimals = 18;
constexpr int kSignificantDigits = 18;
constexpr std::uint64_t kTenToThe17 = 100000000000000000ull;
constexpr std::uint64_t kTenToThe18 = 1000000000000000000ull;
constexpr int kScientificFromExponent = 36;  // 10^36 and above

// The leading significant digits of a magnitude and its decimal exponent.
struct Digits {
  char digit[kSignificantDigits];
  int count;
  int exponent;       // E, raised by a carry out of the leading digit
  int exactExponent;  // 10^E <= magnitude < 10^(E+1), before any carry
};

// 18 digits from |value| × 10^(17 - E) rounded to an integer, ties to even.
Digits LeadingDigits(Ext80 magnitude) {
  Digits digits{};
  if (magnitude == 0) return digits;
  digits.exactExponent = digits.exponent = DecimalExponent(magnitude);
  const Ext80 scaled =
      x87::RoundToInteger(ScaleByPowerOfTen(magnitude, kSignificantDigits - 1 - digits.exponent));
  // The scaled value lies in [10^17, 10^18] but for an error of a few units
  // of its last place; the clamp keeps the digits whole all the same.
  std::uint64_t integer = kTenToThe17;
  if (scaled >= static_cast<Ext80>(kTenToThe18)) {
    integer = kTenToThe18;
  } else if (scaled > static_cast<Ext80>(kTenToThe17)) {
    integer = static_cast<std::uint64_t>(scaled);
  }
  if (integer >= kTenToThe18) {
    integer /= 10;
    ++digits.exponent;
  }
  for (int i = kSignificantDigits - 1; i >= 0; --i) {
    digits.digit[i] = static_cast<char>('0' + integer % 10);
    integer /= 10;
  }
  digits.count = kSignificantDigits;
  return digits;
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

class TextBuilder {
 public:
  void Put(char c) { text_.chars[text_.length++] = c; }
  void Put(std::string_view s) {
    for (const char c : s) Put(c);
  }
  FixedText Text() const { return text_; }

 private:
  FixedText text_{};
};

FixedText FixedForm(bool negative, const Digits& digits, int decimals) {
  TextBuilder text;
  int next = 0;  // next digit of the string to write; past its end, "0"
  auto putDigit = [&] { text.Put(next < digits.count ? digits.digit[next++] : '0'); };
  if (negative) text.Put('-');
  if (digits.exponent < 0) {
    text.Put('0');
  } else {
    for (int i = 0; i <= digits.exponent; ++i) putDigit();
  }
  if (decimals > 0) {
    text.Put('.');
    int written = 0;
    if (digits.exponent < -1) {
      for (; written < decimals && written < -digits.exponent - 1; ++written) text.Put('0');
    }
    for (; written < decimals; ++written) putDigit();
  }
  return text.Text();
}

FixedText ScientificForm(bool negative, const Digits& digits) {
  TextBuilder text;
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
  return text.Text();
}

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

enum class Encoding { kFinite, kInfinity, kNotANumber };

// Decided from the bits: the x87 takes unnormals, pseudo-infinities and
// pseudo-NaNs as invalid operands, so they print as NAN; pseudo-denormals are
// valid values.
Encoding EncodingOf(Ext80 value) {
  const x87::Fields fields = x87::FieldsOf(value);
  const bool integerBit = (fields.significand & kIntegerBit) != 0;
  if (fields.biasedExponent == 0x7FFF) {
    return integerBit && (fields.significand & ~kIntegerBit) == 0 ? Encoding::kInfinity
                                                                  : Encoding::kNotANumber;
  }
  if (fields.biasedExponent != 0 && !integerBit) return Encoding::kNotANumber;
  return Encoding::kFinite;
}

// No program computes these; they still get a text rather than digits of garbage.
FixedText NotFiniteForm(Encoding encoding, bool negative) {
  TextBuilder text;
  if (encoding == Encoding::kNotANumber) {
    text.Put("NAN");
  } else {
    text.Put(negative ? "-INF" : "INF");
  }
  return text.Text();
}

}  // namespace

FixedText FormatFixed(Ext80 value, std::int16_t decimals) {
  const x87::FaultsDiscarded faultsDiscarded;
  const bool negative = std::signbit(value);
  const Encoding encoding = EncodingOf(value);
  if (encoding != Encoding::kFinite) return NotFiniteForm(encoding, negative);
  const Ext80 magnitude = negative ? -value : value;
  Digits digits = LeadingDigits(magnitude);
  // A negative count of decimals asks for the scientific form, as do values too
  // large for the fixed one.
  if (magnitude != 0 && (decimals < 0 || digits.exactExponent >= kScientificFromExponent)) {
    return ScientificForm(negative, digits);
  }
  const int d = decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
  RoundToDecimals(digits, d);
  return FixedForm(negative, digits, d);
}

}  // namespace console
