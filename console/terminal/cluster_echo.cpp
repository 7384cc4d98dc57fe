#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "terminal/character_cells.h"
#include "terminal/console_state.h"
#include "terminal/echo.h"
#include "terminal/keys.h"
#include "terminal/screen.h"

namespace console {
namespace {

// How long a terminal may take to report where its cursor is, once per
// cluster met: one that never answers costs this once.
constexpr int kCellsReportWaitMs = 250;

// The grapheme cluster the line's last characters form.
struct LastCluster {
  std::size_t first;  // in lineRecord
  int cells;
  std::size_t characters;
  char32_t lastCodePoint;
};

LastCluster FindLastCluster() {
  const LineRecord& lineRecord = consoleState.lineRecord;
  assert(lineRecord.count > 0);
  std::size_t first = lineRecord.count - 1;
  while (first > 0 && lineRecord.characters[first].joinsPrevious) --first;
  LastCluster cluster{first, 0, lineRecord.count - first, 0};
  for (std::size_t i = first; i < lineRecord.count; ++i)
    cluster.cells += lineRecord.characters[i].cells;
  const WrittenCharacter& last = lineRecord.characters[lineRecord.count - 1];
  cluster.lastCodePoint = CellsOfCharacter(last.bytes, last.length).codePoint;
  return cluster;
}

bool JoinsLastCluster(char32_t next) {
  const LineRecord& lineRecord = consoleState.lineRecord;
  if (lineRecord.count == 0) return false;
  if (platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte) return false;
  const LastCluster cluster = FindLastCluster();
  const bool loneRegionalIndicator =
      cluster.characters == 1 && IsRegionalIndicator(cluster.lastCodePoint);
  return JoinsCluster(cluster.lastCodePoint, loneRegionalIndicator, next);
}

// The bytes of the cluster from lineRecord's `first`; 0 when they do not fit.
std::size_t ClusterBytes(std::size_t first, char (&bytes)[kLearnedClusterBytes]) {
  const LineRecord& lineRecord = consoleState.lineRecord;
  std::size_t length = 0;
  for (std::size_t i = first; i < lineRecord.count; ++i) {
    const WrittenCharacter& written = lineRecord.characters[i];
    if (length + written.length > kLearnedClusterBytes) return 0;
    std::copy(written.bytes, written.bytes + written.length, bytes + length);
    length += written.length;
  }
  return length;
}

// The cells the terminal took for the cluster just written from `column`,
// from its cursor report; -1 without one.
int AskCellsTaken(int column, std::size_t characters) {
  Screen& screen = consoleState.screen;
  EmitSequence(std::string_view("\x1b[6n"));
  FlushOutput();
  const std::optional<CursorReport> report = ReadCursorReport(kCellsReportWaitMs);
  screen.answersCursorReports = report.has_value();
  if (!report) return -1;
  const int cells = report->column - 1 - column;
  // At the last column the cursor stands there whether or not it was filled;
  // one on another row has wrapped on its own.
  const bool plausible = cells >= 0 && cells <= 2 * static_cast<int>(characters);
  if (report->column >= screen.window.columns || !plausible) return -1;
  return cells;
}

// The cells of the line's last cluster, just written: as the terminal was
// seen to draw it, else as it says when asked (`ask`), else by our table.
int CellsOfLastCluster(int tableCells, bool ask) {
  const Screen& screen = consoleState.screen;
  const LineRecord& lineRecord = consoleState.lineRecord;
  const LastCluster cluster = FindLastCluster();
  char bytes[kLearnedClusterBytes];
  const std::size_t length = ClusterBytes(cluster.first, bytes);
  const bool ascii = std::all_of(bytes, bytes + length,
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (length == 0 || ascii) return tableCells;
  const int learned = LearnedCells(bytes, length);
  if (learned >= 0) return learned;
  if (!ask || !screen.controlSequences || !screen.answersCursorReports.value_or(true)) {
    return tableCells;
  }
  const int measured =
      AskCellsTaken(lineRecord.characters[cluster.first].column, cluster.characters);
  if (measured < 0) return tableCells;
  LearnCells(bytes, length, measured);
  return measured;
}

// Writes a character at the end of the line, alone or on the cluster
// before it, and moves on by the cells it added to its cluster.
void PutCharacterOfCluster(const char* bytes, std::size_t count, int cells, bool joins, bool ask) {
  const Screen& screen = consoleState.screen;
  LineRecord& lineRecord = consoleState.lineRecord;
  const int cellsBefore = joins ? FindLastCluster().cells : 0;
  if (!joins && cells == 2 && screen.column == screen.window.columns - 1) WrapToNextRow();
  RecordCharacter(bytes, count, 0, joins);
  Emit(bytes, count);
  const int added = std::max(CellsOfLastCluster(cellsBefore + cells, ask) - cellsBefore, 0);
  lineRecord.characters[lineRecord.count - 1].cells = static_cast<std::uint8_t>(added);
  for (int i = 0; i < added; ++i) AdvanceColumn();
}

// How many bytes from `i` the terminal shows as one character: a whole,
// showable UTF-8 character, else the one byte (single-byte encodings too).
std::size_t ShownCharacterLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0xC2 || lead > 0xF4) return 1;
  if (platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte) return 1;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length > text.size() - i) return 1;
  return CellsOfCharacter(text.data() + i, length).showable ? length : 1;
}

}  // namespace

int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter, bool ask) {
  assert(count >= 1 && count <= 4);  // one character's bytes
  const Screen& screen = consoleState.screen;
  FollowWindowSize();
  if (!screen.cells) {
    Emit(bytes, count);
    return 1;
  }
  const CharacterCells shown = CellsOfCharacter(bytes, count);
  if (!shown.showable) {
    PutCharacter(kPlaceholder);
    return 1;
  }
  if (shown.codePoint < 0x80) {  // ASCII goes on no cluster and asks nothing
    PutShownCharacter(bytes, count, shown.cells);
    return 1;
  }
  const bool joins = afterCharacter && JoinsLastCluster(shown.codePoint);
  // A combining mark with nothing of the line to sit on would change the
  // prompt's last cell; it is shown as a placeholder of its own.
  if (!joins && shown.cells == 0) {
    PutCharacter(kPlaceholder);
    return 1;
  }
  PutCharacterOfCluster(bytes, count, shown.cells, joins, ask);
  return joins ? 0 : 1;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += ShownCharacterLength(text, i)) ++count;
  return count;
}

void PutCharacters(std::string_view text) {
  const Screen& screen = consoleState.screen;
  const LineRecord& lineRecord = consoleState.lineRecord;
  if (!screen.cells) {
    Emit(text.data(), text.size());
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      PutCharacter(byte);
      ++i;
      continue;
    }
    const std::size_t length = ShownCharacterLength(text, i);
    EchoCharacter(text.data() + i, length, lineRecord.count > 0, false);
    i += length;
  }
}

namespace output {
int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter) {
  return console::EchoCharacter(bytes, count, afterCharacter, true);
}
}  // namespace output

}  // namespace console
