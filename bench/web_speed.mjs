// The page's decoding speed against the native tool's, on the same logs of
// 200,000 records (zivirozo-mklog -s 1; ANSI records from zivirozo-mkrecords):
// the page's own measure (from disk, in one browser engine: chromium, firefox
// or webkit, driven as the browser tests drive them, web/tests/engines.mjs)
// of the time from choosing the file until the frame showing everything is
// drawn, against `zivirozo --jobs 1 --format json FILE >/dev/null` pinned to
// one core. "Page" chooses the file once the page says it is ready (its
// decoder warmed up); "Page, cold" chooses it the moment the page has loaded.
// Least and median of RUNS runs each; FORMAT (evtx, evt or records) measures
// one format only; formats the page does not read yet are left out with a note.
// `--against PAGE` reads each log in that page (another build's zivirozo.html)
// too, run by run in turn with this build's, in the same browser: on a shared
// machine, a comparison of two builds that a change in its load would not bias.
// The tool and the browser run on the processors this command was given
// (taskset -c 2,3 node bench/web_speed.mjs), the tool on the first of them.
//   node bench/web_speed.mjs [--engine ENGINE] [--against PAGE] [RECORDS] [RUNS] [FORMAT]
// after scripts/build.sh dev and scripts/build.sh web (Chromium by default).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../web/tests/engines.mjs';
import { dev, median, pageUrl, root, takeEngine, timedRead } from './lib.mjs';

const args = process.argv.slice(2);
const engine = takeEngine(args);
const againstAt = args.indexOf('--against');
const against = againstAt >= 0 ? pathToFileURL(resolve(args.splice(againstAt, 2)[1])).href : undefined;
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


// The first processor this command may run on, for the tool.
const firstCpu = readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(\d+)/m)[1];
const least = (values) => Math.min(...values);

// After one untimed run: a log just written is still being flushed to disk,
// which slowed the tool's first runs by up to half.
function nativeSeconds(path) {
  const times = [];
  for (let i = -1; i < runs; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync('taskset', ['-c', firstCpu, join(dev, 'tools/zivirozo/zivirozo'), '-q', '--jobs', '1', '--format', 'json', path], { stdio: ['ignore', 'ignore', 'inherit'] });
    if (run.status !== 0) throw new Error(`zivirozo failed on ${path}`);
    if (i >= 0) times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return { least: least(times), median: median(times) };
}

// The native tool runs before the browser starts: an open browser's own
// work slowed it by half at times.
const chosen = logs.filter((entry) => only === undefined || entry.key === only);
for (const log of chosen) log.make(log.path);
execFileSync('sync');
for (const log of chosen) log.native = nativeSeconds(log.path);

const browser = await launch(engine, pageUrl);
const isIdle = () => document.body.dataset.state === 'idle';

// Each page's times for the log, the pages taking turns run by run.
async function pageSeconds(path, cold) {
  const times = pages.map(() => []);
  let shown = '';
  for (let i = 0; i < runs; ++i) {
    for (const [at, { url }] of pages.entries()) {
      const page = await browser.open({ url });
      if (!cold) await page.waitFor(isIdle, undefined, 60_000);
      times[at].push((await timedRead(page, path)) / 1000);
      shown = await page.evaluate(() => document.getElementById('shown-count').textContent);
      await page.close();
    }
  }
  return { seconds: times.map((each) => ({ least: least(each), median: median(each) })), shown };
}

const pages = [...(against ? [{ name: 'against', url: against }] : []), { name: 'this build', url: pageUrl }];

const probe = await browser.open();
await probe.waitFor(isIdle, undefined, 60_000);
const formats = (await probe.evaluate(() => document.body.dataset.formats)).split(' ');
await probe.close();

// "least (median)", in seconds or as a ratio to the tool's.
const both = ({ least: l, median: m }, unit = ' s') => `${l.toFixed(3)}${unit} (${m.toFixed(3)}${unit})`;
const ratio = (page, native) => ({ least: page.least / native.least, median: page.median / native.median });

console.log(`${engine}, ${runs} runs each, least (median); tool on processor ${firstCpu}:`);
console.log(`| Log (${records.toLocaleString('en-US')} records) | Page | Native tool, one core | Page | Ratio | Page, cold | Ratio | Events shown |`);
console.log('|---|---|---|---|---|---|---|---|');
for (const log of chosen) {
  if (!formats.includes(log.key)) {
    console.log(`| ${log.key} | | | | | | | not read by this build of the page |`);
    continue;
  }
  const { native } = log;
  const { seconds, shown } = await pageSeconds(log.path, false);
  const cold = await pageSeconds(log.path, true);
  for (const [at, { name }] of pages.entries()) {
    console.log(`| ${log.key} | ${name} | ${both(native)} | ${both(seconds[at])} | ${both(ratio(seconds[at], native), '')} `
      + `| ${both(cold.seconds[at])} | ${both(ratio(cold.seconds[at], native), '')} | ${shown} |`);
  }
}
await browser.quit();
