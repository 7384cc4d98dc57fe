// Characters outside ASCII typed and rubbed out in xterm.js (the engine of
// VS Code's terminal and of the site's page), with its default widths and
// with its Unicode 11 widths: piecewise on a real pseudo-terminal, its output
// drawn by @xterm/headless, whose answers to the cursor reports go back as
// the terminal's. Typed "7", the character, "5", Esc and "|", the prompt's
// row must read "x = |": the rub-out took exactly the cells drawn.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { Terminal } = require('@xterm/headless');
const { Unicode11Addon } = require('@xterm/addon-unicode11');

const piecewise = process.env.CONSOLE_POSIX_PIECEWISE;
const relay = path.join(__dirname, 'pty_relay.py');
const kWaitMs = 10000;

// The program on its pseudo-terminal, drawn by a headless xterm.js.
class Session {
  constructor(unicodeVersion) {
    this.terminal = new Terminal({ cols: 80, rows: 25, allowProposedApi: true });
    if (unicodeVersion === '11') {
      this.terminal.loadAddon(new Unicode11Addon());
      this.terminal.unicode.activeVersion = '11';
    }
    this.written = Buffer.alloc(0);
    this.waiters = [];
    this.child = spawn('python3', [relay, piecewise], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.terminal.onData((answer) => this.child.stdin.write(answer, 'binary'));
    this.child.stdout.on('data', (bytes) => {
      this.written = Buffer.concat([this.written, bytes]);
      this.terminal.write(bytes, () => this.check());
    });
  }

  type(text) {
    this.child.stdin.write(Buffer.from(text, 'utf8'));
  }

  // Resolves once the program has written `text` (UTF-8) after `from`
  // bytes of its output, and the terminal has drawn it.
  written_(text, from) {
    const wanted = Buffer.from(text, 'utf8');
    return this.until(() => this.written.indexOf(wanted, from) >= 0, `"${text}" written`);
  }

  until(condition, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${what}: ${this.rows().join('|')}`)), kWaitMs);
      this.waiters.push({ condition, resolve: () => (clearTimeout(timer), resolve()) });
      this.check();
    });
  }

  check() {
    this.waiters = this.waiters.filter((waiter) => {
      if (!waiter.condition()) return true;
      // Drawn once the terminal has parsed everything written before.
      this.terminal.write('', waiter.resolve);
      return false;
    });
  }

  rows() {
    const buffer = this.terminal.buffer.active;
    const rows = [];
    for (let i = 0; i < this.terminal.rows; ++i) rows.push(buffer.getLine(i).translateToString(true).trimEnd());
    return rows;
  }

  promptRow() {
    return this.rows().find((row) => row.startsWith('x =')).trimEnd();
  }

  end() {
    this.child.stdin.end();
    this.terminal.dispose();
    return new Promise((resolve) => this.child.on('close', resolve));
  }
}

const characters = [
  ['grinning face', '\u{1F600}'],
  ['watch', '\u231A'],
  ['thumbs up, medium skin tone', '\u{1F44D}\u{1F3FD}'],
  ['family of three', '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}'],
  ['red heart as emoji', '\u2764\uFE0F'],
  ['shaking face (Unicode 15)', '\u{1FAE8}'],
  ['soft hyphen', '\u00AD'],
  ['ideograph', '\u4F60'],
  ['e and a combining acute', 'e\u0301'],
];

for (const unicodeVersion of ['6', '11']) {
  for (const [name, character] of characters) {
    test(`xterm.js with Unicode ${unicodeVersion} widths: ${name} typed and rubbed out`, async () => {
      const session = new Session(unicodeVersion);
      try {
        await session.written_('x = ', 0);
        const steps = [
          ['7', '7'],
          // A cluster's characters may each be followed by a cursor report.
          [character, [...character].at(-1)],
          ['5', '5'],
        ];
        for (const [keys, echo] of steps) {
          const from = session.written.length;
          session.type(keys);
          await session.written_(echo, from);
        }
        // Esc rubs the line out; told from a sequence by the silence after it.
        const beforeEsc = session.written.length;
        session.type('\x1b');
        await session.until(() => session.written.length > beforeEsc, 'rub-out written');
        const beforeBar = session.written.length;
        session.type('|');
        await session.written_('|', beforeBar);
        assert.strictEqual(session.promptRow(), 'x = |');
      } finally {
        await session.end();
      }
    });
  }
}
