// The working format of every real computation: the x87 80-bit
// double-extended format, as a small value type. Two back ends give it the
// same results bit for bit: the x87 itself (native) and our own software
// arithmetic (soft), chosen when the build is configured.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <console/ext80_backend.h>
#include <console/ext80_bits.h>

#if !defined(CONSOLE_SOFT_EXT80)
#if !defined(__x86_64__) && !defined(__i386__)
#error "the native Ext80 back end needs the x87; configure with CONSOLE_SOFT_EXT80"
#endif
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the native Ext80 back end needs long double in the x87 format");
#endif

namespace console {

// Integers enter exactly (every 64-bit integer fits the 64-bit significand);
// bool and character types are not numbers here.
template <typename T>
concept Ext80Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                       !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                       !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

namespace ext80_detail {

// The layer's own way to the value's storage (its private ext80/arithmetic.h).
struct LayerAccess;

}  // namespace ext80_detail

class Ext80 {
 public:
  constexpr Ext80() = default;  // +0

  // Integers convert exactly and implicitly, so that x * 10 and 1 / d read
  // as they do in the formulas.
  template <Ext80Integer T>
  constexpr Ext80(T value) : Ext80(FromInteger(value)) {}

  // Only float itself: a double would be rounded on its way in.
  template <std::same_as<float> T>
  constexpr Ext80(T value) : Ext80(FromFloat(value)) {}

  // Any encoding, valid or not; in a constant expression only the numbers.
  static constexpr Ext80 FromBits(Ext80Bits bits);
  constexpr Ext80Bits Bits() const;

  // Rounded to nearest, for messages and comparisons with other formats.
  explicit operator double() const;

#if defined(CONSOLE_SOFT_EXT80)
  friend Ext80 operator+(Ext80 a, Ext80 b);
  friend Ext80 operator-(Ext80 a, Ext80 b);
  friend Ext80 operator*(Ext80 a, Ext80 b);
  friend Ext80 operator/(Ext80 a, Ext80 b);
  friend bool operator==(Ext80 a, Ext80 b);
  friend bool operator<(Ext80 a, Ext80 b);
  friend bool operator<=(Ext80 a, Ext80 b);
  friend bool operator>(Ext80 a, Ext80 b);
  friend bool operator>=(Ext80 a, Ext80 b);
  constexpr Ext80 operator-() const {
    return FromBits(Negated(bits_));
  }
#else
  friend Ext80 operator+(Ext80 a, Ext80 b) {
    return Native(a.value_ + b.value_);
  }
  friend Ext80 operator-(Ext80 a, Ext80 b) {
    return Native(a.value_ - b.value_);
  }
  friend Ext80 operator*(Ext80 a, Ext80 b) {
    return Native(a.value_ * b.value_);
  }
  friend Ext80 operator/(Ext80 a, Ext80 b) {
    return Native(a.value_ / b.value_);
  }
  friend bool operator==(Ext80 a, Ext80 b) {
    return a.value_ == b.value_;
  }
  friend bool operator<(Ext80 a, Ext80 b) {
    return a.value_ < b.value_;
  }
  friend bool operator<=(Ext80 a, Ext80 b) {
    return a.value_ <= b.value_;
  }
  friend bool operator>(Ext80 a, Ext80 b) {
    return a.value_ > b.value_;
  }
  friend bool operator>=(Ext80 a, Ext80 b) {
    return a.value_ >= b.value_;
  }
  constexpr Ext80 operator-() const {
    return Native(-value_);
  }
#endif

  friend bool operator!=(Ext80 a, Ext80 b) {
    return !(a == b);
  }
  Ext80& operator+=(Ext80 b) {
    return *this = *this + b;
  }
  Ext80& operator-=(Ext80 b) {
    return *this = *this - b;
  }
  Ext80& operator*=(Ext80 b) {
    return *this = *this * b;
  }
  Ext80& operator/=(Ext80 b) {
    return *this = *this / b;
  }

 private:
  friend struct ext80_detail::LayerAccess;

  // FromBits into an existing value, for results built in place: with the
  // x87 each copy of a value passes through the unit, and loading bits just
  // stored waits for the stores.
  void AssignBits(Ext80Bits bits);

#if !defined(CONSOLE_SOFT_EXT80)
  // The x87 value itself, for the native back end's own code.
  static constexpr Ext80 Native(long double value) {
    Ext80 x;
    x.value_ = value;
    return x;
  }
  constexpr long double NativeValue() const {
    return value_;
  }
#endif

  // std::bit_cast, which not every standard library the layer is built with
  // has yet; the compilers' builtin behind it is in all of them.
  template <typename To, typename From>
  static constexpr To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
  }

#if defined(CONSOLE_SOFT_EXT80)
  // The exact encoding of an IEEE single (the programs' constants are singles).
  static constexpr Ext80Bits BitsOfFloat(float value) {
    const auto bits = BitCast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFF;
    if (exponent == 0xFF) {  // infinity or NaN, quieted as the x87 loads it
      const std::uint64_t payload = fraction << 40;
      return MakeExt80Bits(negative, kExt80SpecialExponent,
                           kExt80IntegerBit | payload | (payload != 0 ? kExt80QuietBit : 0));
    }
    if (exponent == 0) {  // zero or subnormal: fraction × 2^-149
      if (fraction == 0) return Ext80Zero(negative);
      const int shift = std::countl_zero(fraction);
      return MakeExt80Bits(negative, kExt80ExponentBias - 149 + 63 - shift, fraction << shift);
    }
    return MakeExt80Bits(negative, exponent - 127 + kExt80ExponentBias,
                         kExt80IntegerBit | (fraction << 40));
  }
#else
  // A normal number built by exact arithmetic, for constant expressions, where
  // a long double cannot be assembled from its bytes.
  static constexpr long double NativeOfNormalBits(Ext80Bits bits) {
    long double value = static_cast<long double>(bits.significand);
    int scale = BiasedExponentOf(bits) - kExt80ExponentBias - 63;
    for (; scale >= 64; scale -= 64) value *= 18446744073709551616.0L;  // 2^64, exact
    for (; scale <= -64; scale += 64) value /= 18446744073709551616.0L;
    for (; scale > 0; --scale) value *= 2;
    for (; scale < 0; ++scale) value /= 2;
    return IsNegative(bits) ? -value : value;
  }

  struct NativeBytes {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::uint8_t padding[sizeof(long double) - 10];
  };
#endif

  template <Ext80Integer T>
  static constexpr Ext80 FromInteger(T value) {
#if defined(CONSOLE_SOFT_EXT80)
    bool negative = false;
    auto magnitude = static_cast<std::uint64_t>(value);
    if constexpr (std::is_signed_v<T>) {
      negative = value < 0;
      if (negative) magnitude = std::uint64_t{0} - magnitude;
    }
    return FromBits(Ext80BitsOfInteger(negative, magnitude));
#else
    return Native(static_cast<long double>(value));  // fild: exact
#endif
  }

  static constexpr Ext80 FromFloat(float value) {
#if defined(CONSOLE_SOFT_EXT80)
    return FromBits(BitsOfFloat(value));
#else
    return Native(static_cast<long double>(value));  // fld: exact
#endif
  }

#if defined(CONSOLE_SOFT_EXT80)
  Ext80Bits bits_{0, 0};
#else
  long double value_ = 0;
#endif
};

#if defined(CONSOLE_SOFT_EXT80)

inline void Ext80::AssignBits(Ext80Bits bits) {
  bits_ = bits;
}

constexpr Ext80 Ext80::FromBits(Ext80Bits bits) {
  Ext80 x;
  x.bits_ = bits;
  return x;
}
constexpr Ext80Bits Ext80::Bits() const {
  return bits_;
}

#else

inline void Ext80::AssignBits(Ext80Bits bits) {
  std::memcpy(&value_, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value_) + sizeof bits.significand, &bits.signAndExponent,
              sizeof bits.signAndExponent);
}

constexpr Ext80 Ext80::FromBits(Ext80Bits bits) {
  if (std::is_constant_evaluated()) {
    // Zero and the normal numbers only; anything else is no constant.
    if (bits.significand == 0 && BiasedExponentOf(bits) == 0) {
      return Native(IsNegative(bits) ? -0.0L : 0.0L);
    }
    if (ClassOf(bits) != Ext80Class::kNormal) throw "not a constant number";
    return Native(NativeOfNormalBits(bits));
  }
  Ext80 x;
  x.AssignBits(bits);
  return x;
}

constexpr Ext80Bits Ext80::Bits() const {
  if (std::is_constant_evaluated()) {
    const auto bytes = BitCast<NativeBytes>(value_);
    return Ext80Bits{bytes.significand, bytes.signAndExponent};
  }
  // Straight from the value's bytes: a copy of the long double would pass
  // through the x87 and store ten bytes that a wider load cannot forward.
  Ext80Bits bits;
  std::memcpy(&bits.significand, &value_, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent,
              reinterpret_cast<const char*>(&value_) + sizeof bits.significand,
              sizeof bits.signAndExponent);
  return bits;
}

inline Ext80::operator double() const {
  return static_cast<double>(value_);
}

#endif

}  // namespace console
