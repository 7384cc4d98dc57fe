// The README's picture of a page: piecewise in headless Chromium after 2
// and Enter, from the page's top to the line under the screen, as a PNG.
// Usage (from a web build): CONSOLE_SITE=build/web/web/site CONSOLE_CHROMIUM=$(command -v chromium)
//   NODE_PATH=build/web/web_npm/node_modules node web/tools/screenshot.cjs docs/web_page.png
'use strict';

const { Browser } = require('../tests/browser_session.cjs');

async function main() {
  const [output] = process.argv.slice(2);
  if (!output) throw new Error('usage: screenshot.cjs OUTPUT.png');
  const browser = await Browser.start();
  try {
    const run = await browser.open('piecewise.html');
    await run.page.setViewport({ width: 780, height: 760, deviceScaleFactor: 1 });
    await run.waitForRow(1, 'x =');
    await run.type('2');
    await run.press('Enter');
    await run.waitForRow(2, 'f =  0.997');
    await run.page.waitForFunction(() => /one key/.test(document.getElementById('exit-status').textContent));
    // The picture without the blinking cursor's phase in it.
    await run.page.evaluate(() => document.activeElement.blur());
    const bottom = await run.page.$eval('#end', (end) => end.getBoundingClientRect().bottom);
    await run.page.screenshot({ path: output, clip: { x: 0, y: 0, width: 780, height: Math.ceil(bottom) + 12 } });
    await run.close();
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
