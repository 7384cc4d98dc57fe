// The line editor's keys in the page, pressed as a person presses them:
// the terminal in the page turns them into the bytes an xterm sends.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests } = require('./browser_session.cjs');

const browser = browserAroundTests();

// Keys: a string is typed character by character, a {key} is pressed, and
// at a {row, reads} the test waits until that row shows that text: an Esc is
// told from the start of a key's sequence by the silence after it, so the
// next key waits until the Esc has been taken on its own, as a person's would
// (and the Esc until the line it rubs out is shown, or the wait for its
// effect could see the line before it was drawn).
// `rows` are the screen rows from row 1 on as the line stands at Enter (and
// still stands once f is printed below it, when every key has been taken);
// `f` is the value printed for the line.
const kCases = [
  { name: 'Backspace rubs out one character', keys: ['3', { key: 'Backspace' }, '2'], rows: ['x = 2'], f: ' 0.997' },
  { name: 'Ctrl+S rubs out one character', keys: ['9', { key: 'Control+KeyS' }, '2'], rows: ['x = 2'], f: ' 0.997' },
  { name: 'Backspace on an empty line does nothing', keys: [{ key: 'Backspace' }, '1'], rows: ['x = 1'], f: ' 2.485' },
  {
    name: 'Esc alone rubs out the whole line',
    keys: ['123', { row: 1, reads: 'x = 123' }, { key: 'Escape' }, { row: 1, reads: 'x =' }, '2'],
    rows: ['x = 2'],
    f: ' 0.997',
  },
  { name: 'Ctrl+A rubs out the whole line', keys: ['123', { key: 'Control+KeyA' }, '0.5'], rows: ['x = 0.5'], f: '-1.107' },
  {
    name: 'Esc over a line that wrapped to the next row',
    keys: ['1'.repeat(80), { row: 2, reads: '1111' }, { key: 'Escape' }, { row: 2, reads: '' }, '2'],
    rows: ['x = 2'],
    f: ' 0.997',
  },
  {
    name: 'Backspace back over the wrap',
    keys: ['0'.repeat(77), { key: 'Backspace' }, { key: 'Backspace' }, '5'],
    rows: ['x = ' + '0'.repeat(75) + '5', ''],
    f: ' 0.993',
  },
  {
    name: 'cursor and function keys are ignored whole',
    keys: ['0', { key: 'ArrowLeft' }, { key: 'ArrowUp' }, { key: 'Home' }, { key: 'F2' }, { key: 'Delete' }, '.5'],
    rows: ['x = 0.5'],
    f: '-1.107',
  },
  { name: 'Ctrl+Z is ignored', keys: ['2', { key: 'Control+KeyZ' }], rows: ['x = 2'], f: ' 0.997' },
  {
    name: 'an empty line keeps the read waiting on the next row',
    keys: [{ key: 'Enter' }, '3'],
    rows: ['x =', '3'],
    f: ' 1.000',
  },
  {
    name: 'Ctrl+D re-types one character of the previous line',
    keys: ['   ', { key: 'Enter' }, { key: 'Control+KeyD' }, '3'],
    rows: ['x =', ' 3'],
    f: ' 1.000',
  },
  {
    name: 'Ctrl+F re-types the rest of the previous line',
    keys: ['   ', { key: 'Enter' }, { key: 'Control+KeyF' }, '3'],
    rows: ['x =', '   3'],
    f: ' 1.000',
  },
  {
    name: 'the 127th character of a line is ignored',
    keys: ['2' + ' '.repeat(125), '7'],
    rows: ['x = 2', ''],
    f: ' 0.997',
  },
];

test('each editing key acts on the line as it stands', async () => {
  for (const c of kCases) {
    const run = await browser.open('piecewise.html');
    await run.waitForRow(1, 'x =');
    for (const key of c.keys) {
      if (typeof key === 'string') await run.type(key);
      else if (key.key) await run.press(key.key);
      else await run.waitForRow(key.row, key.reads);
    }
    await run.press('Enter');
    const fRow = c.rows.length + 1;
    await run.waitForRow(fRow, 'f = ' + c.f);
    const { rows, cursor } = await run.screen();
    assert.deepEqual(rows.slice(0, fRow + 2), ['input x', ...c.rows, 'f = ' + c.f, ''], c.name);
    assert.deepEqual(cursor, [fRow + 1, 0], c.name);
    await run.press('k');
    assert.equal(await run.waitForExit(), 0, c.name);
    assert.deepEqual(run.errors, [], c.name);
    await run.close();
  }
});

// Characters outside ASCII, whose cells the editor learns from the page's
// terminal: its answers to the cursor reports must reach the program, or
// the rub-out takes the cells of the editor's own table, not those drawn.
const kWideAndNarrow = [
  ['grinning face', '\u{1F600}'],
  ['watch', '\u231A'],
  ['thumbs up, medium skin tone', '\u{1F44D}\u{1F3FD}'],
  ['family of three', '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}'],
  ['red heart as emoji', '\u2764\uFE0F'],
  ['shaking face (Unicode 15)', '\u{1FAE8}'],
  ['soft hyphen', '\u00AD'],
  ['ideograph', '\u4F60'],
  ['e and a combining acute', 'e\u0301'],
];

// Waits until the program has written more to the screen than `from` bytes.
function writtenPast(run, from) {
  return run.page.waitForFunction((from) => window.consoleTestTap.written.length > from, {
    timeout: 20000,
    polling: 10,
  }, from);
}

// "7", the character and "5" typed, then the rub-out keys, then "|"; gives
// the prompt's row. "5" shows only once the terminal has been asked for the
// character's cells and has answered (or the wait for it has run out).
async function promptRowAfterRubOut(run, character, rubOut) {
  await run.type('7');
  await run.waitForRow(1, 'x = 7');
  // Text outside ASCII reaches the page's terminal as a keyboard's input
  // method gives it: inserted whole.
  await run.page.keyboard.sendCharacter(character);
  await run.type('5');
  await run.waitForRow(1, /5$/);
  for (const key of [...rubOut, '|']) {
    const before = (await run.written()).length;
    if (key === '|') await run.type(key);
    else await run.press(key);
    // An Esc is taken on its own only after the silence that follows it.
    await writtenPast(run, before);
  }
  await run.waitForRow(1, /\|/);
  return (await run.screen()).rows[1];
}

for (const [name, character] of kWideAndNarrow) {
  for (const [rubOut, reads] of [
    [['Escape'], 'x = |'],
    [['Backspace', 'Backspace'], 'x = 7|'],
  ]) {
    test(`${name} typed and rubbed out by ${rubOut.join(', ')} as the page draws it`, async () => {
      const run = await browser.open('piecewise.html');
      await run.waitForRow(1, 'x =');
      assert.equal(await promptRowAfterRubOut(run, character, rubOut), reads);
      assert.deepEqual(run.errors, []);
      await run.close();
    });
  }
}
