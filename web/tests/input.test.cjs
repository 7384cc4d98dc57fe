// Every way a person gives the page's program its input, each as the
// browser delivers it (the DevTools protocol's key, text, input-method,
// touch and mouse events, and the clipboard): each typed character reaches
// the program once, a paste with no text and an input method's empty commit
// are no key, copy and paste work as in a desktop terminal, a phone gets
// the keys its keyboard lacks and all 80 columns, the keyboard can leave
// the terminal, and a screen reader finds the program's lines.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// A phone 360 CSS pixels wide, with a touch screen and no mouse.
const kPhone = 'Moto G4';

// f as piecewise prints it for the x typed.
const kF = { 1: ' 2.485', 2: ' 0.997', 12: ' 0.865' };

// The page of piecewise at its prompt, the clipboard open to the test.
async function atPrompt(options = {}) {
  const run = await browser.open('piecewise.html', options);
  await run.page.browserContext().overridePermissions(browser.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await run.waitForRow(1, 'x =');
  return run;
}

// Enter, then the f line of x and the rows above it; then a key ends the
// run with 0, nothing on standard output and no error in the page.
async function assertReadAs(run, x, name) {
  await run.press('Enter');
  await run.waitForRow(2, 'f = ' + kF[x]);
  assert.deepEqual((await run.screen()).rows, screenOf(['input x', 'x = ' + x, 'f = ' + kF[x]]), name);
  await run.press('k');
  assert.equal(await run.waitForExit(), 0, name);
  assert.equal(await run.text('#standard-output'), '', name);
  assert.deepEqual(run.errors, [], name);
}

// The clipboard holding text, or an image and no text.
function fillClipboard(run, text) {
  return run.page.evaluate(async (text) => {
    if (text !== null) return navigator.clipboard.writeText(text);
    const canvas = new OffscreenCanvas(2, 2);
    canvas.getContext('2d').fillRect(0, 0, 2, 2);
    const image = await canvas.convertToBlob({ type: 'image/png' });
    return navigator.clipboard.write([new ClipboardItem({ 'image/png': image })]);
  }, text);
}

function readClipboard(run) {
  return run.page.evaluate(() => navigator.clipboard.readText());
}

// Waits until the program has written more to the screen than `from` bytes.
function writtenPast(run, from) {
  return run.page.waitForFunction((from) => window.consoleTestTap.written.length > from, { timeout: 20000, polling: 10 }, from);
}

// An input method composing `steps` one after the other, then committing
// `committed`, as a phone's keyboard does (each step a key of keyCode 229).
async function compose(cdp, steps, committed) {
  for (const text of steps) {
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: 229, key: 'Unidentified' });
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 229, key: 'Unidentified' });
  }
  await cdp.send('Input.insertText', { text: committed });
}

test('a paste with no text and an input method committing nothing are no key: 2 then reads as 2', async () => {
  const kNothings = [
    ['Shift+Insert of an empty clipboard', (run) => fillClipboard(run, '').then(() => run.press('Shift+Insert'))],
    ['Ctrl+V of an empty clipboard', (run) => fillClipboard(run, '').then(() => run.press('Control+KeyV'))],
    ['Ctrl+V of an image', (run) => fillClipboard(run, null).then(() => run.press('Control+KeyV'))],
    ['a composition given up', (run, cdp) => compose(cdp, ['1', ''], '')],
    ['an empty insertion', (run, cdp) => cdp.send('Input.insertText', { text: '' })],
  ];
  for (const [name, nothing] of kNothings) {
    const run = await atPrompt();
    const cdp = await run.page.createCDPSession();
    await nothing(run, cdp);
    await run.type('2');
    await run.waitForRow(1, 'x = 2');
    await assertReadAs(run, 2, name);
    await run.close();
  }
});

test('Ctrl+V, Ctrl+Shift+V and Shift+Insert paste the clipboard at the prompt', async () => {
  for (const keys of ['Control+KeyV', 'Control+Shift+KeyV', 'Shift+Insert']) {
    const run = await atPrompt();
    await fillClipboard(run, '2');
    await run.press(keys);
    await run.waitForRow(1, 'x = 2');
    await assertReadAs(run, 2, keys);
    await run.close();
  }
});

// Drags the mouse over the cells of one row, from column `from` to the cell
// before column `to`.
async function selectCells(run, row, from, to) {
  const box = await run.page.$eval('#terminal .xterm-screen', (screen) => {
    const { x, y, width, height } = screen.getBoundingClientRect();
    return { x, y, width, height };
  });
  const cellWidth = box.width / 80;
  const y = box.y + (row + 0.5) * (box.height / 25);
  await run.page.mouse.move(box.x + (from + 0.2) * cellWidth, y);
  await run.page.mouse.down();
  await run.page.mouse.move(box.x + (to - 0.5) * cellWidth, y, { steps: 5 });
  await run.page.mouse.move(box.x + (to - 0.2) * cellWidth, y);
  await run.page.mouse.up();
}

test('Ctrl+C and Ctrl+Shift+C over a selection copy it, and the run goes on', async () => {
  for (const keys of ['Control+KeyC', 'Control+Shift+KeyC', 'Control+Insert']) {
    const run = await atPrompt();
    await fillClipboard(run, 'before');
    await selectCells(run, 0, 0, 5);
    await run.press(keys);
    assert.equal(await readClipboard(run), 'input', keys);
    await run.type('2');
    await run.waitForRow(1, 'x = 2');
    await assertReadAs(run, 2, keys);
    await run.close();
  }
});

test('Ctrl+Shift+C with nothing selected copies nothing and is no key', async () => {
  const run = await atPrompt();
  await fillClipboard(run, 'before');
  await run.press('Control+Shift+KeyC');
  await run.type('2');
  await run.waitForRow(1, 'x = 2');
  assert.equal(await readClipboard(run), 'before');
  await assertReadAs(run, 2, 'Ctrl+Shift+C');
  await run.close();
});

test('12 typed on a phone, by its keyboard, an input method or autocorrect, reaches the program once', async () => {
  const kWays = [
    ['inserted whole', (cdp) => cdp.send('Input.insertText', { text: '12' })],
    [
      'a character per key of keyCode 229',
      async (cdp) => {
        for (const text of ['1', '2']) {
          await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: 229, key: 'Unidentified' });
          await cdp.send('Input.insertText', { text });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 229, key: 'Unidentified' });
        }
      },
    ],
    ['composed, then committed', (cdp) => compose(cdp, ['1', '12'], '12')],
    ['composed as 11, corrected to 12, committed', (cdp) => compose(cdp, ['1', '11', '12'], '12')],
    [
      'composed, then Enter pressed before the commit',
      async (cdp) => {
        await cdp.send('Input.imeSetComposition', { text: '12', selectionStart: 2, selectionEnd: 2 });
      },
    ],
  ];
  for (const [name, typeTwelve] of kWays) {
    const run = await atPrompt({ device: kPhone });
    const cdp = await run.page.createCDPSession();
    await typeTwelve(cdp);
    await assertReadAs(run, 12, name);
    await run.close();
  }
});

// Taps the on-screen key of that name.
function tap(run, name) {
  return run.page.tap(`#screen-keys button[data-key="${name}"]`);
}

test('a phone gets Esc, Backspace, Enter, Ctrl+C and a key for the last wait on the screen', async () => {
  const run = await atPrompt({ device: kPhone });
  const cdp = await run.page.createCDPSession();
  await cdp.send('Input.insertText', { text: '123' });
  await run.waitForRow(1, 'x = 123');
  await tap(run, 'escape');
  await run.waitForRow(1, 'x =');
  await cdp.send('Input.insertText', { text: '3' });
  await tap(run, 'backspace');
  await cdp.send('Input.insertText', { text: '2' });
  await run.waitForRow(1, 'x = 2');
  await tap(run, 'enter');
  await run.waitForRow(2, 'f = ' + kF[2]);
  await tap(run, 'any-key');
  assert.equal(await run.waitForExit(), 0);
  const focused = await run.page.evaluate(() => document.activeElement.closest('#terminal') !== null);
  assert.ok(focused, 'the taps left the keyboard focus on the terminal');
  assert.deepEqual(run.errors, []);
  await run.close();
});

test('the on-screen Ctrl+C is the break: ^C, and the run ends with 255', async () => {
  const run = await atPrompt({ device: kPhone });
  await tap(run, 'ctrl-c');
  assert.equal(await run.waitForExit(), 255);
  assert.deepEqual((await run.screen()).rows, screenOf(['input x', 'x = ^C']));
  await run.close();
});

test('a mouse and a keyboard get no on-screen keys', async () => {
  const run = await atPrompt();
  const shown = await run.page.$eval('#screen-keys', (keys) => keys.getBoundingClientRect().height > 0);
  assert.equal(shown, false);
  await run.close();
});

// Swipes a thumb leftwards across the terminal's rows.
async function swipeLeft(run) {
  const box = await run.page.$eval('#terminal', (terminal) => {
    const { x, y, width } = terminal.getBoundingClientRect();
    return { x, y, width };
  });
  const y = box.y + 100;
  await run.page.touchscreen.touchStart(box.x + box.width - 10, y);
  for (let step = 1; step <= 10; ++step) await run.page.touchscreen.touchMove(box.x + box.width - 10 - step * 30, y);
  await run.page.touchscreen.touchEnd();
}

test('on a 360 px phone all 80 columns can be read: the terminal scrolls, the page does not clip it', async () => {
  const run = await atPrompt({ device: kPhone });
  const layoutNow = () =>
    run.page.evaluate(() => {
      const terminal = document.getElementById('terminal');
      return {
        viewport: document.documentElement.clientWidth,
        page: document.documentElement.scrollWidth,
        terminalRight: terminal.getBoundingClientRect().right,
        lastColumnRight: terminal.querySelector('.xterm-screen').getBoundingClientRect().right,
        fontSize: parseFloat(getComputedStyle(terminal.querySelector('.xterm-rows > div')).fontSize),
      };
    });
  const before = await layoutNow();
  assert.ok(before.page <= before.viewport, `the page is ${before.page} px wide in a ${before.viewport} px viewport`);
  assert.ok(before.terminalRight <= before.viewport, `the terminal ends at ${before.terminalRight} px`);
  assert.ok(before.fontSize >= 11, `a ${before.fontSize} px font`);
  for (let swipe = 0; swipe < 3; ++swipe) await swipeLeft(run);
  const after = await layoutNow();
  assert.ok(after.lastColumnRight <= after.terminalRight + 1, `column 80 ends at ${after.lastColumnRight}, the terminal at ${after.terminalRight}`);
  await run.close();
});

test('a wide character rubbed out by Backspace leaves the prompt and the 1 before it', async () => {
  for (const [name, character] of [
    ['grinning face', '\u{1F600}'],
    ['ideograph', '\u65E5'],
  ]) {
    const run = await atPrompt();
    await run.type('1');
    await run.waitForRow(1, 'x = 1');
    // An emoji picker or an input method inserts it.
    const before = (await run.written()).length;
    await run.page.keyboard.sendCharacter(character);
    await run.waitForRow(1, 'x = 1' + character);
    await writtenPast(run, before);
    await run.press('Backspace');
    await run.waitForRow(1, 'x = 1');
    await assertReadAs(run, 1, name);
    await run.close();
  }
});

// Every name in the accessibility tree of the page.
function namesIn(node, names = []) {
  if (node.name) names.push(node.name);
  for (const child of node.children ?? []) namesIn(child, names);
  return names;
}

test('a screen reader finds each of loopsum\'s lines, and every control of the page has a name', async () => {
  const run = await browser.open('loopsum.html');
  await run.waitForRow(11, 's =  0.075');
  // The tree follows the screen in its own time.
  const lines = ['a = 12', 'b = 21', 'n = 20', 'h =  0.474', 'for ... downto ... do ...', 's =  0.075'];
  let missing = lines;
  for (const start = Date.now(); missing.length > 0 && Date.now() - start < 20000; ) {
    const names = namesIn(await run.page.accessibility.snapshot({ interestingOnly: false })).map((name) => name.trimEnd());
    missing = lines.filter((line) => !names.includes(line));
  }
  assert.deepEqual(missing, [], 'lines missing from the accessibility tree');
  await run.press('x');
  assert.equal(await run.waitForExit(), 0);
  const unnamed = await run.page.$$eval('button:not([hidden]), a, textarea', (controls) =>
    controls.filter((control) => control.getClientRects().length > 0 && !control.textContent.trim() && !control.getAttribute('aria-label')).length,
  );
  assert.equal(unnamed, 0);
  await run.close();
});

// Keeps each keydown that reaches the window, and whether it was prevented.
function keepKeyDowns(run) {
  return run.page.evaluate(() => {
    window.keyDowns = [];
    window.addEventListener('keydown', (event) => window.keyDowns.push({ key: event.key, prevented: event.defaultPrevented }));
  });
}

function focusIsOnTerminal(run) {
  return run.page.evaluate(() => document.activeElement.closest('#terminal') !== null);
}

test('after the end the browser has every key back: Tab leaves the terminal, Ctrl+F is not the page\'s', async () => {
  const run = await atPrompt();
  await run.type('2');
  await assertReadAs(run, 2, 'the run');
  await keepKeyDowns(run);
  for (const key of ['Control+KeyF', 'Control+KeyP', 'Control+KeyR', 'F5']) await run.press(key);
  assert.deepEqual(await run.page.evaluate(() => window.keyDowns.filter((down) => down.key !== 'Control')), [
    { key: 'f', prevented: false },
    { key: 'p', prevented: false },
    { key: 'r', prevented: false },
    { key: 'F5', prevented: false },
  ]);
  assert.ok(await focusIsOnTerminal(run));
  await run.press('Tab');
  assert.equal(await focusIsOnTerminal(run), false, 'Tab left the terminal');
  // Where the focus went shows it.
  const outline = await run.page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  assert.notEqual(outline, 'none');
  await run.close();
});

test('while the program reads, Tab is its key and Esc then Tab leaves the terminal', async () => {
  const run = await atPrompt();
  await run.type('3');
  // The echo first, so that the Esc below follows no key closely enough to
  // read as Alt with it.
  await run.waitForRow(1, 'x = 3');
  await run.press('Tab');
  assert.ok(await focusIsOnTerminal(run), 'Tab alone stays the program\'s');
  await run.press('Escape');
  await run.waitForRow(1, 'x =');
  await run.press('Tab');
  assert.equal(await focusIsOnTerminal(run), false, 'Esc then Tab left the terminal');
  await run.press('Shift+Tab');
  assert.ok(await focusIsOnTerminal(run), 'Shift+Tab came back');
  // The Esc seen rubbing out, so that no key typed later follows it closely
  // enough to read as Alt with it.
  await run.type('5');
  await run.waitForRow(1, 'x = 5');
  await run.press('Escape');
  await run.waitForRow(1, 'x =');
  await run.press('Tab');
  assert.equal(await focusIsOnTerminal(run), false);
  await run.page.click('#terminal');
  assert.ok(await focusIsOnTerminal(run), 'a click came back');
  await run.type('2');
  await run.waitForRow(1, 'x = 2');
  await assertReadAs(run, 2, 'after leaving and coming back');
  await run.close();
});
