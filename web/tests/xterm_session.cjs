// A program of the POSIX build on a real pseudo-terminal (pty_relay.py), its
// output drawn by @xterm/headless, whose answers to the program's queries
// (cursor reports) go back as the terminal's, and whose window can be
// resized as a user drags it.
'use strict';

const path = require('node:path');
const { spawn } = require('node:child_process');
const { Terminal } = require('@xterm/headless');
const { Unicode11Addon } = require('@xterm/addon-unicode11');

const relay = path.join(__dirname, 'pty_relay.py');
const kWaitMs = 10000;

class Session {
  constructor(program, unicodeVersion = '6') {
    this.terminal = new Terminal({ cols: 80, rows: 25, allowProposedApi: true });
    if (unicodeVersion === '11') {
      this.terminal.loadAddon(new Unicode11Addon());
      this.terminal.unicode.activeVersion = '11';
    }
    this.written = Buffer.alloc(0);
    this.waiters = [];
    // Descriptor 3 carries the window's new sizes to the relay.
    this.child = spawn('python3', [relay, '--sizes', '3', program], {
      stdio: ['pipe', 'pipe', 'inherit', 'pipe'],
    });
    this.exitCode = new Promise((resolve) => this.child.on('close', resolve));
    this.terminal.onData((answer) => this.child.stdin.write(answer, 'binary'));
    this.child.stdout.on('data', (bytes) => {
      this.written = Buffer.concat([this.written, bytes]);
      this.terminal.write(bytes, () => this.check());
    });
  }

  type(text) {
    this.child.stdin.write(Buffer.from(text, 'utf8'));
  }

  // As a terminal does: its rows are re-wrapped first, then the program is told.
  resize(columns, rows) {
    this.terminal.resize(columns, rows);
    this.child.stdio[3].write(`${rows} ${columns}\n`);
  }

  // Resolves once the program has written `text` (UTF-8) after `from`
  // bytes of its output, and the terminal has drawn it.
  written_(text, from) {
    const wanted = Buffer.from(text, 'utf8');
    return this.until(() => this.written.indexOf(wanted, from) >= 0, `"${text}" written`);
  }

  // How many times the program has written `text` so far.
  occurrences(text) {
    const wanted = Buffer.from(text, 'utf8');
    let count = 0;
    for (let at = this.written.indexOf(wanted); at >= 0; at = this.written.indexOf(wanted, at + 1)) ++count;
    return count;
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

  // The window's rows, as shown.
  rows() {
    const buffer = this.terminal.buffer.active;
    const rows = [];
    for (let i = 0; i < this.terminal.rows; ++i) {
      rows.push(buffer.getLine(buffer.viewportY + i).translateToString(true).trimEnd());
    }
    return rows;
  }

  // Every line the terminal holds, scrolled off or shown, with the rows it
  // wrapped joined back into one.
  lines() {
    const buffer = this.terminal.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) {
      const row = buffer.getLine(i);
      const text = row.translateToString(true);
      if (row.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    return lines;
  }

  promptRow() {
    return this.rows().find((row) => row.startsWith('x =')).trimEnd();
  }

  // Closes the window; resolves to the relay's exit code, the program's.
  end() {
    this.child.stdin.end();
    this.child.stdio[3].end();
    this.terminal.dispose();
    return this.exitCode;
  }
}

module.exports = { Session };
