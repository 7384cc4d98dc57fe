/*
 * Turns a real, held as an exact rational magnitude with its sign apart, into decimal text. The
 * magnitude is scaled by a power of ten until its first 18 digits form an integer and rounded
 * there; fixed form then rounds that integer again to the requested places. Floating point only
 * gives a first guess at the exponent, which exact comparisons correct. The settled check takes
 * both ends of an error interval through the same steps.
 */
#include "fixed_text_model.h"

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ext80_mpfr.h"

namespace model {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kMaxDecimals = 18;
constexpr int kScientificFromExponent = 36;

mpz_class TenToThe(unsigned long exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, exponent);
  return power;
}

mpq_class PowerOfTen(int exponent) {
  const mpz_class power = TenToThe(static_cast<unsigned long>(std::abs(exponent)));
  return exponent >= 0 ? mpq_class(power) : mpq_class(mpz_class(1), power);
}

// E with 10^E <= magnitude < 10^(E+1), for a positive magnitude.
int DecimalExponentOf(const mpq_class& magnitude) {
  // The bit lengths place the magnitude between 2^(bits-1) and 2^(bits+1), so the guess lands near
  // E and the loops finish it exactly. For 1000 the lengths are 10 and 1, the guess is floor(9 ×
  // 0.301) = 2, and the second loop raises it to 3. Zero must be handled before the call, since
  // the first loop would never end on it.
  const long bits = static_cast<long>(mpz_sizeinbase(magnitude.get_num_mpz_t(), 2)) -
                    static_cast<long>(mpz_sizeinbase(magnitude.get_den_mpz_t(), 2));
  int exponent = static_cast<int>(std::floor(static_cast<double>(bits) * std::log10(2.0)));
  while (PowerOfTen(exponent) > magnitude) --exponent;
  while (PowerOfTen(exponent + 1) <= magnitude) ++exponent;
  return exponent;
}

mpz_class RoundHalfToEven(const mpq_class& value) {
  mpz_class whole;
  mpz_fdiv_q(whole.get_mpz_t(), value.get_num_mpz_t(), value.get_den_mpz_t());
  // An exact tie goes up only from an odd whole: 2.5 gives 2, 3.5 gives 4.
  const int side = cmp(mpq_class(value - whole), mpq_class(1, 2));
  if (side > 0 || (side == 0 && mpz_odd_p(whole.get_mpz_t()))) ++whole;
  return whole;
}

// The 18 leading digits as an integer in [10^17, 10^18), and their exponent.
struct LeadingDigits {
  mpz_class digits;  // 0 for a zero value
  int exponent = 0;
};

LeadingDigits FromScaled(const mpq_class& scaled, int exponent) {
  const mpz_class lowest = TenToThe(kSignificantDigits - 1);
  const mpz_class limit = TenToThe(kSignificantDigits);
  LeadingDigits leading{RoundHalfToEven(scaled), exponent};
  // The low end of an error interval can fall under 10^17, while ScientificText needs 18 digits.
  if (leading.digits < lowest) leading.digits = lowest;
  // 999999999999999999.5 rounds to 10^18, a digit too many; 10^17 with the exponent one higher is
  // the same value.
  if (leading.digits >= limit) {
    leading.digits = lowest;
    ++leading.exponent;
  }
  return leading;
}

std::string ScientificText(const LeadingDigits& leading, bool negative) {
  const std::string digits = leading.digits.get_str();
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%04d", leading.exponent < 0 ? '-' : '+',
                std::abs(leading.exponent));
  return (negative ? "-" : " ") + digits.substr(0, 1) + "." + digits.substr(1) + exponent;
}

// The 18-digit value rounded half away from zero to `decimals` places.
std::string FixedForm(const LeadingDigits& leading, bool negative, int decimals) {
  const int shift = decimals + leading.exponent - (kSignificantDigits - 1);
  mpz_class units;  // of 10^-decimals
  if (shift >= 0) {
    units = leading.digits * TenToThe(static_cast<unsigned long>(shift));
  } else {
    const mpz_class divisor = TenToThe(static_cast<unsigned long>(-shift));
    // Doubling both terms adds half a divisor without leaving the integers. For 2.5 to 0 places
    // the divisor is 10^17, and 6 × 10^17 over 2 × 10^17 gives 3.
    units = (2 * leading.digits + divisor) / (2 * divisor);
  }
  std::string text = units.get_str();
  if (decimals < 0) {
    if (units != 0) {
      text.append(static_cast<std::size_t>(-decimals), '0');
    } else if (leading.exponent > 0) {
      // The integer part keeps its E + 1 places even when every digit is
      // rounded away: 43.6 to hundreds is "00".
      text.assign(static_cast<std::size_t>(leading.exponent + 1), '0');
    }
  } else {
    const auto places = static_cast<std::size_t>(decimals);
    // 0.05 to 3 places has 50 units, padded to 0050 so that a digit stands before the point:
    // 0.050.
    if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
    if (places > 0) text.insert(text.size() - places, ".");
  }
  return (negative ? "-" : "") + text;
}

std::string TextOf(const LeadingDigits& leading, int exactExponent, bool negative, int decimals) {
  // The exponent from before rounding decides: a value just under 10^36 that rounds up to it still
  // gets fixed form.
  if (decimals >= 0 && leading.digits != 0 && exactExponent >= kScientificFromExponent) {
    return ScientificText(leading, negative);
  }
  return FixedForm(leading, negative, decimals > kMaxDecimals ? kMaxDecimals : decimals);
}

mpq_class ExactMagnitude(console::Ext80 value, bool& negative) {
  mpfr_t exact;
  mpfr_init2(exact, 64);
  SetMpfr(exact, value);
  // The sign is read before mpfr_abs overwrites the value; the sign bit also tells −0 from 0.
  negative = mpfr_signbit(exact) != 0;
  mpfr_abs(exact, exact, MPFR_RNDN);
  mpq_class magnitude;
  mpfr_get_q(magnitude.get_mpq_t(), exact);
  mpfr_clear(exact);
  return magnitude;
}

}  // namespace

std::string FixedText(const mpq_class& magnitude, bool negative, int decimals) {
  if (magnitude == 0) return TextOf(LeadingDigits{}, 0, negative, decimals);
  const int exponent = DecimalExponentOf(magnitude);
  const mpq_class scaled = magnitude * PowerOfTen(kSignificantDigits - 1 - exponent);
  return TextOf(FromScaled(scaled, exponent), exponent, negative, decimals);
}

std::string FixedText(console::Ext80 value, int decimals) {
  bool negative = false;
  const mpq_class magnitude = ExactMagnitude(value, negative);
  return FixedText(magnitude, negative, decimals);
}

// The text is monotonic in the 18-digit value, so the two ends of the
// interval decide for everything between them.
bool FixedTextIsSettled(console::Ext80 value, int decimals, double relativeError) {
  bool negative = false;
  const mpq_class magnitude = ExactMagnitude(value, negative);
  if (magnitude == 0) return true;
  const int exponent = DecimalExponentOf(magnitude);
  const mpq_class scaled = magnitude * PowerOfTen(kSignificantDigits - 1 - exponent);
  const mpq_class error = scaled * mpq_class(relativeError);
  const std::string low =
      TextOf(FromScaled(scaled - error, exponent), exponent, negative, decimals);
  const std::string high =
      TextOf(FromScaled(scaled + error, exponent), exponent, negative, decimals);
  return low == high;
}

}  // namespace model
