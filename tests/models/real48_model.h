// An exact model of storing a real into the 48-bit format, on MPFR values:
// rounding to 40 significant bits half away from zero, with the format's range.
#pragma once

#include <mpfr.h>

#include <array>
#include <cstdint>

#include <console/real48.h>

namespace model {

struct Stored {
  bool overflow = false;
  std::array<std::uint8_t, 6> bytes{};
  // Where the value lies between two 40-bit neighbours: 0.5 is a midpoint.
  double fractionOfUnit = 0;
};

// v is exact or at least far more precise than 40 bits.
Stored StoreReal48(const mpfr_t v);
Stored StoreReal48(console::Ext80 x);

// Whether the value lies within `margin` (a fraction of a 40-bit unit) of a
// midpoint, where an input a few Ext80 units off may round the other way.
bool NearMidpoint(const Stored& stored, double margin);

}  // namespace model
