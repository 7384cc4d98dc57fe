// A window resized while a line is typed, in xterm.js, which re-wraps its
// rows on a resize as kitty, alacritty and tmux do: piecewise on a real
// pseudo-terminal, drawn by @xterm/headless, narrowed to 30 columns, then
// widened to 45 and 80 with 50 digits at the prompt. After each, the prompt
// and the line must stand once, whole, below "input x", and nothing else.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { Session } = require('./xterm_session.cjs');

const piecewise = process.env.CONSOLE_POSIX_PIECEWISE;
const digits = '12345678901234567890123456789012345678901234567890';

// The window once the line is drawn whole at `columns`, below its heading.
function fiftyDigitLineAt(columns) {
  const rows = Array(25).fill('');
  rows[0] = 'input x';
  const line = 'x = ' + digits;
  for (let at = 0, row = 1; at < line.length; at += columns, ++row) rows[row] = line.slice(at, at + columns);
  return rows;
}

function sameRows(rows, expected) {
  return rows.length === expected.length && rows.every((row, i) => row === expected[i]);
}

test('xterm.js re-wrapping its rows: a 50-digit line narrowed and widened stands once, whole', async () => {
  const session = new Session(piecewise);
  let ended = false;
  try {
    await session.written_('x = ', 0);
    session.type(digits);
    await session.until(() => sameRows(session.rows(), fiftyDigitLineAt(80)), 'the digits echoed');
    let repaints = session.occurrences('\x1b[J');
    for (const columns of [30, 45, 80]) {
      session.resize(columns, 25);
      ++repaints;
      const expected = fiftyDigitLineAt(columns);
      // Followed once the line is drawn again from where it starts, erasing below.
      await session
        .until(
          () => session.occurrences('\x1b[J') >= repaints && sameRows(session.rows(), expected),
          `line redrawn at ${columns} columns`,
        )
        .catch((error) => {
          assert.deepStrictEqual(session.rows(), expected, `at ${columns} columns`);
          throw error;
        });
      // Nor a copy scrolled off or re-wrapped out of sight: one prompt in all the terminal holds.
      const prompted = session.lines().filter((line) => line.includes('x ='));
      assert.strictEqual(prompted.length, 1, `at ${columns} columns: ${prompted.join('|')}`);
      const cursor = session.terminal.buffer.active;
      assert.deepStrictEqual([cursor.cursorY, cursor.cursorX], [1 + Math.floor(53 / columns), 54 % columns]);
    }
    // What is shown is what is read: Esc rubs out all of it.
    const beforeEsc = session.written.length;
    session.type('\x1b');
    await session.until(() => session.written.length > beforeEsc && session.promptRow() === 'x =', 'rub-out');
    const beforeTwo = session.written.length;
    session.type('2\r');
    await session.written_('f =  0.997', beforeTwo);
    const read = Array(25).fill('');
    read.splice(0, 3, 'input x', 'x = 2', 'f =  0.997');
    assert.deepStrictEqual(session.rows(), read);
    session.type('k');
    ended = true;
    assert.strictEqual(await session.exitCode, 0);
  } finally {
    if (!ended) await session.end();
    else session.terminal.dispose();
  }
});
