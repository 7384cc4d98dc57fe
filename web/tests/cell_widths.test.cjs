// Characters outside ASCII typed and rubbed out in xterm.js (the engine of
// VS Code's terminal and of the site's page), with its default widths and
// with its Unicode 11 widths: piecewise on a real pseudo-terminal, its output
// drawn by @xterm/headless, whose answers to the cursor reports go back as
// the terminal's. Typed "7", the character, "5", Esc and "|", the prompt's
// row must read "x = |": the rub-out took exactly the cells drawn.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { Session } = require('./xterm_session.cjs');

const piecewise = process.env.CONSOLE_POSIX_PIECEWISE;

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
      const session = new Session(piecewise, unicodeVersion);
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
