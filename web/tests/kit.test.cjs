// The web kit as a teacher gets it: newton, built out of this tree against
// the installed kit, in the page console_add_exercise made for it, served
// from its build folder alone.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// Every request went to the folder, which answered each with its file.
function assertServedByTheFolder(run) {
  for (const url of run.requests) assert.equal(new URL(url).origin, browser.origin, url);
  assert.deepEqual(run.failedRequests, []);
  for (const { url, status } of run.responses) assert.equal(status, 200, url);
}

test('newton finds the root of 2, waits for a key and exits 0; its page stands alone', async () => {
  const run = await browser.open('newton.html');
  await run.waitForRow(1, 'a =');
  await run.type('2');
  await run.press('Enter');
  await run.waitForRow(4, 'x*x =  2.000');
  assert.deepEqual(await run.screen(), {
    rows: screenOf(["square root by Newton's method", 'a = 2', 'x =  1.414', 'steps = 6', 'x*x =  2.000']),
    cursor: [5, 0],
  });
  assert.equal(await run.text('#exit-status'), 'running');
  await run.press('q');
  assert.equal(await run.waitForExit(), 0);
  assert.equal(await run.text('#standard-output'), '');
  // No index beside it, so no link to one.
  assert.deepEqual(await run.page.$$eval('a', (links) => links.map((a) => a.getAttribute('href'))), []);
  assert.equal(await run.page.title(), 'newton');
  assert.match(await run.text('#description'), /^Usage: newton \[OPTION\]\n/);
  assertServedByTheFolder(run);
  assert.ok(fs.existsSync(path.join(process.env.CONSOLE_SITE, 'xterm-LICENSE.txt')));
  assert.deepEqual(run.errors, []);
  await run.close();
});

test('a line that is no number ends newton with run-time error 106 in the standard-output pane', async () => {
  const run = await browser.open('newton.html');
  await run.waitForRow(1, 'a =');
  await run.type('abc');
  await run.press('Enter');
  assert.equal(await run.waitForExit(), 106);
  assert.match(await run.text('#standard-output'), /^Runtime error 106 at 0000:[0-9A-F]{4}\.\n$/);
  assert.deepEqual((await run.screen()).rows, screenOf(["square root by Newton's method", 'a = abc']));
  await run.close();
});
