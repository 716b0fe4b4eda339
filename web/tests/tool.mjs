// What the browser tests compare the page with: the native tool of the
// developer build on the same inputs, and the logs it and its test writers
// make. ZIVIROZO_DEV_BUILD and ZIVIROZO_WEB_BUILD name other build folders.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

export const root = resolve(import.meta.dirname, '../..');
const devBuild = process.env.ZIVIROZO_DEV_BUILD ?? join(root, 'build/dev');
export const webBuild = process.env.ZIVIROZO_WEB_BUILD ?? join(root, 'build/web');
const tool = join(devBuild, 'tools/zivirozo/zivirozo');
export const mklog = join(devBuild, 'tools/logwriter/zivirozo-mklog');
export const mkrecords = join(devBuild, 'tests/web/zivirozo-mkrecords');
export const pageUrl = pathToFileURL(join(webBuild, 'zivirozo.html')).href;
// The page ready as soon as its module has loaded, without the worker's
// warm-up (seconds of processor time at every page opened): what the tests
// open but where the warm-up is what they look at.
export const quickPageUrl = `${pageUrl}?warm-up=no`;

export function runTool(args) {
  const run = spawnSync(tool, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
  // 1: an input not read at all; 3: read, but with damage.
  assert.ok([0, 1, 3].includes(run.status), `zivirozo ${args.join(' ')}: ${run.stderr}`);
  return run;
}

// What the tool says to a command line it refuses (exit code 2).
export function toolUsageError(args) {
  const run = spawnSync(tool, args, { encoding: 'utf8' });
  assert.equal(run.status, 2, `zivirozo ${args.join(' ')}: ${run.stderr}`);
  return run.stderr;
}

export const toolJson = (args) => runTool(['--format', 'json', ...args]).stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));

// The tool's first `count` events of a log, and no more of its output read.
export function toolJsonHead(path, count) {
  const run = spawnSync('sh', ['-c', `"$0" --format json "$1" | head -n ${count}`, tool, path], { encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The tool's problem lines for an input, as the page words them.
export function toolProblems(path, stderr) {
  const prefix = `zivirozo: ${path}: `;
  return stderr.split('\n').filter((line) => line.startsWith(prefix) && !/ records? read/.test(line))
    .map((line) => `${basename(path)}: ${line.slice(prefix.length)}`);
}


// The page's JSON Lines against the tool's: the same records in the same
// order, every field equal; the page names the file without its folder.
export function assertSameEvents(pageEvents, toolEvents) {
  assert.equal(pageEvents.length, toolEvents.length, 'decoded events');
  for (let i = 0; i < toolEvents.length; ++i) {
    const expected = { ...toolEvents[i], file: toolEvents[i].file === null ? null : basename(toolEvents[i].file) };
    assert.deepEqual(pageEvents[i], expected, `record ${expected.record}`);
  }
}

// The page's outcome against the tool's exit code for the same inputs.

// The page's outcome (#outcome's data-outcome) for the tool's exit code.
export const OUTCOME_OF_EXIT = { 0: 'complete', 3: 'damaged', 1: 'not read' };

// The tool's --summary of some inputs, as the page's overview tables show
// it: over all inputs first (the one input, when there is one), then each
// input's own, each a list of rows of cells.
export function toolOverview(paths) {
  const lines = runTool(['--summary', '--format', 'json', ...paths]).stdout.split('\n').filter(Boolean);
  const time = (iso) => iso.replace('T', ' ').replace('Z', '');
  const tables = new Map();
  for (const row of lines.map((line) => JSON.parse(line))) {
    if (!tables.has(row.summary_of)) tables.set(row.summary_of, []);
    tables.get(row.summary_of).push([row.computer || 'none named', row.adapter ?? 'no adapter named', row.family, row.event, String(row.count),
      time(row.first_seen), time(row.last_seen)]);
  }
  // An input without rows of its own (all its events read before) is an empty table.
  return paths.length === 1 ? [tables.get(paths[0])] : [tables.get('(all inputs)'), ...paths.map((path) => tables.get(path) ?? [])];
}

// A copy of an ANSI record file `source` with a broken record in the middle
// and a cut-off end, written to `path`.
// An .evtx as a log not closed cleanly leaves it: its header marked dirty
// (the flag lies outside the header's checksum), its file reaching past its
// chunks into space it had not used yet.
export function writeDirtyLog(source, path) {
  const bytes = readFileSync(source);
  bytes[120] |= 1;
  writeFileSync(path, Buffer.concat([bytes, Buffer.alloc(65536, 0xaa)]));
  return path;
}

export function writeDamagedLog(source, path) {
  const bytes = readFileSync(source);
  const damaged = Buffer.from(bytes.subarray(0, bytes.length - 100));
  damaged.writeUInt32LE(0x12345678, 40_000 - (40_000 % 4)); // somewhere inside a record
  let at = 0;
  for (let i = 0; i < 700; ++i) at += damaged.readUInt32LE(at);
  damaged.write('XXXX', at + 4); // the signature of record 701
  writeFileSync(path, damaged);
  return path;
}
