// Where a browser's time goes while the page reads a log: the processor time
// of every thread on the machine (from /proc, Linux only) between choosing the
// file and the page's own measure appearing, summed by thread name (numbered
// names such as llvmpipe-0 and llvmpipe-1 together), per read, for the
// threads that took the most. The page is opened afresh and waited for until
// it says it is ready before each read, as bench/web_speed.mjs does.
//   node bench/web_threads.mjs [--engine ENGINE] LOG [RUNS]
// after scripts/build.sh web (Chromium by default; LOG any log the page reads,
// such as build/web/speed/system-200000.evtx that web_speed.mjs writes).
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch } from '../web/tests/engines.mjs';
import { pageUrl, takeEngine, timedRead } from './lib.mjs';

const args = process.argv.slice(2);
const engine = takeEngine(args);
if (args.length < 1) {
  console.error('usage: node bench/web_threads.mjs [--engine ENGINE] LOG [RUNS]');
  process.exit(2);
}
const log = resolve(args[0]);
const runs = Number(args[1] ?? 3);
const TICKS_PER_MS = 100 / 1000; // USER_HZ

// Thread "pid/tid" -> { name, ticks }: user and system time so far.
function threadTimes() {
  const times = new Map();
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    let tids;
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue; // ended meanwhile
    }
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[-.]?\d+$/, '');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        times.set(`${pid}/${tid}`, { name, ticks: Number(fields[11]) + Number(fields[12]) });
      } catch {
        // ended meanwhile
      }
    }
  }
  return times;
}

const browser = await launch(engine, pageUrl);
const byName = new Map();
const pageTimes = [];
for (let run = 0; run < runs; ++run) {
  const page = await browser.open();
  await page.waitFor(() => document.body.dataset.state === 'idle', undefined, 60_000);
  const before = threadTimes();
  const milliseconds = await timedRead(page, log);
  const after = threadTimes();
  pageTimes.push(milliseconds);
  for (const [thread, { name, ticks }] of after) {
    const spent = ticks - (before.get(thread)?.ticks ?? 0);
    if (spent > 0) byName.set(name, (byName.get(name) ?? 0) + spent);
  }
  await page.close();
}
await browser.quit();

console.log(`${engine}, ${log}, ${runs} reads: the page's measure ${pageTimes.map((ms) => `${ms} ms`).join(', ')}`);
console.log('| Thread | Processor time a read |');
console.log('|---|---|');
const threads = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 12);
for (const [name, ticks] of threads) console.log(`| ${name} | ${Math.round(ticks / TICKS_PER_MS / runs)} ms |`);
