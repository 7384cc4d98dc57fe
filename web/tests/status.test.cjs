// The page around the run, as its user reads it: the line under the screen
// says what the program waits for and, at the end, how it ended, an error
// set apart from a normal end; the cursor stops blinking; a page brought
// back by the browser's Back shows its run as it was left, and a new visit
// runs the program anew; each page's text is written for the web.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

async function waitForStatus(session, text) {
  try {
    await session.page.waitForFunction((text) => document.getElementById('exit-status').textContent === text, {
      timeout: 20000,
      polling: 10,
    }, text);
  } catch (error) {
    throw new Error(`the status line never read "${text}": "${await session.text('#exit-status')}"`);
  }
}

const kWaitingForANumber = 'Waiting for a number: type it, then press Enter.';
const kWaitingForAKey = 'Waiting for one key: press any key.';

test('the status line says what the program waits for: a number and Enter, then one key', async () => {
  const piecewise = await browser.open('piecewise.html');
  await piecewise.waitForRow(1, 'x =');
  await waitForStatus(piecewise, kWaitingForANumber);
  // Still a number while the line is typed, until its Enter.
  await piecewise.type('2');
  await piecewise.waitForRow(1, 'x = 2');
  assert.equal(await piecewise.text('#exit-status'), kWaitingForANumber);
  await piecewise.press('Enter');
  await piecewise.waitForRow(2, 'f =  0.997');
  await waitForStatus(piecewise, kWaitingForAKey);
  await piecewise.close();
  for (const program of ['loopsum', 'matrows']) {
    const run = await browser.open(program + '.html');
    await waitForStatus(run, kWaitingForAKey);
    await run.close();
  }
});

// Each way piecewise ends, the words the status line has for it, and
// whether it is shown as an error.
const kEndings = [
  { name: 'a number and a key', typed: '2', pressed: ['Enter', 'k'], text: 'Ended normally (exit code 0).', error: false },
  {
    name: 'no number',
    typed: 'abc',
    pressed: ['Enter'],
    text: 'Ended with run-time error 106: the input is not a number (exit code 106).',
    error: true,
  },
  {
    name: 'a number too large',
    typed: '1E39',
    pressed: ['Enter'],
    text: 'Ended with run-time error 205: a number too large to store (exit code 205).',
    error: true,
  },
  { name: 'Ctrl+C', typed: '', pressed: ['Control+KeyC'], text: 'Stopped by Ctrl+C (exit code 255).', error: true },
];

// How the end line looks: its colours and its edge.
function lookOfEnd(page) {
  return page.$eval('#end', (end) => {
    const style = getComputedStyle(end);
    return { color: style.color, background: style.backgroundColor, edge: style.borderLeftColor };
  });
}

// Whether something in the terminal's rows blinks (the cursor does, as
// xterm.js draws it, by a CSS animation), once the terminal has drawn what
// it was last told: it draws in its own time.
async function blinking(page, expected) {
  try {
    await page.waitForFunction(
      (expected) =>
        [...document.querySelectorAll('#terminal .xterm-rows *')].some(
          (cell) => getComputedStyle(cell).animationName !== 'none',
        ) === expected,
      { timeout: 20000, polling: 'raf' },
      expected,
    );
    return expected;
  } catch (error) {
    return !expected;
  }
}

test('the end says in words how the run ended; any exit code but 0 is shown as an error; the cursor stops blinking', async () => {
  const run = await browser.open('piecewise.html');
  const looks = {};
  for (const { name, typed, pressed, text, error } of kEndings) {
    await run.waitForRow(1, 'x =');
    assert.equal(await blinking(run.page, true), true, `${name}: the cursor blinks while the program reads`);
    await run.type(typed);
    for (const key of pressed) await run.press(key);
    await waitForStatus(run, text);
    assert.equal(await run.page.$eval('#run-again', (button) => button.hidden), false, name);
    assert.equal(await blinking(run.page, false), false, `${name}: the cursor still blinks after the end`);
    looks[name] = { error, look: await lookOfEnd(run.page) };
    await run.runAgain();
  }
  const normal = looks['a number and a key'].look;
  for (const [name, { error, look }] of Object.entries(looks)) {
    if (!error) continue;
    // All errors look alike, and none like the normal end.
    assert.deepEqual(look, looks['no number'].look, name);
    for (const part of ['color', 'background', 'edge']) assert.notEqual(look[part], normal[part], `${name}: ${part}`);
  }
  assert.deepEqual(run.errors, []);
  await run.close();
});

// The focus as the user would see it: the element that has it.
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    return element === document.body ? 'body' : `${element.tagName.toLowerCase()}#${element.id}.${element.className}`;
  });
}

test('Back to a finished run shows it as it was and focuses nothing; a new visit starts a new run', async () => {
  const run = await browser.open('piecewise.html');
  // Whether each showing of the page came from the back/forward cache.
  await run.page.evaluateOnNewDocument(() => {
    window.consoleTestShowings = [];
    window.addEventListener('pageshow', (event) => window.consoleTestShowings.push(event.persisted));
  });
  await run.page.reload();
  await run.waitForRow(1, 'x =');
  await run.type('2');
  await run.press('Enter');
  await run.press('k');
  assert.equal(await run.waitForExit(), 0);
  const finished = { screen: await run.screen(), status: await run.text('#exit-status') };
  assert.deepEqual(finished.screen.rows, screenOf(['input x', 'x = 2', 'f =  0.997']));

  // To the index by the page's link, and Back.
  await Promise.all([run.page.waitForNavigation(), run.page.click('nav a')]);
  assert.match(run.page.url(), /\/index\.html$/);
  await run.page.goBack();
  assert.deepEqual(await run.page.evaluate(() => window.consoleTestShowings), [false, true]);
  assert.deepEqual({ screen: await run.screen(), status: await run.text('#exit-status') }, finished);
  assert.equal(await focused(run.page), 'body');

  // A new visit, by the index's link: the program from its start.
  await Promise.all([run.page.waitForNavigation(), run.page.click('nav a')]);
  await Promise.all([run.page.waitForNavigation(), run.page.click('a[href="piecewise.html"]')]);
  await run.waitForRow(1, 'x =');
  await waitForStatus(run, kWaitingForANumber);
  assert.deepEqual(await run.screen(), { rows: screenOf(['input x', 'x =']), cursor: [1, 4] });
  assert.deepEqual(await run.page.evaluate(() => window.consoleTestShowings), [false]);
  await run.close();
});

test("each page's text says what its program does, how to type and how it ends, with no --help in it", async () => {
  const index = await browser.open('index.html');
  const entries = await index.page.$$eval('#programs li', (items) => items.map((item) => item.textContent));
  await index.close();
  const kSummaries = {
    loopsum: /^Adds up 1\/x² over twenty points/,
    matrows: /^Fills a matrix of 4 rows and 2 columns/,
    piecewise: /^Asks for a number x and shows f\(x\)/,
  };
  for (const [program, summary] of Object.entries(kSummaries)) {
    const page = await browser.open(program + '.html');
    const text = await page.text('#description');
    assert.match(text.trim(), summary, program);
    assert.match(text, /How to type/, program);
    assert.match(text, /How it ends/, program);
    assert.doesNotMatch(text, /Usage:|--help|--version|man /, program);
    const description = await page.page.$eval('meta[name="description"]', (meta) => meta.content);
    assert.match(description, summary, program);
    assert.ok(entries.some((entry) => entry.startsWith(`${program}: `) && summary.test(entry.slice(program.length + 2))), program);
    await page.close();
  }
});
