// The page's decoding speed against the native tool's, on the same logs of
// 200,000 records (zivirozo-mklog -s 1; ANSI records from zivirozo-mkrecords):
// the page's own measure (headless Chromium, from disk) of the time from
// choosing the file until the frame showing everything is drawn, against
// `zivirozo --jobs 1 --format json FILE >/dev/null` pinned to one core.
// "Page" chooses the file once the page says it is ready (its decoder warmed
// up); "Page, cold" chooses it the moment the page has loaded. Median of RUNS
// runs each; FORMAT (evtx, evt or records) measures one format only; formats
// the page does not read yet are left out with a note.
//   node bench/web_speed.mjs [RECORDS] [RUNS] [FORMAT]
// after scripts/build.sh dev and scripts/build.sh web.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(import.meta.dirname, '..');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');
const records = Number(process.argv[2] ?? 200000);
const runs = Number(process.argv[3] ?? 3);
const only = process.argv[4];
const dev = join(root, 'build/dev');
const out = join(root, 'build/web/speed');
mkdirSync(out, { recursive: true });

const logs = [
  { key: 'evtx', path: join(out, `system-${records}.evtx`), make: (path) => execFileSync(join(dev, 'tools/logwriter/zivirozo-mklog'), ['-n', String(records), '-s', '1', path]) },
  { key: 'evt', path: join(out, `system-${records}.evt`), make: (path) => execFileSync(join(dev, 'tools/logwriter/zivirozo-mklog'), ['-n', String(records), '-s', '1', path]) },
  { key: 'records', path: join(out, `records-${records}.bin`), make: (path) => execFileSync(join(dev, 'tests/web/zivirozo-mkrecords'), [String(records), '1', path]) },
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeSeconds(path) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync('taskset', ['-c', '0', join(dev, 'tools/zivirozo/zivirozo'), '-q', '--jobs', '1', '--format', 'json', path], { stdio: ['ignore', 'ignore', 'inherit'] });
    if (run.status !== 0) throw new Error(`zivirozo failed on ${path}`);
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return median(times);
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
const pageUrl = pathToFileURL(join(root, 'build/web/zivirozo.html')).href;

async function pageSeconds(path, cold) {
  const times = [];
  let shown = '';
  for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage();
    await page.goto(pageUrl);
    if (!cold) await page.waitForFunction(() => document.body.dataset.state === 'idle');
    await page.setInputFiles('#file-picker', path);
    await page.waitForFunction(() => document.getElementById('read-time').dataset.ms !== undefined, null,
      { timeout: 600_000, polling: 50 });
    // The page's own measure: from choosing the file until the frame that shows it is drawn.
    times.push(Number(await page.getAttribute('#read-time', 'data-ms')) / 1000);
    shown = await page.textContent('#shown-count');
    await page.close();
  }
  return { seconds: median(times), shown };
}

const probe = await browser.newPage();
await probe.goto(pageUrl);
await probe.waitForFunction(() => document.body.dataset.state === 'idle');
const formats = (await probe.evaluate(() => document.body.dataset.formats)).split(' ');
await probe.close();

console.log(`| Log (${records.toLocaleString('en-US')} records) | Native tool, one core | Page | Ratio | Page, cold | Ratio | Events shown |`);
console.log('|---|---|---|---|---|---|---|');
for (const log of logs.filter((entry) => only === undefined || entry.key === only)) {
  if (!formats.includes(log.key)) {
    console.log(`| ${log.key} | | | | | | not read by this build of the page |`);
    continue;
  }
  log.make(log.path);
  const native = nativeSeconds(log.path);
  const { seconds, shown } = await pageSeconds(log.path, false);
  const cold = await pageSeconds(log.path, true);
  console.log(`| ${log.key} | ${native.toFixed(2)} s | ${seconds.toFixed(2)} s | ${(seconds / native).toFixed(2)} `
    + `| ${cold.seconds.toFixed(2)} s | ${(cold.seconds / native).toFixed(2)} | ${shown} |`);
}
await browser.close();
