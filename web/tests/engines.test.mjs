// The page's core in each browser engine (engines.mjs): Chromium, Firefox and
// WebKit, each opening build/web/zivirozo.html from disk. The exports against
// the tool's output, the overview against its --summary, cancelling, damaged
// and foreign files, the page's policy, and accessibility; every test also
// checks that no request left the page and that nothing reached the console
// as an error. page.test.mjs goes further in Chromium.
//   node --test web/tests/      (after scripts/build.sh dev and scripts/build.sh web)
// ZIVIROZO_ENGINES picks engines: "firefox webkit", say.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ENGINES, launch } from './engines.mjs';
import {
  assertSameEvents, mklog, mkrecords, OUTCOME_OF_EXIT, pageUrl, quickPageUrl, root, runTool, toolJsonHead, toolOverview, toolProblems,
  writeDamagedLog, writeDirtyLog,
} from './tool.mjs';

const engines = (process.env.ZIVIROZO_ENGINES ?? Object.keys(ENGINES).join(' ')).split(/\s+/).filter(Boolean);
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let directory;
const file = (name) => join(directory, name);
const example = (name) => join(root, 'examples', name);

before(() => {
  directory = mkdtempSync(join(tmpdir(), 'zivirozo-engines-'));
  execFileSync(mkrecords, ['2000', '1', file('records-2k.bin')]);
  execFileSync(mkrecords, ['1000000', '5', file('records-1m.bin')]);
  execFileSync(mkrecords, ['200000', '3', file('records-200k.bin')]);
  execFileSync(mklog, ['-n', '100000', '-s', '3', file('system-100k.evtx')]);
  writeDirtyLog(file('system-100k.evtx'), file('dirty-100k.evtx'));
  execFileSync(mklog, ['-n', '160000', '-s', '4', file('system-160k.evt')]);
  // The same kind of log as Event Viewer saves it as XML, in UTF-16.
  execFileSync(mklog, ['-n', '20000', '-s', '5', '--utf16', file('system-20k.xml')]);
  writeDamagedLog(file('records-2k.bin'), file('damaged.bin'));
});

after(() => {
  if (directory) rmSync(directory, { recursive: true, force: true });
});

// In the page: what it is doing, and what it shows.
const state = () => document.body.dataset.state;
const isIdle = () => document.body.dataset.state === 'idle';
const click = (selector) => document.querySelector(selector).click();
const texts = (selector) => [...document.querySelectorAll(selector)].map((node) => node.textContent);
const overviewTables = () => [...document.querySelectorAll('#overview table.overview')].map((table) => [...table.tBodies[0].rows]
  .map((row) => [...row.cells].map((cell, index) => (index === 4 ? cell.textContent.replaceAll(',', '') : cell.textContent))));
const downloadText = async (name) => window.zivirozoDownloads.get(name)?.text() ?? null;

// Clicks an export button and gives what it downloaded.
async function exported(page, json) {
  const name = json ? 'zivirozo-events.jsonl' : 'zivirozo-events.txt';
  await page.evaluate(() => window.zivirozoDownloads.clear());
  await page.evaluate(click, json ? '#export-json' : '#export-text');
  await page.waitFor((wanted) => window.zivirozoDownloads.has(wanted), name, 60_000);
  return page.evaluate(downloadText, name);
}

const jsonLines = (text) => text.split('\n').filter(Boolean).map((line) => JSON.parse(line));

for (const engine of engines) {
  describe(engine, () => {
    let browser;

    before(async () => {
      browser = await launch(engine, pageUrl);
    });

    after(async () => {
      await browser?.quit();
    });

    // A fresh page, ready; check() asserts that nothing but the page itself
    // and its worker's blob was requested, and that nothing reached the
    // console as an error (but what `expectedErrors` matches).
    // The page opens without its warm-up (quickPageUrl) where `warmUp` is not asked for.
    async function openPage({ expectedErrors = null, workerPrelude = null, warmUp = false } = {}) {
      const page = await browser.open({ workerPrelude, url: warmUp ? pageUrl : quickPageUrl });
      await page.waitFor(isIdle, undefined, 60_000);
      page.check = async () => {
        // data: URLs are in the browser already (Firefox loads a font of its own as one).
        const foreign = (await page.requests()).filter((url) => url !== pageUrl && url !== quickPageUrl && !/^(blob|data):/.test(url));
        assert.deepEqual(foreign, [], 'requests that left the page');
        assert.deepEqual((await page.errors()).filter((text) => !expectedErrors?.test(text)), [], 'console errors');
        await page.close();
      };
      return page;
    }

    async function pick(page, paths) {
      await page.choose(paths);
      await page.waitFor(() => document.body.dataset.state === 'reading' || document.getElementById('read-time').dataset.ms !== undefined
        || document.querySelector('#problems li') !== null, undefined, 60_000);
      await page.waitFor(isIdle);
    }

    // Both exports byte for byte as the tool writes them (but for the file's
    // folder), the JSON Lines field by field too, the overview as the tool's
    // --summary and the outcome as its exit code. Gives the page, to be checked.
    async function assertDecodesAsTool(path, options = {}) {
      const page = await openPage(options);
      await pick(page, [path]);
      const toolRun = runTool(['--format', 'json', path]);
      const toolEvents = jsonLines(toolRun.stdout);
      assert.ok(toolEvents.length > 0, 'the log holds adapter events');
      assert.equal(await page.evaluate(() => document.getElementById('outcome').dataset.outcome), OUTCOME_OF_EXIT[toolRun.status]);
      const pageLines = await exported(page, true);
      assert.equal(pageLines, toolRun.stdout.replaceAll(JSON.stringify(path), JSON.stringify(basename(path))));
      assertSameEvents(jsonLines(pageLines), toolEvents);
      let text = runTool([path]).stdout;
      text = text.replaceAll(path, basename(path));
      assert.equal(await exported(page, false), text);
      assert.deepEqual(await page.evaluate(overviewTables), toolOverview([path]));
      return page;
    }

    test('the page reads .evtx, .evt, ANSI event records and XML exports, once warmed up', async () => {
      const page = await openPage({ warmUp: true });
      assert.deepEqual((await page.evaluate(() => document.body.dataset.formats)).split(' ').sort(), ['evt', 'evtx', 'records', 'xml']);
      await page.check();
    });

    for (const path of [example('system-sample.evtx'), example('system-sample.evt'), file('system-100k.evtx'), file('dirty-100k.evtx'), file('system-160k.evt'), file('records-200k.bin'),
      file('system-20k.xml')]) {
      test(`${basename(path)} decodes as the tool decodes it`, async () => (await assertDecodesAsTool(path)).check());
    }

    // The ways a worker reads a file where the engine lets it choose (see
    // file_access.js), each taken away in turn by a prelude. WebKit's worker
    // may not read a file that the page chose from disk, so the page hands it
    // over in slices; here the worker is made unable to. With WebAssembly's
    // promise integration the slices are asked for as the module reads.
    // Without it, a log is read a step at a time (a range of chunks, a
    // stretch of the file), each step's slices handed over before the module
    // reads it, so findings arrive before the last slice is asked for (an
    // .evt's end-of-file record is read first, so its log here has three);
    // a log of one step has its slice handed over first. A worker that may
    // read the file but cannot wait reads it synchronously, and asks the
    // page for nothing.
    const refuse = "for (const read of ['arrayBuffer', 'stream', 'text']) Blob.prototype[read] = () => { throw new DOMException('refused', 'NotReadableError'); };\n"
      + "if (self.FileReaderSync) FileReaderSync.prototype.readAsArrayBuffer = () => { throw new DOMException('refused', 'NotReadableError'); };\n";
    const cannotWait = 'delete WebAssembly.Suspending;\n';
    for (const { name, path, prelude, fromPage, findingsBeforeLastSlice } of [
      { name: 'the page hands it over, asked for as read', path: file('system-100k.evtx'), prelude: refuse, fromPage: true },
      { name: 'the page hands it over a range at a time', path: file('system-100k.evtx'), prelude: `${refuse}${cannotWait}`, fromPage: true, findingsBeforeLastSlice: true },
      { name: 'the page hands over an .evtx not closed cleanly a step at a time', path: file('dirty-100k.evtx'), prelude: `${refuse}${cannotWait}`, fromPage: true, findingsBeforeLastSlice: true },
      { name: 'the page hands over ANSI records a step at a time', path: file('records-200k.bin'), prelude: `${refuse}${cannotWait}`, fromPage: true, findingsBeforeLastSlice: true },
      { name: 'the page hands over an XML export a step at a time', path: file('system-20k.xml'), prelude: `${refuse}${cannotWait}`, fromPage: true, findingsBeforeLastSlice: true },
      { name: 'the page hands over an .evt a step at a time', path: file('system-160k.evt'), prelude: `${refuse}${cannotWait}`, fromPage: true, findingsBeforeLastSlice: true },
      { name: 'the page hands over a log of one step whole', path: example('system-sample.evt'), prelude: `${refuse}${cannotWait}`, fromPage: true, findingsBeforeLastSlice: false },
      { name: 'the worker reads it synchronously', path: file('system-100k.evtx'), prelude: cannotWait, fromPage: false },
    ]) {
      test(`a worker that cannot wait or may not read the file: ${name}`, { skip: engine === 'webkit' && 'WebKit runs no script before the page\'s: its own way is the tests above' }, async () => {
        const page = await assertDecodesAsTool(path, { workerPrelude: prelude });
        // Each 16 MiB slice once, or none.
        assert.equal(await page.evaluate(() => window.zivirozoSlicesAsked), fromPage ? Math.ceil(statSync(path).size / (16 << 20)) : 0);
        if (findingsBeforeLastSlice !== undefined) {
          const said = await page.evaluate(() => window.zivirozoWorkerSaid);
          assert.equal(said.indexOf('batch') < said.lastIndexOf('slice-wanted'), findingsBeforeLastSlice, said.join(' '));
        }
        await page.check();
      });
    }

    // Cancelled once its first events are in: a million records take seconds
    // more to read. What is shown afterwards is where the tool's output starts,
    // and the page reads on.
    test('cancel stops a read where it is', async () => {
      const path = file('records-1m.bin');
      const page = await openPage();
      await page.choose([path]);
      await page.waitFor(() => document.getElementById('progress').value > 0);
      await page.evaluate(click, '#cancel');
      await page.waitFor(isIdle);
      assert.deepEqual(await page.evaluate(texts, '#problems li.note'), ['records-1m.bin: reading was cancelled; the events read so far are shown']);
      const shownText = await page.evaluate(() => document.getElementById('shown-count').textContent);
      const shown = Number(shownText.match(/^([\d,]+) of/)[1].replaceAll(',', ''));
      const decoded = Number(runTool(['--quiet', '--summary', path]).stdout.match(/^Summary of .*: ([\d]+) adapter events$/m)[1]);
      assert.ok(shown > 0 && shown < decoded, `${shown} of the log's ${decoded} events shown: the read was cut short`);
      // Longer than the page waits between redraws while reading (2 s): nothing more arrives.
      await new Promise((done) => setTimeout(done, 2500));
      assert.equal(await page.evaluate(() => document.getElementById('shown-count').textContent), shownText);
      assertSameEvents(jsonLines(await exported(page, true)), toolJsonHead(path, shown));
      await pick(page, [file('records-2k.bin')]);
      assert.equal(await page.evaluate(() => document.getElementById('picked').textContent), 'records-1m.bin, records-2k.bin');
      await page.check();
    });

    test('a damaged log: its problems as the tool words them', async () => {
      const path = file('damaged.bin');
      const page = await openPage();
      await pick(page, [path]);
      const run = runTool(['--format', 'json', path]);
      const expected = toolProblems(path, run.stderr);
      assert.ok(expected.length >= 2, run.stderr);
      assert.deepEqual(await page.evaluate(texts, '#problems li:not(.counts)'), expected);
      assert.equal(await page.evaluate(() => document.getElementById('outcome').dataset.outcome), OUTCOME_OF_EXIT[3]);
      assertSameEvents(jsonLines(await exported(page, true)), jsonLines(run.stdout));
      await page.check();
    });

    test('files that hold no event log are not read, as the tool says', async () => {
      const paths = [['notes.txt', 'nothing to see here\n'], ['empty.evtx', ''], ['short.bin', 'LfLe']].map(([name, bytes]) => {
        writeFileSync(file(name), bytes);
        return file(name);
      });
      const page = await openPage();
      await pick(page, paths);
      const run = runTool(paths);
      assert.equal(run.status, 1);
      assert.deepEqual(await page.evaluate(texts, '#problems li:not(.counts)'), paths.flatMap((path) => toolProblems(path, run.stderr)));
      assert.equal(await page.evaluate(() => document.getElementById('outcome').dataset.outcome), OUTCOME_OF_EXIT[1]);
      await page.check();
    });

    test('the page\'s policy refuses every connection, image and frame', async () => {
      const page = await openPage({ expectedErrors: /Content.Security.Policy|Refused to|blocked/i });
      const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
      assert.match(policy, /^default-src 'none';/);
      assert.doesNotMatch(policy, /https?:|\*|'unsafe-inline'|'unsafe-eval'/);
      const refused = await page.evaluate(async () => {
        const seen = [];
        document.addEventListener('securitypolicyviolation', (event) => seen.push(event.effectiveDirective));
        await fetch('https://example.invalid/').catch(() => {});
        const image = new Image();
        image.src = 'https://example.invalid/pixel.png';
        document.body.append(Object.assign(document.createElement('iframe'), { src: 'https://example.invalid/' }));
        try { new WebSocket('wss://example.invalid/'); } catch { /* refused at once */ }
        await new Promise((done) => setTimeout(done, 500));
        return [...new Set(seen)].sort();
      });
      assert.deepEqual(refused, ['connect-src', 'frame-src', 'img-src']);
      await page.check();
    });

    // axe-core's checks on the page with a log loaded, its details open.
    test('accessibility: no serious or critical violation, a log loaded', async () => {
      const page = await openPage();
      await pick(page, [example('system-sample.evtx')]);
      await page.evaluate(() => { document.getElementById('hex-paste').open = true; });
      await page.inject(axeSource);
      const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
        .filter((violation) => ['serious', 'critical'].includes(violation.impact))
        .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
      assert.deepEqual(violations, []);
      await page.check();
    });
  });
}
