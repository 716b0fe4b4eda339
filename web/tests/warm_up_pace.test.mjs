// When the worker's warm-up ends, on round times shaped as the engines gave
// them on a 2-core machine: fast at once (Firefox), faster after half a
// second (Chromium), ten times faster only after 2 to 3 s and faster again
// once its optimizing compiler is done (WebKit), rounds shorter than a
// clock's millisecond, and a warm-up that never settles.
//   node --test web/tests/
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MAX_MS, STEADY_MS, WarmUpPace, WINDOW_MS } from '../worker/warm_up_pace.js';

// Runs rounds taking roundMs(t) ms (t: ms since the start) until the pace
// says done, on a clock that tells whole milliseconds where `coarse` (as
// WebKit's and Firefox's do); gives when it ended.
function warmUpEnd(roundMs, coarse = false) {
  const clock = (t) => (coarse ? Math.floor(t) : t);
  const pace = new WarmUpPace(0);
  let now = 0;
  while (!pace.done(clock(now))) {
    const start = now;
    now += roundMs(now);
    pace.round(clock(now), clock(now) - clock(start));
    now += 0.05; // the pause that lets a request in
  }
  return now;
}

const cases = [
  { engine: 'fast at once', roundMs: () => 3, fastFrom: 0 },
  {
    engine: 'rounds under the clock\'s millisecond, faster after 1 s and 2.5 s',
    roundMs: (t) => (t < 1000 ? 0.9 : t < 2500 ? 0.6 : 0.3),
    fastFrom: 2500,
    coarse: true,
  },
  { engine: 'faster after 0.5 s', roundMs: (t) => (t < 500 ? 4.6 : 3), fastFrom: 500 },
  {
    engine: 'ten times faster after 2.5 s',
    roundMs: (t) => (t < 1500 ? 40 : t < 2000 ? 31 : t < 2500 ? 10 : t < 3000 ? 4 : 3),
    fastFrom: 3000,
  },
  {
    engine: 'ten times faster after 2.5 s, twice as fast again after 6 s',
    roundMs: (t) => (t < 1500 ? 40 : t < 2000 ? 31 : t < 2500 ? 10 : t < 3000 ? 4 : t < 6000 ? 3 : 1.5),
    fastFrom: 6000,
  },
];

for (const { engine, roundMs, fastFrom, coarse } of cases) {
  test(`the warm-up outlasts the slow code and then ends: ${engine}`, () => {
    const end = warmUpEnd(roundMs, coarse);
    assert.ok(end >= fastFrom + 500, `ended at ${end} ms, before the fast code had run half a second`);
    // Once fast, it waits as long again as that took, STEADY_MS at least.
    const gained = fastFrom + WINDOW_MS;
    assert.ok(end <= gained + Math.max(STEADY_MS, gained) + 1000, `ended at ${end} ms, long after the code was fast`);
  });
}

test('a warm-up whose rounds keep getting faster ends after its longest time', () => {
  const end = warmUpEnd((t) => 100 * 0.7 ** Math.floor(t / 500));
  assert.ok(end >= MAX_MS && end < MAX_MS + 200, `ended at ${end} ms`);
});
