// loopsum in its page: the bytes and the screen the POSIX build shows.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const kTwelveLines = [
  'a = 12',
  'b = 21',
  'n = 20',
  'h =  0.474',
  'while ... do ...',
  's =  0.075',
  'repeat ... until ...',
  's =  0.075',
  'for ... to ... do ...',
  's =  0.075',
  'for ... downto ... do ...',
  's =  0.075',
];

// What the POSIX build writes to its terminal, a key typed ahead.
function posixRun() {
  const program = process.env.CONSOLE_POSIX_LOOPSUM;
  assert.ok(program, 'CONSOLE_POSIX_LOOPSUM names no POSIX build of loopsum');
  const script = path.join(__dirname, 'posix_run.py');
  return JSON.parse(execFileSync('python3', [script, program, 'x'], { encoding: 'utf8' }));
}

const browser = browserAroundTests();

test('writes to its terminal byte for byte what the POSIX build writes, and ends with 0 after a key', async () => {
  const posix = posixRun();
  assert.equal(posix.code, 0);
  const run = await browser.open('loopsum.html');
  await run.waitForRow(11, kTwelveLines[11]);
  assert.deepEqual(await run.screen(), { rows: screenOf(kTwelveLines), cursor: [12, 0] });
  await run.press('x');
  assert.equal(await run.waitForExit(), 0);
  assert.equal(await run.written(), posix.written);
  assert.deepEqual((await run.screen()).rows, screenOf(kTwelveLines), 'the screen is left as it is');
  assert.equal(await run.text('#standard-output'), '');
  assert.deepEqual(run.errors, []);
  await run.close();
});

test('a key that sends a sequence ends the wait whole', async () => {
  for (const key of ['ArrowUp', 'F5', 'Control+ArrowLeft', 'Escape', 'Home', 'Backspace']) {
    const run = await browser.open('loopsum.html');
    await run.waitForRow(11, kTwelveLines[11]);
    await run.press(key);
    assert.equal(await run.waitForExit(), 0, key);
    assert.deepEqual((await run.screen()).rows, screenOf(kTwelveLines), key);
    await run.close();
  }
});

test('the page has the keyboard on load', async () => {
  const run = await browser.open('loopsum.html');
  await run.waitForRow(11, kTwelveLines[11]);
  const focused = await run.page.evaluate(() => document.activeElement.closest('#terminal') !== null);
  assert.ok(focused, 'the terminal has the keyboard focus');
  await run.close();
});
