// The page while its files come, as a user on a bad network or with a
// saved copy meets it: a download that fails says why and Run again fetches
// it anew, a page opened from a file says how to serve it, and on a slow
// network the terminal is there at once, keeps what is typed, and nothing on
// the page moves. Requests are held or failed through the DevTools
// protocol's Fetch domain.
'use strict';

const assert = require('node:assert/strict');
const path = require('path');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// How long the page may take to ask for a file; a bound, not a speed target.
const kWaitLimitMs = 20000;

// The page's requests for the files named, each handed to the test as it is
// made (a promise per request, in order), to be failed, held or let through.
async function interceptFiles(page, names) {
  const cdp = await page.createCDPSession();
  const queues = new Map(names.map((name) => [name, { waiting: [], paused: [] }]));
  cdp.on('Fetch.requestPaused', (event) => {
    const name = new URL(event.request.url).pathname.split('/').pop();
    const queue = queues.get(name);
    const request = {
      url: event.request.url,
      fail: (status, text) =>
        cdp.send('Fetch.fulfillRequest', {
          requestId: event.requestId,
          responseCode: status,
          responsePhrase: text,
          responseHeaders: [{ name: 'Content-Type', value: 'text/plain' }],
          body: Buffer.from(`${status} ${text}\n`).toString('base64'),
        }),
      pass: () => cdp.send('Fetch.continueRequest', { requestId: event.requestId }),
    };
    if (queue.waiting.length > 0) queue.waiting.shift()(request);
    else queue.paused.push(request);
  });
  // Each file from the server, never from the cache of an earlier page.
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Fetch.enable', { patterns: names.map((name) => ({ urlPattern: `*/${name}` })) });
  return {
    // The next request for `name`, paused until the test answers it.
    next(name) {
      const queue = queues.get(name);
      if (queue.paused.length > 0) return Promise.resolve(queue.paused.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`the page never asked for ${name}`)), kWaitLimitMs);
        queue.waiting.push((request) => {
          clearTimeout(timer);
          resolve(request);
        });
      });
    },
  };
}

// Opens the page with requests for `names` paused as they are made.
async function openIntercepted(pageName, names) {
  let intercepted;
  const session = await browser.open(pageName, {
    beforeLoad: async (page) => {
      intercepted = await interceptFiles(page, names);
    },
  });
  return { session, intercepted };
}

// What the page says in the terminal's box and under it while no program runs.
async function notStartedTexts(session) {
  return session.page.evaluate(() => ({
    screen: document.getElementById('loading-line').hidden ? null : document.getElementById('loading-line').textContent,
    status: document.getElementById('exit-status').textContent,
    runAgain: !document.getElementById('run-again').hidden,
    error: document.getElementById('end').classList.contains('error'),
  }));
}

async function waitForStatus(session, pattern) {
  try {
    await session.page.waitForFunction(
      (source) => new RegExp(source).test(document.getElementById('exit-status').textContent),
      { timeout: 20000, polling: 10 },
      pattern.source,
    );
  } catch (error) {
    throw new Error(`the status line never matched ${pattern}: ${await session.text('#exit-status')}`);
  }
}

// The browser's own line for a failed download, the only error it may log.
const kFailedDownloadLog = /^Failed to load resource: the server responded with a status of 503/;

// piecewise run on with 2: f(2) and a normal end.
async function runPiecewiseWith2(session) {
  await session.waitForRow(1, 'x =');
  await session.type('2');
  await session.press('Enter');
  await session.waitForRow(2, 'f =  0.997');
  await session.press('Enter');
  assert.equal(await session.waitForExit(), 0);
  assert.deepEqual((await session.screen()).rows, screenOf(['input x', 'x = 2', 'f =  0.997']));
}

// A failed download of the module, of its loader script or of the
// terminal's: the page says which file did not come and why, and Run again
// asks for it anew (for the terminal's, by loading the page again).
const kFailedDownloads = [
  { file: 'piecewise.wasm', why: 'piecewise.wasm did not download: the server answered 503 Service Unavailable' },
  { file: 'piecewise.js', why: 'piecewise.js did not download' },
  { file: 'xterm.js', why: 'xterm.js did not download' },
];

for (const { file, why } of kFailedDownloads) {
  test(`a 503 for ${file} is shown in words, and Run again downloads it and runs the program`, async () => {
    const { session, intercepted } = await openIntercepted('piecewise.html', [file]);
    await (await intercepted.next(file)).fail(503, 'Service Unavailable');
    const expected = `Could not start: ${why}. Run again tries once more.`;
    await waitForStatus(session, /^Could not start/);
    assert.deepEqual(await notStartedTexts(session), {
      screen: expected.replace('. Run again', '.\nRun again'),
      status: expected,
      runAgain: true,
      error: true,
    });
    await session.runAgain();
    await (await intercepted.next(file)).pass();
    await runPiecewiseWith2(session);
    assert.equal(session.requests.filter((url) => url.endsWith('/' + file)).length, 2);
    assert.deepEqual(
      session.errors.filter((error) => !kFailedDownloadLog.test(error)),
      [],
    );
    await session.close();
  });
}

test('opened from a file, the page says to serve it over http and gives the command', async () => {
  const file = `file://${path.join(process.env.CONSOLE_SITE, 'piecewise.html')}`;
  const session = await browser.open('piecewise.html', { url: file });
  const hint =
    "In the project's folder run ./run web (or in this page's folder python3 -m http.server) " +
    'and open http://127.0.0.1:8000/piecewise.html';
  assert.deepEqual(await notStartedTexts(session), {
    screen: `This page runs its program only when it is served over http.\n${hint}`,
    status: `This page runs its program only when it is served over http. ${hint}`,
    runAgain: false,
    error: true,
  });
  // Nothing of the program was asked for.
  assert.deepEqual(
    session.requests.filter((url) => /piecewise\.(js|wasm)$/.test(url)),
    [],
  );
  assert.deepEqual(session.errors, []);
  await session.close();
});

// Where the page's parts are, to the pixel, and what the screen's box shows.
function layoutOf(page) {
  return page.evaluate(() => {
    const boxes = {};
    for (const selector of ['h1', '#terminal', '#screen-keys', '#end', '#standard-output', '#description']) {
      const element = document.querySelector(selector);
      if (element === null) continue;
      const { x, y, width, height } = element.getBoundingClientRect();
      boxes[selector] = { x, y, width, height };
    }
    return boxes;
  });
}

function assertNoJump(from, to, when) {
  for (const [selector, box] of Object.entries(from)) {
    for (const side of ['x', 'y', 'width', 'height']) {
      const moved = Math.abs(to[selector][side] - box[side]);
      assert.ok(moved <= 4, `${when}: ${selector} ${side} moved ${moved.toFixed(1)} px (${box[side]} → ${to[selector][side]})`);
    }
  }
}

test('on a slow network the terminal is there from the first paint, keys typed meanwhile arrive in order, nothing jumps', async () => {
  const { session, intercepted } = await openIntercepted('piecewise.html', ['xterm.js', 'piecewise.wasm']);
  const { page } = session;
  // The terminal's script is held: the page as first painted.
  const xterm = await intercepted.next('xterm.js');
  await page.waitForSelector('#loading-line');
  await page.evaluate(() => new Promise((shown) => requestAnimationFrame(() => requestAnimationFrame(shown))));
  const firstPaint = await layoutOf(page);
  const loading = await page.evaluate(() => {
    const line = document.getElementById('loading-line').getBoundingClientRect();
    const box = document.getElementById('terminal').getBoundingClientRect();
    return {
      text: document.getElementById('loading-line').textContent,
      inTheBox: line.top >= box.top && line.left >= box.left && line.bottom <= box.bottom && line.right <= box.right,
    };
  });
  assert.deepEqual(loading, { text: 'Loading piecewise…', inTheBox: true });
  assert.equal(await session.text('#exit-status'), 'Loading piecewise…');
  // Typed before there is a terminal.
  await session.type('1');
  await xterm.pass();
  // The terminal is there and has the keyboard; the program is still held.
  const wasm = await intercepted.next('piecewise.wasm');
  await page.waitForFunction(() => document.activeElement?.classList.contains('xterm-helper-textarea'), {
    timeout: 20000,
  });
  assertNoJump(firstPaint, await layoutOf(page), 'the terminal drawn in');
  await session.type('2');
  await session.press('Enter');
  assert.equal(await session.text('#exit-status'), 'Loading piecewise…');
  await wasm.pass();
  await session.waitForRow(2, 'f =  0.865');
  assert.deepEqual(await session.screen(), { rows: screenOf(['input x', 'x = 12', 'f =  0.865']), cursor: [3, 0] });
  assert.equal(await page.$eval('#loading-line', (line) => line.hidden), true);
  assertNoJump(firstPaint, await layoutOf(page), 'the program running');
  await session.press('Enter');
  assert.equal(await session.waitForExit(), 0);
  assert.deepEqual(session.errors, []);
  await session.close();
});
