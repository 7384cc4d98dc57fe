// The built site served on this machine's loopback address, headless
// Chromium on it through puppeteer-core, and a page of the site as a user
// sees it: the terminal's screen, the standard-output pane, the end line.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const site = requiredEnvironment('CONSOLE_SITE');
const chromium = requiredEnvironment('CONSOLE_CHROMIUM');

function requiredEnvironment(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests are run by ctest)`);
  return value;
}

// How long a wait for the page may take before the test fails; a bound on a
// wait, not a speed target.
const kWaitLimitMs = 20000;

// python3's http.server, as anyone serving the site would; it says which
// port it took once it listens.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) resolve({ process: server, origin: `http://127.0.0.1:${port[1]}` });
    });
    server.stderr.resume();  // its request log
    server.on('exit', (code) => reject(new Error(`the server ended with code ${code}: ${said}`)));
  });
}

// The clock of the page frozen at one instant (milliseconds since the epoch):
// every Date made without arguments, and Date.now, give it.
function freezeClock(instant) {
  const RealDate = Date;
  class FrozenDate extends RealDate {
    constructor(...parts) {
      if (parts.length === 0) super(instant);
      else super(...parts);
    }
    static now() {
      return instant;
    }
  }
  window.Date = FrozenDate;
}

// Keeps the page's terminal and every byte written to it, from outside the
// page's code: xterm.js defines the global Terminal, which is wrapped as it
// is defined. When the run's end is shown, what the screen showed at that
// moment is kept too.
function tapTerminal() {
  const tap = { terminal: null, written: '', atEnd: null };
  window.consoleTestTap = tap;
  let wrapped;
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    get: () => wrapped,
    set: (RealTerminal) => {
      wrapped = class extends RealTerminal {
        constructor(...options) {
          super(...options);
          tap.terminal = this;
        }
        write(data, callback) {
          if (typeof data !== 'string') for (const byte of data) tap.written += String.fromCharCode(byte);
          return super.write(data, callback);
        }
      };
    },
  });
  const rowsOf = (terminal) => {
    const buffer = terminal.buffer.active;
    const rows = [];
    // A blank written and a cell never written look the same: both go.
    for (let y = 0; y < terminal.rows; ++y) {
      rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true).replace(/ +$/, ''));
    }
    return rows;
  };
  const drawnRows = () =>
    Array.from(document.querySelectorAll('#terminal .xterm-rows > div'), (row) =>
      row.textContent.replace(/\u00a0/g, ' ').replace(/ +$/, ''),
    );
  tap.screen = () => ({
    rows: rowsOf(tap.terminal),
    cursor: [tap.terminal.buffer.active.cursorY, tap.terminal.buffer.active.cursorX],
  });
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('exit-status');
    new MutationObserver(() => {
      if (/\(exit code \d+\)\.$/.test(status.textContent) && tap.atEnd === null) {
        tap.atEnd = { status: status.textContent, rows: rowsOf(tap.terminal), drawn: drawnRows() };
      }
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
}

class Browser {
  static async start() {
    const browser = new Browser();
    browser.server = await startServer();
    browser.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'console-chromium-'));
    const args = [
      '--headless',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      // A container's /dev/shm is often 64 MB: several browsers at once crash
      // their tabs there.
      '--disable-dev-shm-usage',
    ];
    // Chromium's sandbox cannot run as root; as anyone else it stays on.
    if (process.getuid() === 0) args.push('--no-sandbox');
    browser.chromium = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      args,
      userDataDir: browser.profile,
    });
    return browser;
  }

  get origin() {
    return this.server.origin;
  }

  // A new tab on one of the site's pages, with the terminal tapped, the
  // clock frozen if asked, every request and every error of the page kept;
  // as the phone `device` names (one of puppeteer's known devices) if given.
  // `beforeLoad(page)` runs before the page is asked for (to hold or fail
  // its requests), and with held requests the page's load is not waited for
  // (session.loaded is); `url` opens another address than the site's page.
  async open(pageName, { frozenAt = null, timeZone = null, device = null, beforeLoad = null, url = null } = {}) {
    const page = await this.chromium.newPage();
    const session = new PageSession(page);
    page.on('request', (request) => session.requests.push(request.url()));
    page.on('response', (response) => session.responses.push({ url: response.url(), status: response.status() }));
    page.on('requestfailed', (request) => session.failedRequests.push(request.url()));
    page.on('pageerror', (error) => session.errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn') session.errors.push(message.text());
    });
    if (timeZone !== null) await page.emulateTimezone(timeZone);
    if (device !== null) await page.emulate(puppeteer.KnownDevices[device]);
    await page.evaluateOnNewDocument(tapTerminal);
    if (frozenAt !== null) await page.evaluateOnNewDocument(freezeClock, frozenAt);
    if (beforeLoad !== null) await beforeLoad(page);
    session.loaded = page.goto(url ?? `${this.origin}/${pageName}`);
    if (beforeLoad === null) await session.loaded;
    return session;
  }

  async close() {
    if (this.chromium) await this.chromium.close();
    this.server.process.kill();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class PageSession {
  constructor(page) {
    this.page = page;
    this.requests = [];
    this.responses = [];
    this.failedRequests = [];
    this.errors = [];
  }

  // The screen as the terminal holds it: 25 rows without their trailing
  // blanks, and the cursor as [row, column].
  screen() {
    return this.page.evaluate(() => window.consoleTestTap.screen());
  }
  written() {
    return this.page.evaluate(() => window.consoleTestTap.written);
  }
  atEnd() {
    return this.page.evaluate(() => window.consoleTestTap.atEnd);
  }
  text(selector) {
    return this.page.$eval(selector, (element) => element.textContent);
  }

  // Waits until a row of the screen reads `text` exactly, or matches it when
  // it is a RegExp (which reaches the page as its source).
  async waitForRow(row, text) {
    const pattern = text instanceof RegExp ? text.source : null;
    try {
      await this.page.waitForFunction(
        (row, text, pattern) => {
          if (window.consoleTestTap.terminal === null) return false;
          const shown = window.consoleTestTap.screen().rows[row];
          return pattern === null ? shown === text : new RegExp(pattern).test(shown);
        },
        { timeout: kWaitLimitMs, polling: 10 },
        row,
        pattern === null ? text : null,
        pattern,
      );
    } catch (error) {
      const wanted = pattern === null ? JSON.stringify(text) : String(text);
      throw new Error(`row ${row} never read ${wanted}; the screen:\n${await this.describe()}`);
    }
  }

  // Waits for the end line ("Ended normally (exit code 0).") and gives the code.
  async waitForExit() {
    try {
      await this.page.waitForFunction(
        () => /\(exit code \d+\)\.$/.test(document.getElementById('exit-status').textContent),
        { timeout: kWaitLimitMs, polling: 10 },
      );
    } catch (error) {
      throw new Error(`the run did not end; the screen:\n${await this.describe()}`);
    }
    const status = await this.text('#exit-status');
    return Number(/\(exit code (\d+)\)\.$/.exec(status)[1]);
  }

  async describe() {
    const { rows, cursor } = await this.screen();
    return rows.map((row, y) => `${String(y).padStart(2)}|${row}`).join('\n') + `\ncursor ${cursor}`;
  }

  // Typing as a person does, key by key; a key is named as puppeteer names
  // it ("Enter", "Escape", "ArrowUp"), with "Control+" for a control key.
  async type(text) {
    await this.page.keyboard.type(text);
  }
  async press(key) {
    const parts = key.split('+');
    const name = parts.pop();
    for (const modifier of parts) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(name);
    for (const modifier of parts.reverse()) await this.page.keyboard.up(modifier);
  }

  async runAgain() {
    await this.page.click('#run-again');
  }

  async close() {
    await this.page.close();
  }
}

// The browser for one file of tests: started before its first test, closed
// after its last.
function browserAroundTests() {
  const { after, before } = require('node:test');
  let browser = null;
  before(async () => {
    browser = await Browser.start();
  });
  after(async () => {
    if (browser !== null) await browser.close();
  });
  return {
    open: (...what) => browser.open(...what),
    get origin() {
      return browser.origin;
    },
  };
}

// The screen rows a run shows, padded to the terminal's 25 rows.
function screenOf(lines) {
  return [...lines, ...Array(25 - lines.length).fill('')];
}

module.exports = { Browser, browserAroundTests, screenOf };
