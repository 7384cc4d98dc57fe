// A fault of the working arithmetic ends the run at the first public
// statement that meets it, at that statement's place and before any of its
// text: the statement that takes the faulty value, or, after a comparison,
// which has no place, the next one. The layer's own conversions never fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>

#include <console/console.h>
#include <console/format_fixed.h>
#include <console/input.h>
#include <console/math_functions.h>
#include <console/parse_number.h>
#include <console/real48.h>

#include "ext80/arithmetic.h"
#include "ext80/working_arithmetic.h"
#include "ext80_mpfr.h"
#include "scripted_terminal.h"

using model::operator""_ext80;

namespace {

using console::Ext80;
using console::Ext80Bits;

Ext80 Zero() {
  return model::Opaque(0);
}

Ext80 FromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  return Ext80::FromBits(Ext80Bits{significand, signAndExponent});
}

const Ext80 kInfinity = FromBits(0x7FFF, 0x8000000000000000);
const Ext80 kQuietNaN = FromBits(0x7FFF, 0xC000000000000001);
const Ext80 kSignalingNaN = FromBits(0x7FFF, 0x8000000000000001);
const Ext80 kUnnormal = FromBits(0x3FFF, 0x4000000000000000);  // integer bit clear

std::string ErrorLineAt(int code, unsigned line) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at 0000:%04X.\r\n", code, line);
  return text;
}

// The child of a death test: the console's writes and then standard output
// both on standard error, in the order they are made.
void StartTranscribedConsole() {
  scripted::SetKeys("k");
  scripted::StartConsole();
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  scripted::TranscribeToStandardError();
}

struct Statement {
  const char* name;
  unsigned line;  // of the call, its default place
  void (*run)();
};

// Each public statement, with the line it is called on.
const Statement kStatements[] = {
    {"ClearScreen", __LINE__, [] { console::ClearScreen(); }},
    {"WriteText", __LINE__, [] { console::WriteText("text", 8); }},
    {"WriteInteger", __LINE__, [] { console::WriteInteger(12, 4); }},
    {"WriteFixed", __LINE__, [] { console::WriteFixed(2, 6, 3); }},
    {"EndLine", __LINE__, [] { console::EndLine(); }},
    {"WaitKey", __LINE__, [] { console::WaitKey(); }},
    {"CheckIo", __LINE__, [] { console::CheckIo(); }},
    {"EndProgram", __LINE__, [] { console::EndProgram(0); }},
    {"StoreReal48", __LINE__, [] { console::StoreReal48(2); }},
    {"AbsoluteValue", __LINE__, [] { console::AbsoluteValue(2); }},
    {"ArcTangent", __LINE__, [] { console::ArcTangent(2); }},
    {"Cosine", __LINE__, [] { console::Cosine(2); }},
    {"NaturalLogarithm", __LINE__, [] { console::NaturalLogarithm(2); }},
    {"ReadLine", __LINE__, [] { console::ReadLine(); }},
    {"ReadNumber", __LINE__, [] { console::ReadNumber(); }},
    {"ReadInteger", __LINE__, [] { console::ReadInteger(); }},
    {"SkipRestOfLine", __LINE__, [] { console::SkipRestOfLine(); }},
};

// A fault raised where nothing can end the run: only compared.
struct ComparedFault {
  const char* name;
  int code;
  bool (*compare)();
};

const ComparedFault kComparedFaults[] = {
    {"1/0 > 1", 200, [] { return 1 / Zero() > 1; }},
    {"0/0 == 0", 207, [] { return Zero() / Zero() == 0; }},
    {"largest * largest < 0", 205, [] { return model::Opaque(model::kLargestExt80) * 2 < 0; }},
    // Two at once: the x87's order, invalid operation first.
    {"1/0 + 0/0 != 1", 207, [] { return (1 / Zero()) + (Zero() / Zero()) != 1; }},
};

// Kept where the compiler cannot drop the comparison.
bool lastComparison = false;

TEST(ArithmeticFaults, EveryStatementEndsTheRunAtItsPlaceBeforeItsText) {
  for (const ComparedFault& fault : kComparedFaults) {
    for (const Statement& statement : kStatements) {
      SCOPED_TRACE(std::string(fault.name) + ", then " + statement.name);
      EXPECT_EXIT(
          {
            StartTranscribedConsole();
            console::WriteText("shown");
            console::CheckIo();
            lastComparison = fault.compare();
            statement.run();
          },
          testing::ExitedWithCode(fault.code),
          testing::Eq("shown" + ErrorLineAt(fault.code, statement.line)));
    }
  }
}

// The statement's own items come after the check: what it was to write,
// and its value's text ("INF", "NAN"), never shows.
TEST(ArithmeticFaults, AWrittenFaultyValueEndsTheRunAtTheWriteBeforeItsText) {
  const struct {
    const char* name;
    int code;
    unsigned line;
    void (*write)();
  } writes[] = {
      {"1/0", 200, __LINE__, [] { console::WriteFixed(1 / Zero(), 6, 3); }},
      {"0/0", 207, __LINE__, [] { console::WriteFixed(Zero() / Zero(), 6, 3); }},
      {"ln -1", 207, __LINE__, [] { console::WriteFixed(console::NaturalLogarithm(-1), 6, 3); }},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.name);
    EXPECT_EXIT(
        {
          StartTranscribedConsole();
          console::WriteText("x = ");
          write.write();
          console::WriteText("after");
          console::CheckIo();
        },
        testing::ExitedWithCode(write.code),
        testing::Eq("x = " + ErrorLineAt(write.code, write.line)));
  }
}

// A function takes a place of its own: a fault raised before the call, or
// one the function meets itself, ends the run there and not at a later store.
TEST(ArithmeticFaults, FunctionsEndTheRunAtTheirCall) {
  const struct {
    const char* name;
    int code;
    unsigned line;
    void (*call)();
  } calls[] = {
      {"ln -1", 207, __LINE__, [] { console::NaturalLogarithm(-1); }},
      {"ln 0", 207, __LINE__, [] { console::NaturalLogarithm(Zero()); }},
      {"ln -0", 207, __LINE__, [] { console::NaturalLogarithm(-Zero()); }},
      {"cos of an infinity", 207, __LINE__, [] { console::Cosine(kInfinity); }},
      {"cos of a signaling NaN", 207, __LINE__, [] { console::Cosine(kSignalingNaN); }},
      {"atan of 1/0", 200, __LINE__, [] { console::ArcTangent(1 / Zero()); }},
      {"|0/0|", 207, __LINE__, [] { console::AbsoluteValue(Zero() / Zero()); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    EXPECT_EXIT(
        {
          StartTranscribedConsole();
          call.call();
          console::StoreReal48(1);
          console::WriteText("after");
          console::CheckIo();
        },
        testing::ExitedWithCode(call.code), testing::Eq(ErrorLineAt(call.code, call.line)));
  }
}

// Without a fault raised a value can still be no number: made from bits, or
// from a float infinity. Its text is not written either.
TEST(ArithmeticFaults, WriteFixedOfAValueThatIsNoNumberEndsTheRun) {
  const struct {
    const char* name;
    Ext80 value;
    int code;
  } values[] = {
      {"+infinity", kInfinity, 205},
      {"-infinity", -kInfinity, 205},
      {"float infinity", Ext80(std::numeric_limits<float>::infinity()), 205},
      {"quiet NaN", kQuietNaN, 207},
      {"signaling NaN", kSignalingNaN, 207},
      {"unnormal", kUnnormal, 207},
  };
  for (const auto& value : values) {
    SCOPED_TRACE(value.name);
    EXPECT_EXIT(
        {
          StartTranscribedConsole();
          console::WriteText("x = ");
          console::WriteFixed(value.value, 6, 3, console::PlaceOfLine(0x1234));
        },
        testing::ExitedWithCode(value.code), testing::Eq("x = " + ErrorLineAt(value.code, 0x1234)));
  }
}

// A quiet NaN made from bits is no fault of the arithmetic: the functions
// pass it on without ending the run, the write of it ends it.
TEST(ArithmeticFaults, QuietNaNPassesTheFunctionsAndEndsTheRunAtItsWrite) {
  EXPECT_EXIT(
      {
        StartTranscribedConsole();
        const Ext80 y = console::Cosine(console::ArcTangent(kQuietNaN));
        console::WriteText("y = ");
        console::WriteFixed(y, 6, 3, console::PlaceOfLine(0x77));
      },
      testing::ExitedWithCode(207), testing::Eq("y = " + ErrorLineAt(207, 0x77)));
}

// The conversions are the layer's own arithmetic: a fault pending from the
// program neither ends the run inside them nor is cleared by them.
TEST(ArithmeticFaults, TheConversionsNeitherFailNorClearAPendingFault) {
  console::StartArithmetic();
  const bool compared = 1 / Zero() > 1;
  EXPECT_TRUE(compared);
  EXPECT_EQ(console::FormatFixed(model::Opaque(2), 3).View(), "2.000");
  EXPECT_EQ(console::FormatFixed(1e40_ext80, 3).View(), " 1.00000000000000000E+0040");
  EXPECT_TRUE(console::ParseNumber("12.5e3").ok);
  EXPECT_FALSE(console::ParseNumber("1e5000").ok);
  EXPECT_EQ(console::PendingArithmeticError(), console::kErrorDivisionByZero);
  console::StartArithmetic();
  EXPECT_EQ(console::PendingArithmeticError(), 0);
}

// An exit code has 8 bits: one outside them is a mistake, not a code the
// shell would read as another.
TEST(EndProgram, CodesOfEightBitsEndTheRunWithThemselves) {
  for (const int code : {0, 1, 3, 74, 200, 254, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EXIT(
        {
          StartTranscribedConsole();
          console::WriteText("shown");
          console::EndProgram(code);
        },
        testing::ExitedWithCode(code), testing::Eq("shown"));
  }
}

TEST(EndProgram, ACodeOutsideEightBitsEndsTheRunWithError207AtItsPlace) {
  for (const int code : {256, 300, 512, -1, -256, std::numeric_limits<int>::max(),
                         std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(code);
    EXPECT_EXIT(
        {
          StartTranscribedConsole();
          console::WriteText("shown");
          console::EndProgram(code, console::PlaceOfLine(0x0ABC));
        },
        testing::ExitedWithCode(207), testing::Eq("shown" + ErrorLineAt(207, 0x0ABC)));
  }
}

}  // namespace
