// The C library's formatters and parsers, the peers in the tables, take long
// double: on x86 that is the x87 format itself, so values cross over bit for
// bit whichever back end Ext80 has.
#pragma once

#include <cfloat>
#include <cstring>

#include <console/ext80.h>

#include "ext80/encoding.h"

namespace bench {

static_assert(LDBL_MANT_DIG == 64, "the peers need the x87's long double");

inline long double ToLongDouble(console::Ext80 x) {
  const console::Ext80Bits bits = x.Bits();
  long double value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof bits.significand, &bits.signAndExponent,
              sizeof bits.signAndExponent);
  return value;
}

inline console::Ext80 FromLongDouble(long double value) {
  console::Ext80Bits bits{};
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent,
              reinterpret_cast<const char*>(&value) + sizeof bits.significand,
              sizeof bits.signAndExponent);
  return console::Ext80::FromBits(bits);
}

}  // namespace bench
