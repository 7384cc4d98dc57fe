// The web kit as a teacher gets it: the exercises (newton, the teacher's
// square), each built out of this tree against the installed kit, in the page
// console_add_exercise made for it, served from its own build folder alone.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// The site holds one build folder per exercise, named after it.
function pageOf(exercise) {
  return `${exercise}/${exercise}.html`;
}

// Every request went to the exercise's own folder, which answered each with
// its file.
function assertServedByItsFolder(run, exercise) {
  for (const url of run.requests) {
    const { origin, pathname } = new URL(url);
    assert.equal(origin, browser.origin, url);
    assert.ok(pathname.startsWith(`/${exercise}/`), url);
  }
  assert.deepEqual(run.failedRequests, []);
  for (const { url, status } of run.responses) assert.equal(status, 200, url);
}

test('newton finds the root of 2, waits for a key and exits 0; its page stands alone', async () => {
  const run = await browser.open(pageOf('newton'));
  await run.waitForRow(1, 'a =');
  await run.type('2');
  await run.press('Enter');
  await run.waitForRow(4, 'x*x =  2.000');
  assert.deepEqual(await run.screen(), {
    rows: screenOf(["square root by Newton's method", 'a = 2', 'x =  1.414', 'steps = 6', 'x*x =  2.000']),
    cursor: [5, 0],
  });
  assert.equal(await run.text('#exit-status'), 'Waiting for one key: press any key.');
  await run.press('q');
  assert.equal(await run.waitForExit(), 0);
  assert.equal(await run.text('#standard-output'), '');
  // No index beside it, so no link to one.
  assert.deepEqual(await run.page.$$eval('a', (links) => links.map((a) => a.getAttribute('href'))), []);
  assert.equal(await run.page.title(), 'newton');
  // Its text is what its --help says it does, without the usage line or the manual's name.
  assert.match(await run.text('#description'), /^\s*Clears the terminal, asks for a real a and finds its square root/);
  assert.doesNotMatch(await run.text('#description'), /Usage:|--help|man newton/);
  assertServedByItsFolder(run, 'newton');
  assert.ok(fs.existsSync(path.join(process.env.CONSOLE_SITE, 'newton', 'xterm-LICENSE.txt')));
  assert.deepEqual(run.errors, []);
  await run.close();
});

// square returns from main after its key, with no EndProgram: the page
// still sees the run end, and with 0.
test("the teacher's square of 3 shows 10.000, and returning from main after a key exits 0", async () => {
  const run = await browser.open(pageOf('square'));
  await run.waitForRow(0, 'x =');
  await run.type('3');
  await run.press('Enter');
  await run.waitForRow(1, 'x*x + 1 = 10.000');
  assert.deepEqual(await run.screen(), { rows: screenOf(['x = 3', 'x*x + 1 = 10.000']), cursor: [2, 0] });
  assert.equal(await run.text('#exit-status'), 'Waiting for one key: press any key.');
  await run.press('k');
  assert.equal(await run.waitForExit(), 0);
  assert.deepEqual((await run.screen()).rows, screenOf(['x = 3', 'x*x + 1 = 10.000']));
  assert.equal(await run.text('#standard-output'), '');
  assert.equal(await run.page.title(), 'square');
  assert.match(await run.text('#description'), /^\s*Asks for a real x, prints x\*x \+ 1 and waits for one key\./);
  assertServedByItsFolder(run, 'square');
  assert.deepEqual(run.errors, []);
  await run.close();
});

// Each exercise's prompt, the row it is on, and the screen once "abc" is read.
const malformedNumberCases = [
  { exercise: 'newton', promptRow: 1, prompt: 'a =', screen: ["square root by Newton's method", 'a = abc'] },
  { exercise: 'square', promptRow: 0, prompt: 'x =', screen: ['x = abc'] },
];

for (const { exercise, promptRow, prompt, screen } of malformedNumberCases) {
  test(`a line that is no number ends ${exercise} with run-time error 106 in the standard-output pane`, async () => {
    const run = await browser.open(pageOf(exercise));
    await run.waitForRow(promptRow, prompt);
    await run.type('abc');
    await run.press('Enter');
    assert.equal(await run.waitForExit(), 106);
    assert.match(await run.text('#standard-output'), /^Runtime error 106 at 0000:[0-9A-F]{4}\.\n$/);
    assert.deepEqual((await run.screen()).rows, screenOf(screen));
    await run.close();
  });
}
