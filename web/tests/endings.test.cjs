// How a run ends in the page: Ctrl+C and Ctrl+Break (Ctrl+Pause in a
// browser) show ^C and end with 255, wherever the program waits; a return
// from main and an exit end with the program's code, an exception and an
// abort stop the run, each showing the text written before it; the end is
// shown only once the screen shows the run's last line. The site's pages
// are under site/, the ending exercises' under ending_pages/.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// Each program at its final key wait; matrows at a frozen time, so its
// screen is known.
const kFinalWaits = [
  { page: 'site/loopsum.html', lastRow: 11, last: 's =  0.075' },
  { page: 'site/matrows.html', lastRow: 13, last: 'index min: 3', frozenAt: Date.UTC(2026, 0, 1) },
  { page: 'site/piecewise.html', lastRow: 2, last: 'f =  0.997', typed: '2' },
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
      assert.equal(atEnd.status, 'Stopped by Ctrl+C (exit code 255).', name);
      assert.deepEqual(atEnd.rows, screenOf(expected), name);
      assert.deepEqual(atEnd.drawn, screenOf(expected), name);
      assert.deepEqual(run.errors, [], name);
      await run.close();
    }
  }
});

test('a break at the prompt ends the line with ^C and the run with 255', async () => {
  for (const key of kBreakKeys) {
    const run = await browser.open('site/piecewise.html');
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
  const run = await browser.open('site/piecewise.html');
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

// The end line of a run that has ended, whichever way: it offers another.
async function waitForEnd(run) {
  try {
    await run.page.waitForFunction(() => !document.getElementById('run-again').hidden, {
      timeout: 20000,
      polling: 10,
    });
  } catch (error) {
    throw new Error(`the run did not end; the screen:\n${await run.describe()}`);
  }
  return run.text('#exit-status');
}

// The ways an exercise ends without EndProgram, each after the line
// "before the end: WAY" that no CheckIo has shown (web/tests/exercises/
// ending_on_page.cpp); the abort's message is the runtime's, on standard
// error.
const kEndings = [
  { way: 'return-3', status: 'Ended with an error (exit code 3).' },
  { way: 'exit-4', status: 'Ended with an error (exit code 4).' },
  { way: 'exception', status: 'Stopped: uncaught exception.' },
  { way: 'abort', status: 'Stopped: aborted.', errors: ['Aborted()'] },
];

test('a return from main, an exit, an exception and an abort show the line before them, then their end', async () => {
  for (const { way, status, errors = [] } of kEndings) {
    // Right away, and from code resumed after a key wait.
    for (const afterAKey of [false, true]) {
      const exercise = `ending_${way.replace('-', '_')}${afterAKey ? '_after_a_key' : ''}`;
      const run = await browser.open(`ending_pages/${exercise}.html`);
      // A second run of the page ends the same way.
      for (const time of ['first', 'again']) {
        const name = `${exercise}, ${time}`;
        const lines = [];
        if (afterAKey) {
          await run.waitForRow(0, 'a key:');
          await run.press('k');
          lines.push('a key:');
        }
        lines.push(`before the end: ${way}`);
        assert.equal(await waitForEnd(run), status, name);
        assert.deepEqual(await run.screen(), { rows: screenOf(lines), cursor: [lines.length, 0] }, name);
        if (time === 'first' && /exit code/.test(status)) {
          const atEnd = await run.atEnd();
          assert.deepEqual(atEnd.rows, screenOf(lines), name);
          assert.deepEqual(atEnd.drawn, screenOf(lines), name);
        }
        assert.equal(await run.text('#standard-output'), '', name);
        assert.equal(await run.page.$eval('#run-again', (button) => button.hidden), false, name);
        if (time === 'first') await run.runAgain();
      }
      assert.deepEqual(run.errors, [...errors, ...errors], exercise);
      await run.close();
    }
  }
});
