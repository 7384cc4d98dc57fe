// Arguments known to force the functions' precise attempt: each result lies
// nearer a rounding boundary than the first attempt can tell. Written by
// tests/models/find_precise_attempt_arguments.cpp from MPFR, which also tells
// how near; checked by tests/functions/arc_tangent_cosine_logarithm_test.cpp
// and exponential_sine_test.cpp. Do not edit.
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

// sin x for x near 2^-32 .. 2^-29: x less a half-integer of ulps.
inline constexpr console::Ext80Bits kSineNearZero[] = {
    {0xE89768578D13F79F, 0x3FDF},  // 2^-66.4 of an ulp from a midpoint
    {0x9285FF0D8417A7CE, 0x3FE0},  // 2^-65.1 of an ulp from a midpoint
    {0xFA8D3101BF4AAAF0, 0x3FE0},  // 2^-63.5 of an ulp from a midpoint
    {0x9DD66B2B0FFAEC88, 0x3FE1},  // 2^-64.3 of an ulp from a midpoint
    {0xB09236B56CD76E84, 0x3FE1},  // 2^-64.0 of an ulp from a midpoint
    {0xF64DD7B05CFBFE78, 0x3FE1},  // 2^-64.0 of an ulp from a midpoint
    {0xF3050638B0193259, 0x3FE2},  // 2^-63.7 of an ulp from a midpoint
};

// e^x for |x| from 2^-65 to 2^-50: the logarithms of the midpoints near 1, rounded.
inline constexpr console::Ext80Bits kExponentialNearZero[] = {
    {0xFFFFFFFFFFFFFFFF, 0x3FBE},  // 2^-66.0 of an ulp from a midpoint
    {0x8000000000000000, 0x3FBF},  // 2^-66.0 of an ulp from a midpoint
    {0x8000000000000001, 0x3FBF},  // 2^-63.7 of an ulp from a midpoint
    {0xBFFFFFFFFFFFFFFE, 0x3FC0},  // 2^-63.2 of an ulp from a midpoint
    {0xBFFFFFFFFFFFFFFF, 0x3FC0},  // 2^-66.0 of an ulp from a midpoint
    {0x9FFFFFFFFFFFFFFE, 0x3FC1},  // 2^-63.2 of an ulp from a midpoint
    {0xDFFFFFFFFFFFFFFD, 0x3FC1},  // 2^-66.0 of an ulp from a midpoint
    {0xAFFFFFFFFFFFFFFC, 0x3FC2},  // 2^-63.2 of an ulp from a midpoint
    {0xEFFFFFFFFFFFFFF9, 0x3FC2},  // 2^-66.0 of an ulp from a midpoint
    {0xA7FFFFFFFFFFFFF9, 0x3FC3},  // 2^-63.2 of an ulp from a midpoint
    {0xF7FFFFFFFFFFFFF1, 0x3FC3},  // 2^-66.0 of an ulp from a midpoint
    {0xD3FFFFFFFFFFFFEA, 0x3FC4},  // 2^-63.2 of an ulp from a midpoint
    {0xFBFFFFFFFFFFFFE1, 0x3FC4},  // 2^-66.0 of an ulp from a midpoint
    {0x95FFFFFFFFFFFFEA, 0x3FC5},  // 2^-63.2 of an ulp from a midpoint
    {0xFDFFFFFFFFFFFFC1, 0x3FC5},  // 2^-66.0 of an ulp from a midpoint
    {0xB4FFFFFFFFFFFFC0, 0x3FC6},  // 2^-63.2 of an ulp from a midpoint
    {0xFEFFFFFFFFFFFF81, 0x3FC6},  // 2^-66.0 of an ulp from a midpoint
    {0xA57FFFFFFFFFFF95, 0x3FC7},  // 2^-63.2 of an ulp from a midpoint
    {0xFF7FFFFFFFFFFF01, 0x3FC7},  // 2^-66.0 of an ulp from a midpoint
    {0xD2BFFFFFFFFFFEA5, 0x3FC8},  // 2^-63.2 of an ulp from a midpoint
    {0xFFBFFFFFFFFFFE01, 0x3FC8},  // 2^-66.0 of an ulp from a midpoint
    {0xE95FFFFFFFFFFCAD, 0x3FC9},  // 2^-63.2 of an ulp from a midpoint
    {0xFFDFFFFFFFFFFC01, 0x3FC9},  // 2^-66.0 of an ulp from a midpoint
    {0xF4AFFFFFFFFFF8B1, 0x3FCA},  // 2^-63.2 of an ulp from a midpoint
    {0xFFEFFFFFFFFFF801, 0x3FCA},  // 2^-66.0 of an ulp from a midpoint
    {0xFA57FFFFFFFFF0B3, 0x3FCB},  // 2^-63.2 of an ulp from a midpoint
    {0xFFF7FFFFFFFFF001, 0x3FCB},  // 2^-66.0 of an ulp from a midpoint
    {0xFD2BFFFFFFFFE0B4, 0x3FCC},  // 2^-63.2 of an ulp from a midpoint
    {0xFFFBFFFFFFFFE001, 0x3FCC},  // 2^-66.0 of an ulp from a midpoint
    {0x8000000000000001, 0xBFBE},  // 2^-64.2 of an ulp from a midpoint
    {0x8000000000000000, 0xBFBE},  // 2^-67.0 of an ulp from a midpoint
    {0xC000000000000001, 0xBFBF},  // 2^-64.2 of an ulp from a midpoint
    {0xC000000000000000, 0xBFBF},  // 2^-63.8 of an ulp from a midpoint
    {0xA000000000000001, 0xBFC0},  // 2^-64.2 of an ulp from a midpoint
    {0xE000000000000002, 0xBFC0},  // 2^-63.1 of an ulp from a midpoint
    {0xB000000000000002, 0xBFC1},  // 2^-64.2 of an ulp from a midpoint
    {0xC800000000000005, 0xBFC2},  // 2^-63.1 of an ulp from a midpoint
    {0x9C00000000000006, 0xBFC3},  // 2^-63.1 of an ulp from a midpoint
    {0xD40000000000000B, 0xBFC3},  // 2^-64.2 of an ulp from a midpoint
    {0x960000000000000B, 0xBFC4},  // 2^-64.2 of an ulp from a midpoint
    {0xB500000000000020, 0xBFC5},  // 2^-64.2 of an ulp from a midpoint
    {0xD90000000000002E, 0xBFC5},  // 2^-63.1 of an ulp from a midpoint
    {0xC9C000000000009F, 0xBFC7},  // 2^-63.1 of an ulp from a midpoint
    {0x9B200000000000BC, 0xBFC8},  // 2^-63.1 of an ulp from a midpoint
    {0xEC9C000000000DAB, 0xBFCB},  // 2^-63.1 of an ulp from a midpoint
    {0xFD2C000000000FA6, 0xBFCB},  // 2^-64.2 of an ulp from a midpoint
};

}  // namespace precise_attempt
