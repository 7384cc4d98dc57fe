// Private: the Windows console's screen buffer as the console drives it: the
// attribute under the cursor, and text with the few control sequences the
// screen writes, shown through the console API where the console does not
// take the sequences itself.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace console::windows {

// The attribute of the cell under the cursor with bit 7 cleared (blink on the
// PC, a bright background here), or the buffer's current attribute where the
// cell cannot be read.
WORD AttributeUnderCursor(HANDLE output);

// UTF-8 to UTF-16, a piece at a time: a character cut at the end of one
// piece is completed by the next. A byte that cannot be part of a character
// reads as U+FFFD.
class Utf8Decoder {
 public:
  // Converts `count` bytes into `out`, which holds at least count + 4 units;
  // returns the units written.
  std::size_t Decode(const char* bytes, std::size_t count, wchar_t* out);

 private:
  unsigned char held_[4] = {};
  std::size_t heldCount_ = 0;
};

// Writes UTF-8 text to a console as UTF-16, whatever its code page; false
// when the console refused it.
bool WriteUtf8(HANDLE output, Utf8Decoder& decoder, const char* bytes, std::size_t count);

// Writes UTF-8 text to a console without virtual-terminal processing: CR,
// LF, BS and BEL as the console's processed output does them, and the
// screen's sequences (ESC [ H, ESC [ 2 J, ESC [ n A, ESC [ n G, ESC [ K)
// through the console API, blanks in `attribute`. A sequence cut at the end
// of one piece is completed by the next.
class ApiScreenWriter {
 public:
  // False when the console refused the text.
  bool Write(HANDLE output, WORD attribute, const char* bytes, std::size_t count);

 private:
  bool Apply(HANDLE output, WORD attribute, char final);

  Utf8Decoder decoder_;
  char sequence_[16] = {};
  std::size_t sequenceLength_ = 0;  // 0: not inside a sequence
};

}  // namespace console::windows
