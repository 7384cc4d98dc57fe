// piecewise in its page: the table's lines typed key by key and the f each
// prints, and the run-time errors in the standard-output pane.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

// The place of the read statement, as the build takes it from the source.
const readPlace = process.env.PIECEWISE_READ_PLACE;
assert.match(readPlace, /^[0-9A-F]{4}:[0-9A-F]{4}$/);

const browser = browserAroundTests();

// The typed line and the text after "f = ".
const kTable = [
  ['0', '-0.785'],
  ['1', ' 2.485'],
  ['2', ' 0.997'],
  ['3', ' 1.000'],
  ['0.5', '-1.107'],
  ['-1', '-0.464'],
  ['1.5', ' 0.983'],
  ['7 and further words', ' 0.963'],
  ['0.999999', '-1.571'],
  ['1.000001', ' 0.935'],
  ['-1000000', '-0.000'],
  ['1E30', ' 0.540'],
  ['1E-39', '-0.785'],
];

test('each line of the table, typed as keys, prints its f; the page runs the program again', async () => {
  const run = await browser.open('piecewise.html');
  for (const [typed, f] of kTable) {
    await run.waitForRow(1, 'x =');
    await run.type(typed);
    await run.press('Enter');
    await run.waitForRow(2, 'f = ' + f);
    assert.deepEqual(await run.screen(), { rows: screenOf(['input x', 'x = ' + typed, 'f = ' + f]), cursor: [3, 0] }, typed);
    await run.press('k');
    assert.equal(await run.waitForExit(), 0, typed);
    assert.equal(await run.text('#standard-output'), '', typed);
    await run.runAgain();
  }
  assert.deepEqual(run.errors, []);
  await run.close();
});

test('a run-time error: its line in the standard-output pane, no f line, the code as the exit code', async () => {
  const kWords = { 106: 'the input is not a number', 205: 'a number too large to store' };
  for (const [typed, code] of [
    ['abc', 106],
    ['12abc', 106],
    ['1E39', 205],
  ]) {
    const run = await browser.open('piecewise.html');
    await run.waitForRow(1, 'x =');
    await run.type(typed);
    await run.press('Enter');
    assert.equal(await run.waitForExit(), code, typed);
    assert.equal(await run.text('#exit-status'), `Ended with run-time error ${code}: ${kWords[code]} (exit code ${code}).`);
    assert.equal(await run.text('#standard-output'), `Runtime error ${code} at ${readPlace}.\n`, typed);
    assert.deepEqual(await run.screen(), { rows: screenOf(['input x', 'x = ' + typed]), cursor: [2, 0] }, typed);
    // Another run starts with an empty pane and a cleared screen.
    await run.runAgain();
    await run.waitForRow(1, 'x =');
    assert.equal(await run.text('#standard-output'), '', typed);
    assert.equal(await run.text('#exit-status'), 'Waiting for a number: type it, then press Enter.', typed);
    await run.close();
  }
});
