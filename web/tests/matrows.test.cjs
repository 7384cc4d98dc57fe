// matrows in its page at frozen times: the page's clock is replaced from
// outside (the program has no hook), and the screen is checked against the
// table for midnight and against an exact model of the run for other times.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserAroundTests, screenOf } = require('./browser_session.cjs');

const browser = browserAroundTests();

// The screen at 00:00:00.00, when the generator starts from 0.
const kMidnightLines = [
  'ishodnyi massiv m:',
  ' 0.000   0.314  ',
  '-1.390   2.026  ',
  ' 2.729  -3.283  ',
  ' 3.187   1.618  ',
  'massiv summ elementov po strokam (v):',
  ' 0.314   0.636  -0.554   4.805  ',
  'itogovyi massiv m:',
  ' 1.000   1.000  ',
  ' 1.000   1.000  ',
  '-1.000  -1.000  ',
  ' 1.000   1.000  ',
  'minimum v: -0.554',
  'index min: 3',
];

// The model: exact integers (BigInt) throughout. Every value of the run is
// a multiple of 2^-32 (the draws times 10, less 5, and sums of two of them
// fit the 40-bit significand of the stored format), so a value is held as
// its numerator over 2^32.
const kDenominator = 1n << 32n;

function seedOfTime(hour, minute, second, hundredths) {
  return BigInt(second * 2 ** 24 + hundredths * 2 ** 16 + hour * 2 ** 8 + minute);
}

// Fixed notation, three decimals, width 6, halves away from zero, the sign
// kept for a negative value that rounds to zero. (Rounding first to 18
// digits changes nothing here: over 2^32 no value lies nearer a half-way
// point than 2^-32 without being on it.)
function fixed(numerator) {
  const magnitude = numerator < 0n ? -numerator : numerator;
  let thousandths = (magnitude * 1000n) / kDenominator;
  if (2n * ((magnitude * 1000n) % kDenominator) >= kDenominator) thousandths += 1n;
  const digits = thousandths.toString().padStart(4, '0');
  const text = (numerator < 0n ? '-' : '') + digits.slice(0, -3) + '.' + digits.slice(-3);
  return text.padStart(6, ' ');
}

function modelLines(seed) {
  const m = [];
  for (let i = 0; i < 8; ++i) {
    seed = (seed * 134775813n + 1n) % kDenominator;
    const draw = seed ^ 0x80000000n;  // the fraction's numerator, in [0, 2^32)
    m.push(draw * 10n - 5n * kDenominator);
  }
  const v = [0, 1, 2, 3].map((i) => m[2 * i] + m[2 * i + 1]);
  const signs = v.map((sum) => (sum > 0n ? kDenominator : sum < 0n ? -kDenominator : 0n));
  let minimum = 0;
  for (let i = 1; i < 4; ++i) if (v[i] < v[minimum]) minimum = i;
  const pairs = (values) => [0, 1, 2, 3].map((i) => fixed(values[2 * i]) + '  ' + fixed(values[2 * i + 1]) + '  ');
  return [
    'ishodnyi massiv m:',
    ...pairs(m),
    'massiv summ elementov po strokam (v):',
    v.map((sum) => fixed(sum) + '  ').join(''),
    'itogovyi massiv m:',
    ...pairs(signs.flatMap((sign) => [sign, sign])),
    'minimum v: ' + fixed(v[minimum]),
    'index min: ' + (minimum + 1),
  ];
}

// What the program writes for its lines: the screen cleared, then each
// line with its line end, trailing blanks included.
function bytesOf(lines) {
  return '\x1b[H\x1b[2J' + lines.map((line) => line + '\r\n').join('');
}

// The last line, once it is there.
const kIndexLine = /^index min: \d$/;

async function runAt(frozenAt, timeZone) {
  const run = await browser.open('matrows.html', { frozenAt, timeZone });
  await run.waitForRow(13, kIndexLine);
  return run;
}

const trimmed = (lines) => lines.map((line) => line.replace(/ +$/, ''));

test('the model gives the midnight table', () => {
  assert.deepEqual(modelLines(0n), kMidnightLines);
});

test('at local midnight the screen is the table, written with its trailing blanks', async () => {
  // Midnight in Kolkata (UTC+05:30) is 18:30 the day before in UTC.
  const run = await runAt(Date.UTC(2025, 11, 31, 18, 30, 0, 0), 'Asia/Kolkata');
  assert.deepEqual(await run.screen(), { rows: screenOf(trimmed(kMidnightLines)), cursor: [14, 0] });
  assert.equal(await run.written(), bytesOf(kMidnightLines));
  await run.press('Enter');
  assert.equal(await run.waitForExit(), 0);
  assert.deepEqual(run.errors, []);
  await run.close();
});

test('at other local times the seed takes hour, minute, second and the hundredths cut from the milliseconds', async () => {
  const times = [
    // [UTC instant, time zone, local hour, minute, second, hundredths]
    [Date.UTC(2026, 2, 14, 8, 15, 27, 589), 'Asia/Kolkata', 13, 45, 27, 58],
    [Date.UTC(2026, 6, 1, 23, 59, 59, 999), 'UTC', 23, 59, 59, 99],
    [Date.UTC(2026, 6, 1, 10, 3, 4, 9), 'America/New_York', 6, 3, 4, 0],
  ];
  for (const [instant, timeZone, hour, minute, second, hundredths] of times) {
    const lines = modelLines(seedOfTime(hour, minute, second, hundredths));
    const run = await runAt(instant, timeZone);
    const name = `${timeZone} ${hour}:${minute}:${second}.${hundredths}`;
    assert.deepEqual(await run.screen(), { rows: screenOf(trimmed(lines)), cursor: [14, 0] }, name);
    assert.equal(await run.written(), bytesOf(lines), name);
    await run.close();
  }
});

test('run again: a fresh run, its matrix drawn again from the same frozen time', async () => {
  const run = await runAt(Date.UTC(2026, 0, 1), 'UTC');
  await run.press('x');
  assert.equal(await run.waitForExit(), 0);
  await run.runAgain();
  await run.waitForRow(13, kIndexLine);
  assert.deepEqual((await run.screen()).rows, screenOf(trimmed(kMidnightLines)));
  assert.equal(await run.written(), bytesOf(kMidnightLines) + bytesOf(kMidnightLines));
  await run.close();
});
