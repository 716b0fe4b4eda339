// The page in a real browser: Debian's Chromium, headless, driven by
// playwright-core, opening build/web/zivirozo.html from disk. Every check
// compares the page with the native tool on the same input; every test also
// checks that no request left the page and that nothing reached the console
// as an error.
// The core scenarios run in Firefox and WebKit too (engines.test.mjs).
//   node --test web/tests/      (after scripts/build.sh dev and scripts/build.sh web)
// ZIVIROZO_DEV_BUILD and ZIVIROZO_WEB_BUILD name other build folders.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import {
  assertSameEvents, mklog, mkrecords, OUTCOME_OF_EXIT, pageUrl, quickPageUrl, root, runTool, toolJson, toolJsonHead, toolOverview,
  toolProblems, toolUsageError, webBuild, writeDamagedLog,
} from './tool.mjs';

let browser;
let directory;
let formats = [];

const file = (name) => join(directory, name);

// A fresh page whose requests and console errors are recorded; check() asserts
// that nothing but the page itself and its worker's blob was requested (a
// request that the page's policy stopped never left the browser).
// `workerPrelude`: script that runs in the page's worker before its own;
// `ready: false` does not wait for the page to say it is ready;
// `countBatches`: window.batchesFromWorkers counts the batches of events that
// any worker of the page sends it.
async function openPage({ expectedErrors = null, workerPrelude = null, ready = true, countBatches = false, warmUp = false } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  if (countBatches) {
    await page.addInitScript(() => {
      window.batchesFromWorkers = 0;
      window.Worker = class extends window.Worker {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', ({ data }) => { if (data?.type === 'batch') window.batchesFromWorkers += 1; });
        }
      };
    });
  }
  if (workerPrelude !== null) {
    // The page makes its worker from a script Blob: the prelude is put in front of it.
    await page.addInitScript((prelude) => {
      const createObjectURL = URL.createObjectURL;
      URL.createObjectURL = (blob) => createObjectURL(blob.type === 'text/javascript' ? new Blob([prelude, blob], { type: blob.type }) : blob);
    }, workerPrelude);
  }
  const requests = [];
  const errors = [];
  const blocked = new Set(); // requests the policy stopped inside the browser
  page.on('request', (request) => requests.push(request));
  page.on('requestfailed', (request) => {
    if (/^(csp|net::ERR_BLOCKED_BY_CSP)$/.test(request.failure()?.errorText ?? '')) blocked.add(request);
  });
  page.on('console', (message) => {
    if (message.type() === 'error' && !expectedErrors?.test(message.text())) errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(warmUp ? pageUrl : quickPageUrl);
  if (ready) await page.waitForFunction(() => document.body.dataset.state === 'idle');
  return {
    page,
    async check() {
      const foreign = requests.filter((request) => !blocked.has(request)).map((request) => request.url())
        .filter((url) => url !== pageUrl && url !== quickPageUrl && !url.startsWith('blob:'));
      assert.deepEqual(foreign, [], 'requests that left the page');
      assert.deepEqual(errors, [], 'console errors');
      await context.close();
    },
  };
}

async function waitIdle(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'idle', null, { timeout: 300_000 });
}

async function pick(page, paths) {
  await page.setInputFiles('#file-picker', paths);
  await waitIdle(page);
}

// Drops files on the page as a user's drag and drop does.
async function drop(page, path) {
  const bytes = readFileSync(path).toString('base64');
  const transfer = await page.evaluateHandle(({ name, bytes: text }) => {
    const data = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const dataTransfer = new DataTransfer();
    dataTransfer.items.add(new File([data], name));
    return dataTransfer;
  }, { name: basename(path), bytes });
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer: transfer });
  await waitIdle(page);
}

async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  return readFileSync(await download.path(), 'utf8');
}

const exportedJson = async (page) => (await downloaded(page, '#export-json')).split('\n').filter(Boolean).map((line) => JSON.parse(line));
async function assertSameOutcome(page, toolRun) {
  assert.equal(await page.$eval('#outcome', (node) => node.dataset.outcome), OUTCOME_OF_EXIT[toolRun.status]);
}

// The rows of every overview table on the page, in the order shown.
async function overviewTables(page) {
  return page.$$eval('#overview table.overview', (tables) => tables.map((table) => [...table.tBodies[0].rows].map((row) =>
    [...row.cells].map((cell, index) => (index === 4 ? cell.textContent.replaceAll(',', '') : cell.textContent)))));
}

// A log the page should decode as the tool does: its JSON Lines byte for byte
// (but for the file's folder), field by field, and its overview as the
// tool's --summary.
async function assertDecodesAsTool(path, pageOptions = {}) {
  const { page, check } = await openPage(pageOptions);
  await pick(page, [path]);
  const toolRun = runTool(['--format', 'json', path]);
  const toolLines = toolRun.stdout;
  const toolEvents = toolLines.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  assert.ok(toolEvents.length > 0, 'the log holds adapter events');
  await assertSameOutcome(page, toolRun);
  const pageLines = await downloaded(page, '#export-json');
  assert.equal(pageLines, toolLines.replaceAll(JSON.stringify(path), JSON.stringify(basename(path))));
  assertSameEvents(pageLines.split('\n').filter(Boolean).map((line) => JSON.parse(line)), toolEvents);
  assert.deepEqual(await overviewTables(page), toolOverview([path]));
  await check();
}

before(async () => {
  directory = mkdtempSync(join(tmpdir(), 'zivirozo-web-'));
  // Debian's browser, never a downloaded one; playwright gives it a new,
  // empty profile of its own.
  browser = await chromium.launch({
    executablePath: process.env.ZIVIROZO_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const { page, check } = await openPage();
  formats = (await page.evaluate(() => document.body.dataset.formats)).split(' ');
  await check();
  execFileSync(mkrecords, ['2000', '1', file('records-2k.bin')]);
  execFileSync(mkrecords, ['100000', '7', file('records-100k.bin')]);
  execFileSync(mkrecords, ['1000000', '5', file('records-1m.bin')]);
});

after(async () => {
  await browser?.close();
  if (directory) rmSync(directory, { recursive: true, force: true });
});

describe('logs decode as the native tool decodes them', () => {
  test('the page reads .evtx, .evt, ANSI event records and XML exports, as the tool does', () => {
    assert.deepEqual([...formats].sort(), ['evt', 'evtx', 'records', 'xml']);
  });

  test('ANSI event records', () => assertDecodesAsTool(file('records-2k.bin')));

  for (const name of ['system-sample.evtx', 'system-sample.evt']) {
    test(`the example ${name}`, () => assertDecodesAsTool(join(root, 'examples', name)));
  }

  for (const extension of ['.evtx', '.evt']) {
    test(`a generated log of 100,000 records (${extension})`, async () => {
      const path = file(`system-100k${extension}`);
      execFileSync(mklog, ['-n', '100000', '-s', '3', path]);
      await assertDecodesAsTool(path);
    });
  }

  test('100,000 ANSI records: the list holds only what is on screen, and its end is the log\'s end', async () => {
    const path = file('records-100k.bin');
    const { page, check } = await openPage();
    await pick(page, [path]);
    const toolEvents = toolJson([path]);
    assertSameEvents(await exportedJson(page), toolEvents);
    assert.ok(await page.$$eval('#event-list .event', (items) => items.length) < 100, 'events in the document');
    await page.$eval('#event-list', (list) => { list.scrollTop = list.scrollHeight; });
    // The list draws what is on screen once the scroll event comes, a frame later.
    await page.waitForFunction((record) => document.querySelector('#event-list .event:last-child h3')?.textContent
      .startsWith(`Record ${record}, `), toolEvents.at(-1).record);
    const lastHeader = await page.$eval('#event-list .event:last-child h3', (header) => header.textContent);
    assert.match(lastHeader, new RegExp(`^Record ${toolEvents.at(-1).record}, `));
    await page.waitForFunction(() => document.getElementById('read-time').dataset.ms !== undefined);
    assert.match(await page.textContent('#read-time'), /^Read and shown in \d+\.\d\d s\.$/);
    await check();
  });

  // The worker warms its decoder up before the page says it is ready; a
  // file chosen meanwhile waits for the module, then has it to itself.
  test('a file chosen as the page opens', async () => {
    const path = join(root, 'examples', 'system-sample.evtx');
    const { page, check } = await openPage({ ready: false, warmUp: true });
    await pick(page, [path]);
    assertSameEvents(await exportedJson(page), toolJson([path]));
    await check();
  });

  // Browsers in which WebAssembly cannot wait for a promise read the file in
  // slices of 16 MiB, synchronously; Chromium can, so the test takes that away.
  for (const extension of ['.evtx', '.evt']) {
    test(`a generated log of 100,000 records (${extension}), read in slices`, async () => {
      const path = file(`system-100k-slices${extension}`);
      execFileSync(mklog, ['-n', '100000', '-s', '4', path]);
      await assertDecodesAsTool(path, { workerPrelude: 'delete WebAssembly.Suspending;\n' });
    });
  }
});

describe('privacy', () => {
  test('the page\'s policy refuses every connection, image and frame from anywhere', async () => {
    const { page, check } = await openPage({ expectedErrors: /Content Security Policy/ });
    const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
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
    await check();
  });
});

describe('views', () => {
  test('text export equals the tool\'s text output', async () => {
    const path = file('records-2k.bin');
    const { page, check } = await openPage();
    await pick(page, [path]);
    assert.equal(await downloaded(page, '#export-text'), runTool([path]).stdout);
    await check();
  });

  test('a timeline bar and the filters narrow the list to their events', async () => {
    const path = file('records-2k.bin');
    const toolEvents = toolJson([path]);
    // The tool's adapter of an event (the test's logs are ASCII).
    const adapterOf = (event) => (event.strings.length === 1 ? event.strings[0] : null);
    const { page, check } = await openPage();
    await pick(page, [path]);
    const bars = await page.$$('#timeline .bar');
    // The first row's first bar and one in the middle.
    const adapters = [];
    for (const bar of [bars[0], bars[Math.floor(bars.length / 2)]]) {
      await bar.click();
      const value = await page.$eval('#filter-adapter', (select) => select.value);
      const adapter = value === '-' ? null : value.slice(1);
      adapters.push(adapter);
      const [from, to] = await page.$$eval(['#filter-from', '#filter-to'].join(','), (inputs) => inputs.map((input) => `${input.value}Z`));
      const inBar = toolEvents.filter((event) => adapterOf(event) === adapter && event.time >= from && event.time <= to);
      assert.ok(inBar.length > 0);
      assertSameEvents(await exportedJson(page), inBar);
    }
    assert.deepEqual(adapters.map((adapter) => adapter === null), [true, false], 'the row of the events that name no adapter comes first');

    await page.click('#filter-clear');
    await page.selectOption('#filter-family', '=Tessvik');
    await page.fill('#filter-text', 'doorbell');
    const found = await exportedJson(page);
    const expected = toolEvents.filter((event) => event.source === 'Tessvik' && event.text.toLowerCase().includes('doorbell'));
    assert.ok(expected.length > 0);
    assertSameEvents(found, expected);
    await check();
  });

  test('the From and To boxes take times as the tool\'s --since and --until do', async () => {
    const path = file('records-2k.bin');
    const toolEvents = toolJson([path]);
    const minute = toolEvents[Math.floor(toolEvents.length / 2)].time.slice(0, 16);
    const { page, check } = await openPage();
    await pick(page, [path]);
    // A minute in To is all of that minute, as --until takes it.
    const inMinute = toolJson(['--since', minute, '--until', minute, path]);
    assert.ok(inMinute.some((event) => !event.time.endsWith(':00Z')), 'events after the minute\'s first second');
    await page.fill('#filter-from', minute);
    await page.fill('#filter-to', minute);
    await page.waitForFunction((count) => document.getElementById('shown-count').textContent.startsWith(`${count} of`), inMinute.length);
    assertSameEvents(await exportedJson(page), inMinute);
    // To before From is refused at the box, in the tool's words.
    const later = toolEvents.find((event) => event.time.slice(0, 16) > minute).time.slice(0, 16);
    const refused = toolUsageError(['--since', later, '--until', minute, path]).split('\n')[0];
    await page.fill('#filter-from', later);
    await page.waitForFunction(() => document.getElementById('filter-from').validationMessage !== '');
    const said = await page.$eval('#filter-from', (box) => box.validationMessage);
    assert.equal(`zivirozo: --since: ${said.replace(' until ', ' --until ')}`, refused);
    await check();
  });

  test('several inputs at once: each in the order given, under its own name', async () => {
    const paths = [file('records-2k.bin'), file('records-100k.bin')];
    const { page, check } = await openPage();
    await pick(page, paths);
    assertSameEvents(await exportedJson(page), toolJson(paths));
    let text = runTool(paths).stdout;
    for (const path of paths) text = text.replaceAll(`==> ${path} <==`, `==> ${basename(path)} <==`);
    assert.equal(await downloaded(page, '#export-text'), text);
    const inputs = await page.$$eval('#overview details.input-overview summary', (items) => items.map((item) => item.textContent));
    assert.deepEqual(inputs, paths.map((path) => basename(path)));
    assert.deepEqual(await overviewTables(page), toolOverview(paths));
    await check();
  });

  // Bundles as customers send them: each member an input, named as the tool
  // names it. The zip is written by Debian's Python.
  test('a gzip and a zip file are read member by member, as the tool reads them', async () => {
    const gz = file('system-sample.evtx.gz');
    writeFileSync(gz, gzipSync(readFileSync(join(root, 'examples', 'system-sample.evtx'))));
    const zip = file('case.zip');
    execFileSync('/usr/bin/python3', ['-c', `import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as bundle:
    bundle.write(sys.argv[2], "logs/system-sample.evt")
    bundle.write(sys.argv[3], "records.bin")`, zip, join(root, 'examples', 'system-sample.evt'), file('records-2k.bin')]);
    const paths = [gz, zip];
    const { page, check } = await openPage();
    await pick(page, paths);
    assertSameEvents(await exportedJson(page), toolJson(paths));
    const inputs = await page.$$eval('#overview details.input-overview summary', (items) => items.map((item) => item.textContent));
    assert.deepEqual(inputs, ['system-sample.evtx.gz:system-sample.evtx', 'case.zip:logs/system-sample.evt', 'case.zip:records.bin']);
    assert.deepEqual((await overviewTables(page))[0], toolOverview(paths)[0]);
    await check();
  });

  // A log's signature, then 200 MiB of zeros: a thousand times its packed size.
  test('a bundle that unpacks without end is refused, as a decompression bomb', async () => {
    const bomb = file('bomb.evtx.gz');
    const bytes = Buffer.alloc(200 * 2 ** 20);
    bytes.write('ElfFile', 0, 'latin1');
    writeFileSync(bomb, gzipSync(bytes));
    const { page, check } = await openPage();
    await pick(page, [bomb]);
    const problems = await page.$$eval('#problems li:not(.counts)', (items) => items.map((item) => item.textContent));
    assert.deepEqual(problems, ['bomb.evtx.gz:bomb.evtx: refused: it unpacks to more than 1000 times its size, ' +
      'as a decompression bomb would; unpack it yourself if it is a real log']);
    assert.equal(await page.$eval('#outcome', (node) => node.dataset.outcome), 'not read');
    await check();
  });

  // A bundle that holds one log three times: as .evtx, as .evt, and a copy.
  test('a log given again shows and counts its events once, as the tool does', async () => {
    const copy = file('copy-of-sample.evtx');
    writeFileSync(copy, readFileSync(join(root, 'examples', 'system-sample.evtx')));
    const paths = [join(root, 'examples', 'system-sample.evtx'), join(root, 'examples', 'system-sample.evt'), copy];
    const { page, check } = await openPage();
    await pick(page, paths);
    assert.equal(await page.textContent('#picked'), 'system-sample.evtx, system-sample.evt, copy-of-sample.evtx');
    const expected = toolJson(paths);
    assert.equal(expected.length, toolJson([paths[0]]).length);
    assertSameEvents(await exportedJson(page), expected);
    assert.deepEqual(await overviewTables(page), toolOverview(paths));
    // Each input's counts in the tool's words, where its duplicates were read
    // before too, then the closing ones: the page names its inputs by their
    // file names.
    const counts = await page.$$eval('#problems li.counts', (items) => items.map((item) => item.textContent));
    const countsOf = (line) => line.match(/\d+ records? read.*/)[0];
    const toolCounts = runTool(paths).stderr.split('\n')
      .filter((line) => / records? read/.test(line))
      .map((line) => paths.reduce((text, path) => text.replaceAll(path, basename(path)), countsOf(line)));
    assert.deepEqual(counts.map(countsOf), toolCounts);
    assert.match(counts[2], /, 29 duplicates skipped \(read before from system-sample\.evtx\)$/);
    await check();
  });

  // Cancelled once its first events are in: a million records take seconds
  // more to read, far longer than a click. Nothing more of that read arrives
  // or is shown afterwards, and what is shown is where the tool's output starts.
  test('cancel stops a read where it is; the page reads on afterwards', async () => {
    const path = file('records-1m.bin');
    const { page, check } = await openPage({ countBatches: true });
    await page.setInputFiles('#file-picker', path);
    await page.waitForFunction(() => document.getElementById('progress').value > 0);
    await page.click('#cancel');
    await waitIdle(page);
    const notes = await page.$$eval('#problems li.note', (items) => items.map((item) => item.textContent));
    assert.deepEqual(notes, ['records-1m.bin: reading was cancelled; the events read so far are shown']);
    // Sampled for longer than the page waits between redraws while reading (2 s).
    const sample = () => page.evaluate(() => [document.getElementById('shown-count').textContent, window.batchesFromWorkers]);
    const [shownText, batches] = await sample();
    for (let i = 0; i < 6; ++i) {
      await new Promise((done) => setTimeout(done, 500));
      assert.deepEqual(await sample(), [shownText, batches], 'shown events and batches received after the cancel');
    }
    const shown = Number(shownText.match(/^([\d,]+) of/)[1].replaceAll(',', ''));
    const decoded = Number(runTool(['--quiet', '--summary', path]).stdout.match(/^Summary of .*: ([\d]+) adapter events$/m)[1]);
    assert.ok(shown > 0 && shown < decoded, `${shown} of the log's ${decoded} events shown: the read was cut short`);
    assertSameEvents(await exportedJson(page), toolJsonHead(path, shown));

    const later = file('records-2k.bin');
    await pick(page, [later]);
    // Every file given, the cancelled one too.
    assert.equal(await page.textContent('#picked'), 'records-1m.bin, records-2k.bin');
    const exported = await exportedJson(page);
    assertSameEvents(exported.filter((event) => event.file === basename(later)), toolJson([later]));
    await check();
  });

  test('keyboard and a narrow window', async () => {
    const { page, check } = await openPage();
    await page.setViewportSize({ width: 400, height: 800 });
    // The file picker is the first stop of the Tab key.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'file-picker');
    const chooser = page.waitForEvent('filechooser');
    // The browser takes the file chooser over only once asked: a round trip
    // makes sure it was asked before the key is pressed.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    await page.keyboard.press('Enter');
    await (await chooser).setFiles(file('records-2k.bin'));
    await waitIdle(page);
    await page.waitForSelector('#events-section:not([hidden])');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'the page fits the window');
    await page.focus('#timeline .bar[tabindex="0"]');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    const label = await page.$eval('#timeline .bar.selected', (bar) => bar.getAttribute('aria-label'));
    const shown = await page.$eval('#shown-count', (count) => count.textContent);
    assert.equal(label.match(/: ([\d,]+) events from/)[1], shown.match(/^([\d,]+) of/)[1]);
    await check();
  });

  // What a narrow window cut off: the overview's seven columns and the event
  // headers. At 400 px nothing is wider than the window but inside a box that
  // scrolls (the decoded text keeps its columns), the overview's cells and
  // the headers are whole; at 1280 px the overview is a table and every header
  // one line, as before. Screenshots of both are kept in build/web/.
  for (const { width, names, picked } of [
    { width: 400, names: ['records-2k.bin', 'system-sample.evtx'], picked: 'records-2k.bin, system-sample.evtx' },
    { width: 1280, names: ['records-2k.bin', 'system-sample.evtx', 'system-sample.evt', 'copy-of-sample.evtx'], picked: '4 files' },
  ]) {
    test(`at ${width} px the page fits its window, and the picker says what was read`, async () => {
      writeFileSync(file('copy-of-sample.evtx'), readFileSync(join(root, 'examples', 'system-sample.evtx')));
      const paths = names.map((name) => (name.startsWith('system-') ? join(root, 'examples', name) : file(name)));
      const { page, check } = await openPage();
      await page.setViewportSize({ width, height: 900 });
      assert.equal(await page.textContent('#picked'), 'No file read yet');
      await pick(page, paths);
      await page.waitForSelector('#events-section:not([hidden])');
      assert.equal(await page.textContent('#picked'), picked);
      await page.screenshot({ path: join(webBuild, `page-${width}.png`), fullPage: true });
      const layout = await page.evaluate(() => {
        const scrolls = (node) => ['auto', 'scroll'].includes(getComputedStyle(node).overflowX);
        const outside = (rect) => rect.width > 0 && (rect.left < -0.5 || rect.right > window.innerWidth + 0.5);
        const describe = (node) => `${node.tagName.toLowerCase()}${node.id ? `#${node.id}` : ''}.${node.className}`;
        const tooWide = [];
        for (const node of document.body.querySelectorAll('*')) {
          if (!outside(node.getBoundingClientRect())) continue;
          let box = node.parentElement;
          while (box !== null && !scrolls(box)) box = box.parentElement;
          if (box === null || outside(box.getBoundingClientRect())) tooWide.push(describe(node));
        }
        const cells = [...document.querySelectorAll('#overview table.overview td')].filter((cell) => cell.getClientRects().length > 0);
        const headers = [...document.querySelectorAll('#event-list .event-header')];
        return {
          pageWidth: document.documentElement.scrollWidth,
          tooWide: [...new Set(tooWide)],
          cellsOutside: cells.filter((cell) => outside(cell.getBoundingClientRect())).length,
          cells: cells.length,
          tableDisplay: getComputedStyle(document.querySelector('#overview table.overview')).display,
          headers: headers.length,
          headersCut: headers.filter((header) => header.scrollHeight > header.clientHeight || header.scrollWidth > header.clientWidth)
            .map((header) => header.textContent),
          headersWrapped: headers.filter((header) => header.clientHeight > 18).length,
        };
      });
      assert.ok(layout.pageWidth <= width, `the page is ${layout.pageWidth} px wide`);
      assert.deepEqual(layout.tooWide, [], 'wider than the window, outside any box that scrolls');
      assert.ok(layout.cells > 0 && layout.headers > 0);
      assert.equal(layout.cellsOutside, 0, 'overview cells out of sight');
      assert.deepEqual(layout.headersCut, [], 'event headers cut');
      if (width === 1280) {
        assert.equal(layout.tableDisplay, 'table');
        assert.equal(layout.headersWrapped, 0, 'headers of more than one line');
      } else {
        assert.ok(layout.headersWrapped > 0, 'no header wrapped at 400 px: the test shows nothing');
      }
      await check();
    });
  }

  test('screenshot of the overview and timeline', async () => {
    const { page, check } = await openPage();
    await pick(page, [file('records-2k.bin')]);
    const top = await page.$eval('#overview-section', (section) => section.getBoundingClientRect().top + window.scrollY);
    const bottom = await page.$eval('#timeline-section', (section) => section.getBoundingClientRect().bottom + window.scrollY);
    await page.screenshot({ path: join(webBuild, 'overview-and-timeline.png'), fullPage: true, clip: { x: 0, y: top, width: 1280, height: bottom - top } });
    await check();
  });
});

describe('problems are reported as the tool reports them', () => {
  // A log with a broken record in the middle and a cut-off end.
  test('a damaged log, dropped on the page', async () => {
    const path = writeDamagedLog(file('records-2k.bin'), file('damaged.bin'));
    const { page, check } = await openPage();
    await drop(page, path);
    assert.equal(await page.textContent('#picked'), 'damaged.bin');
    const run = runTool(['--format', 'json', path]);
    const problems = await page.$$eval('#problems li:not(.counts)', (items) => items.map((item) => item.textContent));
    const expected = toolProblems(path, run.stderr);
    assert.ok(expected.length >= 2, run.stderr);
    assert.deepEqual(problems, expected);
    assert.equal(run.status, 3);
    await assertSameOutcome(page, run);
    const counts = await page.$eval('#problems li.counts', (item) => item.textContent);
    const toolCounts = run.stderr.match(/(\d+) records? read.*/)[0];
    assert.ok(counts.replace(/(\d),(?=\d{3})/g, '$1').endsWith(toolCounts), `${counts} / ${toolCounts}`);
    assertSameEvents(await exportedJson(page), run.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line)));
    await check();
  });

  for (const { name, bytes } of [
    { name: 'notes.txt', bytes: 'nothing to see here\n' },
    { name: 'empty.evtx', bytes: '' },
    { name: 'short.bin', bytes: 'LfLe' },
  ]) {
    test(`a file that holds no event log: ${name}`, async () => {
      const path = file(name);
      writeFileSync(path, bytes);
      const { page, check } = await openPage();
      await pick(page, [path]);
      const run = runTool([path]);
      assert.deepEqual(await page.$$eval('#problems li:not(.counts)', (items) => items.map((item) => item.textContent)),
        toolProblems(path, run.stderr));
      // Not read at all: no counts, on the page as from the tool.
      assert.equal(run.status, 1);
      await assertSameOutcome(page, run);
      assert.doesNotMatch(run.stderr, /records? read/);
      assert.equal(await page.$$eval('#problems li.counts', (items) => items.length), 0);
      await check();
    });
  }
});

// Tars cut or damaged at each kind of place: inside a member's body (before
// and after its first bytes are read), its padding, a header, after a header
// of no regular file, a later header whose checksum is wrong, a first header
// too short to be one; a bundle in a bundle in a bundle. Each file's members
// and problems as the tool names them, in its words.
describe('a tar, however it ends, is read as the tool reads it', () => {
  const recipes = [
    ['logs.tar', '"$MKLOG" -n 250 -s 3 system.evtx && "$MKLOG" -n 120 -s 4 system.evt && tar cf logs.tar system.evtx system.evt'],
    ['padded.tar', '"$MKLOG" -n 80 -s 5 export.xml && tar cf padded.tar export.xml system.evt'],
    ['short.tar', 'head -c 300 logs.tar > short.tar'],
    ['in-head.tar', 'head -c 600 logs.tar > in-head.tar'],
    ['in-body.tar', 'head -c 150000 logs.tar > in-body.tar'],
    ['in-header.tar', 'head -c 135880 logs.tar > in-header.tar'],
    ['in-padding.tar', 'head -c 70400 padded.tar > in-padding.tar'],
    ['after-padding.tar', 'head -c 70700 padded.tar > after-padding.tar'],
    ['bad-checksum.tar', 'cp logs.tar bad-checksum.tar && printf X | dd of=bad-checksum.tar bs=1 seek=135681 conv=notrunc status=none'],
    ['folders.tar', 'mkdir -p case/logs && ln -sf ../system.evt case/link && tar cf folders.tar case'],
    ['deep.tar', 'tar czf inner.tgz logs.tar && tar cf deep.tar inner.tgz'],
  ];
  const names = recipes.map(([name]) => name).filter((name) => !['logs.tar', 'padded.tar'].includes(name));

  test('cut, damaged and nested tars', async () => {
    execFileSync('bash', ['-c', recipes.map(([, recipe]) => recipe).join(' && ')], { cwd: directory, env: { ...process.env, MKLOG: mklog } });
    const paths = names.map((name) => file(name));
    const { page, check } = await openPage();
    await pick(page, paths);
    const run = runTool(paths);
    const prefix = `zivirozo: ${directory}/`;
    const lines = run.stderr.split('\n').filter((line) => line.startsWith(prefix)).map((line) => line.slice(prefix.length).replaceAll(`${directory}/`, ''));
    const closing = run.stderr.split('\n').filter((line) => line.startsWith('zivirozo: all inputs: ')).map((line) => line.slice('zivirozo: '.length));
    assert.equal(closing.length, 1, run.stderr);
    const toolCounts = [...lines.filter((line) => / records? read/.test(line)), ...closing];
    const toolProblemLines = lines.filter((line) => !/ records? read/.test(line));
    assert.ok(toolProblemLines.length >= names.length, run.stderr);
    assert.deepEqual(await page.$$eval('#problems li:not(.counts)', (items) => items.map((item) => item.textContent)), toolProblemLines);
    // The counts of each member the page read (the page's line names the
    // format it read the member as), then the tool's closing line over all.
    const counts = await page.$$eval('#problems li.counts', (items) => items.map((item) => item.textContent));
    assert.deepEqual(counts.map((line) => line.replace(/^(.*): [^:]*: (\d+ records? read[ ,].*)$/, '$1: $2').replace(/(\d),(?=\d{3})/g, '$1')), toolCounts);
    await check();
  });
});

describe('a pasted data section decodes as the tool\'s --data', () => {
  const tessvikBytes = [
    '0000: 00 00 10 00 00 00 00 00   ........',
    '0008: 00 00 00 00 0B 00 04 C0   ........',
    '0010: 10 00 00 00 00 00 00 00   ........',
    '0018: 00 00 00 00 00 00 00 00   ........',
    '0020: 00 00 00 00 00 00 00 00   ........',
    '0028: 00 00 00 00 03 00 00 00   ........',
    '0030: 00 00 00 00 01 00 05 F0   ........',
  ].join('\n');
  const cases = [
    { name: 'Event Viewer\'s byte view', hex: tessvikBytes, source: 'Tessvik', strings: ['\\Device\\RaidPort0'] },
    { name: 'bytes run together, two strings, a lower-case source', source: 'halvoren', strings: ['\\Device\\RaidPort3', 'second'],
      hex: '000010000000000000000000 0B0004C0 1000000000000000 00000000000000000000000000000000 0000000003000000 0000000005400000' },
    { name: 'Event Viewer\'s word view, an event ID in decimal', source: 'Halvoren', strings: [], eventId: '3221487627',
      hex: '0000: 00100000 00000000 C004000B 00000010\n0010: 00000000 00000000 00000000 00000000\n0020: 00000000 00000000 00000000 00000003\n0030: 00000000 F0000000' },
    { name: 'insertion strings with quotes, backslashes, tabs, control characters and accents', source: 'Tessvik',
      strings: ['\\Device\\RaidPort0 "é"', 'tab\there \u0007 \u001f \u001b[31m end'], hex: tessvikBytes },
    { name: 'an adapter name that would drive a terminal', source: 'Tessvik', strings: ['Port\u001b[31mX\u009b'], hex: tessvikBytes },
    { name: 'a source the library does not take', source: 'Disk', strings: ['x'], hex: tessvikBytes },
    { name: 'malformed hex', source: 'Tessvik', strings: [], hex: '0000: 00 0G' },
  ];
  test('an event ID the tool refuses is refused at its box, in the tool\'s words', async () => {
    const eventId = '0x1C004000B';
    const refused = toolUsageError(['--data', tessvikBytes, '--source', 'Tessvik', '--event-id', eventId]);
    const { page, check } = await openPage();
    await page.click('#hex-paste summary');
    await page.fill('#hex-text', tessvikBytes);
    await page.fill('#hex-source', 'Tessvik');
    await page.fill('#hex-event-id', eventId);
    await page.click('#hex-form button[type=submit]');
    await waitIdle(page);
    const said = await page.$eval('#hex-event-id', (box) => box.validationMessage);
    assert.equal(`zivirozo: --event-id: ${said}`, refused.split('\n')[0]);
    assert.equal(await page.$eval('#events-section', (section) => section.hidden), true);
    // Typing in the box takes the refusal back: the event ID the tool takes decodes.
    await page.fill('#hex-event-id', '3221487627');
    await page.click('#hex-form button[type=submit]');
    await waitIdle(page);
    await page.waitForSelector('#events-section:not([hidden])');
    assertSameEvents(await exportedJson(page), toolJson(['--data', tessvikBytes, '--source', 'Tessvik', '--event-id', '3221487627']));
    await check();
  });
  for (const { name, hex, source, strings, eventId } of cases) {
    test(name, async () => {
      const args = ['--data', hex, '--source', source, ...strings.flatMap((text) => ['--string', text])];
      if (eventId) args.push('--event-id', eventId);
      const run = runTool(['--format', 'json', ...args]);
      const { page, check } = await openPage();
      await page.click('#hex-paste summary');
      await page.fill('#hex-text', hex);
      await page.fill('#hex-source', source);
      await page.fill('#hex-strings', strings.join('\n'));
      if (eventId) await page.fill('#hex-event-id', eventId);
      await page.click('#hex-form button[type=submit]');
      await waitIdle(page);
      await page.waitForSelector('#events-section:not([hidden])');
      const expected = run.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
      assertSameEvents(await exportedJson(page), expected);
      const problems = await page.$$eval('#problems li:not(.counts)', (items) => items.map((item) => item.textContent));
      const toolLines = run.stderr.split('\n').filter((line) => line.startsWith('zivirozo: --data: '))
        .map((line) => `Event data: ${line.slice('zivirozo: --data: '.length).replace(/; see --alias$/, '')}`);
      assert.deepEqual(problems, toolLines);
      if (expected.length > 0) {
        const shown = await page.$eval('#event-list .event pre', (pre) => pre.textContent);
        assert.equal(`${shown}\n`, expected[0].text);
        // The text export is the tool's text: what the log holds never drives a terminal.
        assert.equal(await downloaded(page, '#export-text'), runTool(args).stdout);
      }
      await check();
    });
  }
});
