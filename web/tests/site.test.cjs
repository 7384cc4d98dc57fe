// The site as a whole: every page loads from the site alone, and the index
// leads to the three programs.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests } = require('./browser_session.cjs');

const browser = browserAroundTests();

const kPrograms = ['loopsum', 'matrows', 'piecewise'];

// Every request a page made went to the site, and each was answered with
// the file (or, for one the browser holds already, that it is unchanged).
function assertOnlyTheSite(session, name) {
  assert.ok(session.requests.length > 0, name);
  for (const url of session.requests) assert.equal(new URL(url).origin, browser.origin, `${name}: ${url}`);
  assert.deepEqual(session.failedRequests, [], name);
  for (const { url, status } of session.responses) assert.ok(status === 200 || status === 304, `${name}: ${url} ${status}`);
}

test('a whole run of each program, and a run again, asks nothing of any other site', async () => {
  for (const program of kPrograms) {
    const run = await browser.open(program + '.html');
    if (program === 'piecewise') {
      await run.waitForRow(1, 'x =');
      await run.type('2');
      await run.press('Enter');
    }
    await run.press('Enter');
    assert.equal(await run.waitForExit(), 0, program);
    await run.runAgain();
    await run.press('Control+KeyC');
    assert.equal(await run.waitForExit(), 255, program);
    // The module was fetched once and compiled once for both runs.
    assert.equal(run.requests.filter((url) => url.endsWith(`/${program}.wasm`)).length, 1, program);
    assertOnlyTheSite(run, program);
    assert.deepEqual(run.errors, [], program);
    await run.close();
  }
});

test('the index leads to each page and each page back to it', async () => {
  const index = await browser.open('index.html');
  const links = await index.page.$$eval('#programs a', (anchors) => anchors.map((a) => a.getAttribute('href')));
  assert.deepEqual(links, kPrograms.map((program) => program + '.html'));
  assertOnlyTheSite(index, 'index.html');
  await index.close();
  for (const program of kPrograms) {
    const page = await browser.open(program + '.html');
    assert.equal(await page.page.title(), program);
    const back = await page.page.$$eval('nav a', (links) => links.map((a) => a.getAttribute('href')));
    assert.deepEqual(back, ['index.html'], program);
    await page.close();
  }
});
