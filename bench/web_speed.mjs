// The page's decoding speed against the native tool's, on the same logs of
// 200,000 records (zivirozo-mklog -s 1; ANSI records from zivirozo-mkrecords):
// the page's own measure (from disk, in one browser engine: chromium, firefox
// or webkit, driven as the browser tests drive them, web/tests/engines.mjs)
// of the time from choosing the file until the frame showing everything is
// drawn, against `zivirozo --jobs 1 --format json FILE >/dev/null` pinned to
// one core. "Page" chooses the file once the page says it is ready (its
// decoder warmed up); "Page, cold" chooses it the moment the page has loaded.
// Median of RUNS runs each; FORMAT (evtx, evt or records) measures one format
// only; formats the page does not read yet are left out with a note.
//   node bench/web_speed.mjs [--engine ENGINE] [RECORDS] [RUNS] [FORMAT]
// after scripts/build.sh dev and scripts/build.sh web (Chromium by default).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from '../web/tests/engines.mjs';
import { dev, median, pageUrl, root, takeEngine, timedRead } from './lib.mjs';

const args = process.argv.slice(2);
const engine = takeEngine(args);
const records = Number(args[0] ?? 200000);
const runs = Number(args[1] ?? 3);
const only = args[2];
const out = join(root, 'build/web/speed');
mkdirSync(out, { recursive: true });

const logs = [
  { key: 'evtx', path: join(out, `system-${records}.evtx`), make: (path) => execFileSync(join(dev, 'tools/logwriter/zivirozo-mklog'), ['-n', String(records), '-s', '1', path]) },
  { key: 'evt', path: join(out, `system-${records}.evt`), make: (path) => execFileSync(join(dev, 'tools/logwriter/zivirozo-mklog'), ['-n', String(records), '-s', '1', path]) },
  { key: 'records', path: join(out, `records-${records}.bin`), make: (path) => execFileSync(join(dev, 'tests/web/zivirozo-mkrecords'), [String(records), '1', path]) },
];


// After one untimed run: a log just written is still being flushed to disk,
// which slowed the tool's first runs by up to half.
function nativeSeconds(path) {
  const times = [];
  for (let i = -1; i < runs; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync('taskset', ['-c', '0', join(dev, 'tools/zivirozo/zivirozo'), '-q', '--jobs', '1', '--format', 'json', path], { stdio: ['ignore', 'ignore', 'inherit'] });
    if (run.status !== 0) throw new Error(`zivirozo failed on ${path}`);
    if (i >= 0) times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return median(times);
}

// The native tool runs before the browser starts: an open browser's own
// work slowed it by half at times.
const chosen = logs.filter((entry) => only === undefined || entry.key === only);
for (const log of chosen) log.make(log.path);
execFileSync('sync');
for (const log of chosen) log.native = nativeSeconds(log.path);

const browser = await launch(engine, pageUrl);
const isIdle = () => document.body.dataset.state === 'idle';

async function pageSeconds(path, cold) {
  const times = [];
  let shown = '';
  for (let i = 0; i < runs; ++i) {
    const page = await browser.open();
    if (!cold) await page.waitFor(isIdle, undefined, 60_000);
    times.push((await timedRead(page, path)) / 1000);
    shown = await page.evaluate(() => document.getElementById('shown-count').textContent);
    await page.close();
  }
  return { seconds: median(times), shown };
}

const probe = await browser.open();
await probe.waitFor(isIdle, undefined, 60_000);
const formats = (await probe.evaluate(() => document.body.dataset.formats)).split(' ');
await probe.close();

console.log(`${engine}, ${runs} runs each:`);
console.log(`| Log (${records.toLocaleString('en-US')} records) | Native tool, one core | Page | Ratio | Page, cold | Ratio | Events shown |`);
console.log('|---|---|---|---|---|---|---|');
for (const log of chosen) {
  if (!formats.includes(log.key)) {
    console.log(`| ${log.key} | | | | | | not read by this build of the page |`);
    continue;
  }
  const { native } = log;
  const { seconds, shown } = await pageSeconds(log.path, false);
  const cold = await pageSeconds(log.path, true);
  console.log(`| ${log.key} | ${native.toFixed(2)} s | ${seconds.toFixed(2)} s | ${(seconds / native).toFixed(2)} `
    + `| ${cold.seconds.toFixed(2)} s | ${(cold.seconds / native).toFixed(2)} | ${shown} |`);
}
await browser.quit();
