// What the page's benchmarks share: the builds they run from, the engine
// argument, the median of runs, and one timed read of a log in an open page.
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

export const root = resolve(import.meta.dirname, '..');
// The native programs (scripts/build.sh dev) and the page (scripts/build.sh web).
export const dev = join(root, 'build/dev');
export const pageUrl = pathToFileURL(join(root, 'build/web/zivirozo.html')).href;

// `--engine ENGINE` taken out of `args` (chromium, firefox or webkit): Chromium
// where it is not given.
export function takeEngine(args) {
  const at = args.indexOf('--engine');
  return at >= 0 ? args.splice(at, 2)[1] : 'chromium';
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One read of a log in an open page (web/tests/engines.mjs): the file chosen,
// the page's own measure waited for inside the page, its milliseconds returned.
// Polling the page from here instead would add work of its own to the page's
// thread while it reads (through WebDriver, most of all).
export async function timedRead(page, path) {
  await page.choose([path]);
  await page.evaluate(() => new Promise((shown) => {
    const readTime = document.getElementById('read-time');
    const check = () => readTime.dataset.ms !== undefined && shown();
    new MutationObserver(check).observe(readTime, { attributes: true });
    check();
  }));
  // From choosing the file until the frame that shows it is drawn.
  return Number(await page.evaluate(() => document.getElementById('read-time').dataset.ms));
}
