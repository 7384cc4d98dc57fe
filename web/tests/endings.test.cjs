// How a run ends in the page: Ctrl+C and Ctrl+Break (Ctrl+Pause in a
// browser) show ^C and end with 255, wherever the program waits; the end is
// shown only once the screen shows the run's last line.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// Each program at its final key wait; matrows at a frozen time, so its
// screen is known.
const kFinalWaits = [
  { page: 'loopsum.html', lastRow: 11, last: 's =  0.075' },
  { page: 'matrows.html', lastRow: 13, last: 'index min: 3', frozenAt: Date.UTC(2026, 0, 1) },
  { page: 'piecewise.html', lastRow: 2, last: 'f =  0.997', typed: '2' },
];

// Ctrl+C; Ctrl+Break as a browser reports it: Ctrl+Pause, or the Cancel key
// that Windows makes of it.
const kBreakKeys = ['Control+KeyC', 'Control+Pause', 'Control+Cancel'];

test('a break at the final key wait shows ^C on the next row and ends with 255', async () => {
  for (const program of kFinalWaits) {
    for (const key of kBreakKeys) {
      const name = `${program.page} ${key}`;
      const run = await browser.open(program.page, { frozenAt: program.frozenAt ?? null, timeZone: 'UTC' });
      if (program.typed) {
        await run.waitForRow(1, 'x =');
        await run.type(program.typed);
        await run.press('Enter');
      }
      await run.waitForRow(program.lastRow, program.last);
      const { rows: before } = await run.screen();
      await run.press(key);
      assert.equal(await run.waitForExit(), 255, name);
      const expected = [...before.slice(0, program.lastRow + 1), '^C'];
      assert.deepEqual(await run.screen(), { rows: screenOf(expected), cursor: [program.lastRow + 2, 0] }, name);
      assert.equal(await run.text('#standard-output'), '', name);
      // When the end line appeared, the terminal held the last line and had drawn it.
      const atEnd = await run.atEnd();
      assert.equal(atEnd.status, 'exited with code 255', name);
      assert.deepEqual(atEnd.rows, screenOf(expected), name);
      assert.deepEqual(atEnd.drawn, screenOf(expected), name);
      assert.deepEqual(run.errors, [], name);
      await run.close();
    }
  }
});

test('a break at the prompt ends the line with ^C and the run with 255', async () => {
  for (const key of kBreakKeys) {
    const run = await browser.open('piecewise.html');
    await run.waitForRow(1, 'x =');
    await run.type('12');
    await run.waitForRow(1, 'x = 12');
    await run.press(key);
    assert.equal(await run.waitForExit(), 255, key);
    assert.deepEqual(await run.screen(), { rows: screenOf(['input x', 'x = 12^C']), cursor: [2, 0] }, key);
    assert.equal(await run.text('#standard-output'), '', key);
    await run.close();
  }
});

test('a normal end is shown once the last line is drawn, and the page offers another run', async () => {
  const run = await browser.open('piecewise.html');
  await run.waitForRow(1, 'x =');
  await run.type('3');
  await run.press('Enter');
  await run.press('k');
  assert.equal(await run.waitForExit(), 0);
  const atEnd = await run.atEnd();
  const expected = screenOf(['input x', 'x = 3', 'f =  1.000']);
  assert.deepEqual(atEnd.rows, expected);
  assert.deepEqual(atEnd.drawn, expected);
  assert.equal(await run.page.$eval('#run-again', (button) => button.hidden), false);
  await run.close();
});
