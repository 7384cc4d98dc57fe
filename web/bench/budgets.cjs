// The site's budgets, printed as rows (figures, never a test): each page's
// weight gzipped, every file it loads counted (xterm.js too), and the time
// from navigation to the first full screen in headless Chromium, each load
// in a fresh browser context, so nothing comes from a cache.
// Usage: node budgets.cjs [loads per program, default 20]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../tests/browser_session.cjs');

const kPrograms = ['loopsum', 'matrows', 'piecewise'];
const loads = Number(process.argv[2] || 20);
const site = process.env.CONSOLE_SITE;

const kilobytes = (bytes) => (bytes / 1024).toFixed(1).padStart(6) + ' KB';

function gzippedSize(url) {
  const file = path.join(site, decodeURIComponent(new URL(url).pathname));
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

// One load: the files it asked for and the time of its first full screen
// (the page marks it once the program waits for its first key and the
// terminal has drawn what it was given).
async function load(browser, program) {
  const context = await browser.chromium.createBrowserContext();
  const page = await context.newPage();
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  await page.goto(`${browser.origin}/${program}.html`);
  const handle = await page.waitForFunction(
    () => performance.getEntriesByName('console-first-screen')[0]?.startTime,
    { polling: 'raf', timeout: 20000 },
  );
  const firstScreenMs = await handle.jsonValue();
  await context.close();
  return { requested, firstScreenMs };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main() {
  const browser = await Browser.start();
  try {
    console.log(`web page: gzipped weight of all it loads (xterm.js, wasm, glue among it), first full screen (${loads} loads)`);
    for (const program of kPrograms) {
      const times = [];
      let requested = [];
      for (let i = 0; i < loads; ++i) {
        const result = await load(browser, program);
        times.push(result.firstScreenMs);
        requested = result.requested;
      }
      const sizeOf = (name) => gzippedSize(requested.find((url) => url.endsWith('/' + name)));
      const total = [...new Set(requested)].reduce((sum, url) => sum + gzippedSize(url), 0);
      console.log(
        `${(program + '.html').padEnd(15)} ${kilobytes(total)}  (xterm.js ${kilobytes(sizeOf('xterm.js'))}, ` +
          `wasm ${kilobytes(sizeOf(program + '.wasm'))}, glue ${kilobytes(sizeOf(program + '.js'))})  ` +
          `first screen median ${median(times).toFixed(0)} ms, ${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)} ms`,
      );
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
