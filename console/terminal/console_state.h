// Private: everything the terminal wing changes while a program runs, in one
// object, so that a run's start resets it in one place and no file of the
// wing keeps a piece of it apart.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "platform/platform.h"
#include "terminal/key_event.h"

namespace console {

// The screen as the layer keeps it: the cursor is tracked here, not asked of
// the terminal, so that wrapping never depends on the terminal's own rules.
struct Screen {
  int column = 0;
  int row = 0;
  long long rowsDown = 0;  // rows the cursor went down since start, scrolling included
  platform::WindowSize window{80, 25};
  bool controlSequences = false;  // a terminal that takes escape sequences
  bool cells = false;             // a screen of cells, not a plain stream
  // The window became too narrow for the line written since its start: the
  // terminal cut or reflowed its rows, and the line is no longer where the
  // record below says.
  bool lineOutgrown = false;
  // A resize taken since the line's start and not yet followed: the width
  // and the cursor's column before it (0 columns: none).
  int columnsBeforeResize = 0;
  int columnBeforeResize = 0;
  // Whether the terminal answers a cursor report, and whether it moves rows
  // on a resize, once a resize has shown it.
  std::optional<bool> answersCursorReports;
  std::optional<bool> reflowsRows;
};

// One character the console wrote since the last line start, as shown.
struct WrittenCharacter {
  char bytes[4];
  std::uint8_t length;
  // What it added to its cluster: 0 (a combining mark), 1 or 2 by our
  // table, more where the terminal was seen to draw the cluster wider.
  std::uint8_t cells;
  int column;          // of its first cell
  long long rowsDown;  // of its row, counted as Screen counts them
  bool joinsPrevious;  // it goes on the character before it, as one cluster
};

// What the console wrote since the last line start, so that the line editor
// can rub characters out wherever they stand and the line can be drawn again.
// A prompt as long as a whole text (255) and a typed line (126) fit; beyond
// that the oldest characters are forgotten.
inline constexpr std::size_t kLineRecordCapacity = 512;
static_assert(kLineRecordCapacity >= 255 + 126);
struct LineRecord {
  WrittenCharacter characters[kLineRecordCapacity];
  std::size_t count = 0;
};

// Bytes typed while the terminal was asked where its cursor is, read before
// any that follow them.
struct TypedWhileAsking {
  int bytes[64];
  std::size_t first = 0;
  std::size_t count = 0;
  void Add(int byte) {
    if (count < std::size(bytes)) bytes[(first + count++) % std::size(bytes)] = byte;
  }
  // No room left for a report's worth of bytes given back.
  bool NearlyFull() const { return count + 16 >= std::size(bytes); }
  int Take() {
    assert(count > 0 && first < std::size(bytes));
    const int byte = bytes[first];
    first = (first + 1) % std::size(bytes);
    --count;
    return byte;
  }
};

// The key reader's bytes and news carried from one read to the next.
struct KeyReaderState {
  // A byte read while looking for the end of one key but belonging to the next.
  int keptBack = -1;
  // A continue after a stop or a resize, noticed in the middle of a key:
  // reported next.
  KeyEvent pendingEvent = KeyEvent::kNone;
  TypedWhileAsking typedWhileAsking;
  // A cursor report asked for came after its wait: it is no key when it comes.
  bool lateCursorReport = false;
};

inline constexpr std::size_t kInputBufferSize = 128;
inline constexpr std::size_t kInputLineLimit = 126;  // leaves room for CR LF
static_assert(kInputLineLimit + 2 == kInputBufferSize);

// The console's input buffer: what the line editor collected, read from
// `position` up to `end`. The previous line stays behind the new one, for the
// recall keys, up to `recallMark`.
struct InputBuffer {
  char chars[kInputBufferSize];
  // The bytes of each character as the terminal sent them, for echoing a
  // character outside ASCII that the buffer holds as one position.
  char sent[kInputLineLimit][4];
  std::uint8_t sentLength[kInputLineLimit];
  std::uint8_t cells[kInputLineLimit];  // as echoed: 0 for a combining mark
  std::size_t position = 0;
  std::size_t end = 0;
  std::size_t recallMark = 0;
  bool endOfInput = false;     // nothing follows `end`, ever
  bool echoEndedLine = false;  // the echo of plain input last ended a line
};

// The longest cluster whose cells are learned, in bytes.
inline constexpr std::size_t kLearnedClusterBytes = 32;
struct LearnedCluster {
  char bytes[kLearnedClusterBytes];
  std::uint8_t length;
  std::uint8_t cells;
};
// Learned from the terminal's cursor reports, one per cluster met: fixed, so
// that the echo allocates nothing.
struct LearnedClusters {
  static constexpr std::size_t kCapacity = 64;
  LearnedCluster clusters[kCapacity];
  std::size_t count = 0;
  std::size_t nextReplaced = 0;
};

struct ConsoleState {
  // Set by ConsoleStart, once for the run; Reset leaves it.
  bool started = false;
  Screen screen;
  LineRecord lineRecord;
  LineRecord lineToRedraw;  // kept outside the stack: it is large
  int pendingKeyCode = -1;  // second code of an extended key, -1 when none
  KeyReaderState keys;
  InputBuffer buffer;
  // Forgotten by Reset: a new run's terminal may draw otherwise.
  LearnedClusters learnedCells;
  std::uint16_t ioError = 0;  // PendingIoError's code, 0 when none

  // All but `started` as a run's start finds it: nothing written, typed,
  // kept back, pending or learned of the terminal.
  void Reset();
};

// The one owner of the wing's state.
extern ConsoleState consoleState;

}  // namespace console
