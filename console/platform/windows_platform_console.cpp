/*
 * Turns UTF-8 output into UTF-16 console text and carries out a few escape sequences through
 * console API calls. WriteUtf8 decodes and writes plain text; ApiScreenWriter::Write cuts its
 * input into runs of text, which go to WriteUtf8, and sequences, which go to Apply. The decoder
 * and the writer hold unfinished input from one call to the next, so the pieces of one stream must
 * pass through the same object in order.
 */
#include "platform/windows_platform_console.h"

#include <algorithm>

namespace console::windows {
namespace {

constexpr WORD kBlinkBit = 0x80;  // BACKGROUND_INTENSITY
constexpr wchar_t kReplacement = 0xFFFD;

// How many bytes a UTF-8 character with this lead has (0: not a lead).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so they count as
  // no lead, like the continuation bytes 80..BF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The range of the byte after the lead (index 1); later bytes are 80..BF.
bool FitsAt(unsigned char lead, std::size_t index, unsigned char byte) {
  unsigned char low = 0x80, high = 0xBF;
  // E0 and F0 need a higher second byte to rule out overlong forms; ED stops at 9F to keep out
  // surrogates, and F4 at 8F to stay within U+10FFFF.
  if (index == 1 && lead == 0xE0) low = 0xA0;
  if (index == 1 && lead == 0xED) high = 0x9F;
  if (index == 1 && lead == 0xF0) low = 0x90;
  if (index == 1 && lead == 0xF4) high = 0x8F;
  return byte >= low && byte <= high;
}

std::size_t PutCodePoint(char32_t c, wchar_t* out) {
  if (c < 0x10000) {
    out[0] = static_cast<wchar_t>(c);
    return 1;
  }
  // A surrogate pair carries 20 bits, ten in each half: U+1F600 leaves 0xF600, which gives D83D
  // DE00.
  c -= 0x10000;
  out[0] = static_cast<wchar_t>(0xD800 + (c >> 10));
  out[1] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  return 2;
}

char32_t CodePointOf(const unsigned char* bytes, std::size_t length) {
  if (length == 1) return bytes[0];
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
  // 82 AC gives 2, then 0x82, then 0x20AC.
  char32_t value = bytes[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (bytes[i] & 0x3F);
  return value;
}

CONSOLE_SCREEN_BUFFER_INFO BufferInfo(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  return info;
}

// Blanks `count` cells from `from` on, in the attribute.
bool Blank(HANDLE output, WORD attribute, COORD from, DWORD count) {
  DWORD done = 0;
  return FillConsoleOutputCharacterW(output, L' ', count, from, &done) != 0 &&
         FillConsoleOutputAttribute(output, attribute, count, from, &done) != 0;
}

int ParameterOf(const char* sequence, std::size_t length, int fallback) {
  int value = 0;
  bool any = false;
  for (std::size_t i = 0; i < length; ++i) {
    if (sequence[i] < '0' || sequence[i] > '9') break;
    // Digits stop counting once the value reaches 10000, so it never passes 99999 and cannot
    // overflow. A missing number or a zero gives the fallback.
    if (value < 10000) value = value * 10 + (sequence[i] - '0');
    any = true;
  }
  return any && value > 0 ? value : fallback;
}

}  // namespace

WORD AttributeUnderCursor(HANDLE output) {
  const CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo(output);
  WORD attribute = info.wAttributes;
  DWORD read = 0;
  WORD cell = 0;
  if (ReadConsoleOutputAttribute(output, &cell, 1, info.dwCursorPosition, &read) && read == 1) {
    attribute = cell;
  }
  return static_cast<WORD>(attribute & ~kBlinkBit);
}

std::size_t Utf8Decoder::Decode(const char* bytes, std::size_t count, wchar_t* out) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (heldCount_ > 0) {
      const std::size_t length = SequenceLength(held_[0]);
      if (FitsAt(held_[0], heldCount_, byte)) {
        held_[heldCount_++] = byte;
        if (heldCount_ == length) {
          units += PutCodePoint(CodePointOf(held_, length), out + units);
          heldCount_ = 0;
        }
        continue;
      }
      // However many bytes were held, they become one U+FFFD: E2 82 41 gives U+FFFD and then 'A'.
      out[units++] = kReplacement;  // the character was cut short; this byte starts anew
      heldCount_ = 0;
    }
    const std::size_t length = SequenceLength(byte);
    if (length == 1) {
      out[units++] = static_cast<wchar_t>(byte);
    } else if (length == 0) {
      out[units++] = kReplacement;
    } else {
      held_[0] = byte;
      heldCount_ = 1;
    }
  }
  return units;
}

bool WriteUtf8(HANDLE output, Utf8Decoder& decoder, const char* bytes, std::size_t count) {
  // A piece at a time, converted on the stack.
  constexpr std::size_t kPiece = 1024;
  // Decoding yields at most one unit more than the bytes given, when a character held from the
  // last piece is completed as a pair or cut short, so the spare units suffice.
  wchar_t units[kPiece + 4];
  while (count > 0) {
    const std::size_t piece = std::min(count, kPiece);
    const std::size_t length = decoder.Decode(bytes, piece, units);
    // The console may take only part of the units, so the rest is offered again; taking none
    // counts as failure, which keeps the loop from running forever.
    for (std::size_t done = 0; done < length;) {
      DWORD written = 0;
      if (!WriteConsoleW(output, units + done, static_cast<DWORD>(length - done), &written,
                         nullptr) ||
          written == 0) {
        return false;
      }
      done += written;
    }
    bytes += piece;
    count -= piece;
  }
  return true;
}

bool ApiScreenWriter::Write(HANDLE output, WORD attribute, const char* bytes, std::size_t count) {
  bool written = true;
  std::size_t textStart = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (sequenceLength_ == 0) {
      if (c != '\x1b') continue;
      // Text before the ESC must go out first, because the sequence acts on the cursor that this
      // text moves.
      written &= WriteUtf8(output, decoder_, bytes + textStart, i - textStart);
      sequence_[sequenceLength_++] = c;
      continue;
    }
    textStart = i + 1;
    if (sequenceLength_ == 1) {  // the '[' after ESC; anything else ends it unshown
      // The '[' is counted but not stored; Apply reads parameters from index 2 on.
      sequenceLength_ = c == '[' ? 2 : 0;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) {
      written &= Apply(output, attribute, c);
      // Parameter bytes beyond the buffer are dropped, but the sequence still runs to its final
      // byte, so none of it shows as text.
      sequenceLength_ = 0;
    } else if (sequenceLength_ < sizeof sequence_) {
      sequence_[sequenceLength_++] = c;
    }
  }
  // Inside an unfinished sequence there is no text left to write; its state waits for the next
  // call.
  if (sequenceLength_ == 0) {
    written &= WriteUtf8(output, decoder_, bytes + textStart, count - textStart);
  }
  return written;
}

bool ApiScreenWriter::Apply(HANDLE output, WORD attribute, char final) {
  const CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo(output);
  // Positions count from the buffer's origin, not the window's, so each move below is bounded by
  // or offset from the window's edges.
  const SMALL_RECT window = info.srWindow;
  const SHORT width = static_cast<SHORT>(window.Right - window.Left + 1);
  COORD cursor = info.dwCursorPosition;
  const char* parameters = sequence_ + 2;
  const std::size_t parameterLength = sequenceLength_ - 2;
  switch (final) {
    case 'H':  // the screen writes it bare: the window's top-left cell
      cursor = COORD{window.Left, window.Top};
      break;
    case 'J': {
      if (ParameterOf(parameters, parameterLength, 0) != 2) return true;
      bool blanked = true;
      // Row by row, because a fill runs on into the next buffer row, and the buffer may be wider
      // than the window.
      for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        blanked &= Blank(output, attribute, COORD{window.Left, row}, static_cast<DWORD>(width));
      }
      return blanked;
    }
    case 'K':
      return Blank(output, attribute, cursor, static_cast<DWORD>(window.Right - cursor.X + 1));
    case 'A': {
      const int up = ParameterOf(parameters, parameterLength, 1);
      cursor.Y = static_cast<SHORT>(std::max<int>(window.Top, cursor.Y - up));
      break;
    }
    case 'G': {
      const int column = ParameterOf(parameters, parameterLength, 1);
      // Columns count from 1: with Left 0 and Right 79, column 1 is X 0 and column 200 stops at X
      // 79.
      cursor.X = static_cast<SHORT>(std::min<int>(window.Right, window.Left + column - 1));
      break;
    }
    default:
      return true;  // not one the screen writes
  }
  return SetConsoleCursorPosition(output, cursor) != 0;
}

}  // namespace console::windows
