// Arguments known to force the functions' precise attempt: each result lies
// nearer a rounding boundary than the first attempt can tell. Written by
// tests/models/find_precise_attempt_arguments.cpp from MPFR, which also tells
// how near; checked by tests/ext80_functions_test.cpp. Do not edit.
#pragma once

#include "ext80/encoding.h"

namespace precise_attempt {

// atan x for x near 2^-32 .. 2^-29: x less a half-integer of ulps.
inline constexpr console::Ext80Bits kArcTangentNearZero[] = {
    {0xB89BA24891F7B2E7, 0x3FDF},  // 2^-65.0 of an ulp from a midpoint
    {0xC6DCE5BA88F4ED27, 0x3FE0},  // 2^-66.8 of an ulp from a midpoint
    {0x8C250552C0C8FA7E, 0x3FE1},  // 2^-63.2 of an ulp from a midpoint
    {0xA2EEBE1372A5D52E, 0x3FE1},  // 2^-63.4 of an ulp from a midpoint
    {0xC37DDE344787421B, 0x3FE1},  // 2^-63.7 of an ulp from a midpoint
    {0xCA1F9E29B6B7395B, 0x3FE1},  // 2^-67.2 of an ulp from a midpoint
    {0xBF1B61FB5ACB9008, 0x3FE2},  // 2^-65.3 of an ulp from a midpoint
};

// atan x for x from 2^58 to 2^65: π/2 less a half-integer of ulps, give or take its place.
inline constexpr console::Ext80Bits kArcTangentNearInfinity[] = {
    {0xC0957A8EA06259B5, 0x4039},  // 2^-64.7 of an ulp from a midpoint
    {0x86218B086B774AC8, 0x403A},  // 2^-66.9 of an ulp from a midpoint
    {0x9A59485503A5C472, 0x403A},  // 2^-63.0 of an ulp from a midpoint
    {0xB5BE3D26994B7509, 0x403A},  // 2^-63.8 of an ulp from a midpoint
    {0xF7AEB4EF166A890A, 0x403A},  // 2^-64.1 of an ulp from a midpoint
    {0x8CE1022A962DEEDF, 0x403B},  // 2^-63.1 of an ulp from a midpoint
    {0xEFE36C405972F947, 0x403B},  // 2^-65.6 of an ulp from a midpoint
    {0xE1AF466D37F729DF, 0x403C},  // 2^-65.5 of an ulp from a midpoint
    {0xC9C9F9C396D01A08, 0x403D},  // 2^-66.0 of an ulp from a midpoint
    {0xEE39EF044A96EE31, 0x403F},  // 2^-68.4 of an ulp from a midpoint
};

// cos x for x near 2^-32 .. 2^-30: 1 less a half-integer of ulps.
inline constexpr console::Ext80Bits kCosineNearZero[] = {
    {0x8000000000000000, 0x3FDF},  // 2^-68.6 of an ulp from a midpoint
    {0xDDB3D742C265539E, 0x3FDF},  // 2^-63.9 of an ulp from a midpoint
    {0x8F1BBCDCBFA53E0B, 0x3FE0},  // 2^-64.3 of an ulp from a midpoint
    {0x92A475C8A8F4299A, 0x3FE1},  // 2^-65.6 of an ulp from a midpoint
    {0xD6A99B4B1F77DD12, 0x3FE1},  // 2^-63.1 of an ulp from a midpoint
};

// ln x for x within 2^-49 of 1.
inline constexpr console::Ext80Bits kNaturalLogarithmNearOne[] = {
    {0xFFFFFFFFFFFFFFFE, 0x3FFE},  // 2^-64.6 of an ulp from a midpoint
};

}  // namespace precise_attempt
