#include "terminal/character_cells.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "terminal/cell_widths.h"
#include "terminal/console_state.h"

namespace console {
namespace {

constexpr char32_t kNotACharacter = 0xFFFFFFFF;

// The code point of exactly one well-formed UTF-8 character: no overlong form,
// no surrogate, nothing past U+10FFFF, no byte left over.
char32_t DecodeUtf8(const unsigned char* bytes, std::size_t count) {
  if (count == 0) return kNotACharacter;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return count == 1 ? lead : kNotACharacter;
  std::size_t continuations = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kNotACharacter;
  }
  if (count != continuations + 1) return kNotACharacter;
  for (std::size_t i = 1; i < count; ++i) {
    const unsigned char byte = bytes[i];
    if (byte < low || byte > high) return kNotACharacter;
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (byte & 0x3F);
  }
  return value;
}

bool IsC1Control(char32_t c) {
  return c >= 0x80 && c <= 0x9F;
}

bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F || IsC1Control(c);
}

// The marks, embeddings, overrides and isolates of bidirectional text: shown,
// they would make what follows them appear in another order than typed.
bool IsBidirectionalFormatting(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C;
}

// One byte of a single-byte character set: ASCII as everywhere, a byte above
// it as the locale prints it or not.
CharacterCells CellsOfSingleByte(const char* bytes, std::size_t count) {
  if (count != 1) return {false, 1, 0};
  const auto byte = static_cast<unsigned char>(bytes[0]);
  const bool shown = byte < 0x80 ? !IsControl(byte) : platform::IsPrintableByte(byte);
  return {shown, 1, byte};
}

}  // namespace

CharacterCells CellsOfCharacter(const char* bytes, std::size_t count) {
  if (platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte) {
    return CellsOfSingleByte(bytes, count);
  }
  const char32_t c = DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes), count);
  if (c == kNotACharacter || IsControl(c) || IsBidirectionalFormatting(c)) return {false, 1, c};
  return {true, CellsOfCodePoint(c), c};
}

bool IsRegionalIndicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

bool IsSkinTone(char32_t c) {
  return c >= 0x1F3FB && c <= 0x1F3FF;
}

// The blocks of emoji and pictographic symbols a zero-width joiner joins.
bool IsPictograph(char32_t c) {
  return c == 0x00A9 || c == 0x00AE || (c >= 0x2190 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D ||
         c == 0x3297 || c == 0x3299 || (c >= 0x1F000 && c <= 0x1FAFF);
}

}  // namespace

bool JoinsCluster(char32_t last, bool loneRegionalIndicator, char32_t next) {
  if (CellsOfCodePoint(next) == 0 || IsSkinTone(next)) return true;
  if (last == kZeroWidthJoiner) return IsPictograph(next);
  return loneRegionalIndicator && IsRegionalIndicator(next);
}

int LearnedCells(const char* bytes, std::size_t count) {
  const LearnedClusters& learned = consoleState.learnedCells;
  assert(learned.count <= LearnedClusters::kCapacity);
  for (std::size_t i = 0; i < learned.count; ++i) {
    const LearnedCluster& cluster = learned.clusters[i];
    if (cluster.length == count && std::memcmp(cluster.bytes, bytes, count) == 0) {
      return cluster.cells;
    }
  }
  return -1;
}

void LearnCells(const char* bytes, std::size_t count, int cells) {
  if (count > kLearnedClusterBytes || cells < 0 || cells > 255) return;
  LearnedClusters& learned = consoleState.learnedCells;
  std::size_t slot = learned.count;
  if (learned.count == LearnedClusters::kCapacity) {
    slot = learned.nextReplaced;
    learned.nextReplaced = (learned.nextReplaced + 1) % LearnedClusters::kCapacity;
  } else {
    ++learned.count;
  }
  assert(slot < LearnedClusters::kCapacity);
  LearnedCluster& cluster = learned.clusters[slot];
  std::memcpy(cluster.bytes, bytes, count);
  cluster.length = static_cast<std::uint8_t>(count);
  cluster.cells = static_cast<std::uint8_t>(cells);
}

}  // namespace console
