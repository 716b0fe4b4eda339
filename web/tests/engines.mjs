// The three browser engines the page must work in, each behind the same small
// driver, so that one set of scenarios (engines.test.mjs) runs in all of them:
//   chromium  Debian's chromium, headless, through playwright-core
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over WebDriver BiDi
//   webkit    WebKit's MiniBrowser (Debian's webkit2gtk-driver) through its
//             WebDriver server, WebKitWebDriver, on a virtual X server (xvfb-run)
// Only Debian's browsers are run; nothing is downloaded.
//
// launch(name, pageUrl) gives { open(options), quit() }; open({ workerPrelude, url })
// opens the page from disk (at `url`, pageUrl by default) and gives a session:
//   evaluate(fn, arg)  runs fn(arg) in the page (fn stands alone), awaits its result
//   waitFor(fn, arg)   until fn(arg) in the page is true
//   inject(source)     runs a script in the page, past its policy (a test's tool)
//   choose(paths)      chooses the files in the page's file picker
//   requests()         the URLs the page and its worker asked for
//   errors()           what reached the console as an error
//   close()
// `workerPrelude` (script run in the page's worker before its own) needs a
// script that runs before the page's: Chromium and Firefox have one, classic
// WebDriver does not (`preludes` says whether the engine takes it).
//
// In every engine, the page's downloads are taken where the page makes them
// (the link it clicks, and the Blob behind it): not every engine hands a
// download to its driver.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

// Runs in the page once it has loaded: keeps each download (window.zivirozoDownloads:
// name -> Blob) instead of saving it, each error that reached the page
// (window.zivirozoErrors) for the engines whose driver does not report them,
// and the URLs that the page's policy refused (window.zivirozoRefused).
const HARNESS = () => {
  if (window.zivirozoDownloads) return;
  window.zivirozoDownloads = new Map();
  window.zivirozoErrors = [];
  const blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = createObjectURL(blob);
    blobs.set(url, blob);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function clickLink() {
    if (this.download && blobs.has(this.href)) window.zivirozoDownloads.set(this.download, blobs.get(this.href));
    else click.call(this);
  };
  const error = console.error;
  console.error = (...args) => {
    window.zivirozoErrors.push(args.map(String).join(' '));
    error.apply(console, args);
  };
  window.zivirozoRefused = []; // the URLs the page's policy refused
  document.addEventListener('securitypolicyviolation', (event) => window.zivirozoRefused.push(event.blockedURI));
  window.addEventListener('error', (event) => window.zivirozoErrors.push(event.message));
  window.addEventListener('unhandledrejection', (event) => window.zivirozoErrors.push(String(event.reason)));
};

// A worker prelude goes in front of the page's worker script, which the page
// makes from a script Blob.
// The page counts the slices its workers ask it for (window.zivirozoSlicesAsked),
// and keeps the order of those asks and of the batches of findings
// (window.zivirozoWorkerSaid: 'slice-wanted' and 'batch').
const PRELUDE = (prelude) => {
  window.zivirozoSlicesAsked = 0;
  window.zivirozoWorkerSaid = [];
  window.Worker = class extends window.Worker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', ({ data }) => {
        if (data?.type === 'slice-wanted') window.zivirozoSlicesAsked += 1;
        if (data?.type === 'slice-wanted' || data?.type === 'batch') window.zivirozoWorkerSaid.push(data.type);
      });
    }
  };
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => createObjectURL(blob.type === 'text/javascript' ? new Blob([prelude, blob], { type: blob.type }) : blob);
};

async function poll(evaluate, fn, arg, timeout) {
  const until = Date.now() + timeout;
  for (;;) {
    if (await evaluate(fn, arg)) return;
    if (Date.now() > until) throw new Error(`timed out waiting for ${fn}`);
    await sleep(50);
  }
}

// A session over `evaluate`, once the page is open.
async function session(evaluate, rest) {
  await evaluate(HARNESS);
  return {
    evaluate,
    waitFor: (fn, arg, timeout = 300_000) => poll(evaluate, fn, arg, timeout),
    ...rest,
  };
}

const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

async function launchChromium(pageUrl) {
  const browser = await chromium.launch({ executablePath: process.env.ZIVIROZO_CHROMIUM ?? '/usr/bin/chromium', args: CHROMIUM_ARGS });
  // Every page opens as a new tab in one window, which a blank tab keeps open,
  // as in a browser already running. A new window loads Chromium's own pages
  // (its address bar's popup, in a renderer of its own: about 1 s of processor
  // time on 2 cores), which a page opened in a window of its own would share
  // the machine with as it opens.
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.newPage();
  return {
    preludes: true,
    async open({ workerPrelude = null, url = pageUrl } = {}) {
      const page = await context.newPage();
      if (workerPrelude !== null) await page.addInitScript(PRELUDE, workerPrelude);
      const requests = [];
      const errors = [];
      const blocked = new Set(); // requests the policy stopped inside the browser
      page.on('request', (request) => requests.push(request));
      page.on('requestfailed', (request) => {
        if (/^(csp|net::ERR_BLOCKED_BY_CSP)$/.test(request.failure()?.errorText ?? '')) blocked.add(request);
      });
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(url);
      return session((fn, arg) => page.evaluate(fn, arg), {
        inject: (source) => page.evaluate(source),
        choose: (paths) => page.setInputFiles('#file-picker', paths),
        requests: () => requests.filter((request) => !blocked.has(request)).map((request) => request.url()),
        errors: () => errors,
        close: () => page.close(),
      });
    },
    quit: () => browser.close(),
  };
}

async function launchFirefox(pageUrl) {
  const profile = mkdtempSync(join(tmpdir(), 'zivirozo-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: process.env.ZIVIROZO_FIREFOX ?? '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profile,
    // No updates, telemetry or other traffic of the browser's own.
    extraPrefsFirefox: { 'network.dns.disableIPv6': true, 'app.update.enabled': false, 'datareporting.policy.dataSubmissionEnabled': false },
  });
  return {
    preludes: true,
    async open({ workerPrelude = null, url = pageUrl } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 1280, height: 900 });
      if (workerPrelude !== null) await page.evaluateOnNewDocument(PRELUDE, workerPrelude);
      const requests = [];
      const errors = [];
      const aborted = new Set();
      page.on('request', (request) => requests.push(request.url()));
      page.on('requestfailed', (request) => {
        if (request.failure()?.errorText === 'NS_BINDING_ABORTED') aborted.add(request.url());
      });
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(url);
      const evaluate = (fn, arg) => page.evaluate(fn, arg);
      return session(evaluate, {
        // Firefox reports a request that the page's policy then stops: one
        // aborted that the policy says it refused never left the browser.
        async requests() {
          const refused = new Set(await evaluate(() => window.zivirozoRefused));
          return requests.filter((url) => !(aborted.has(url) && refused.has(url)));
        },
        inject: (source) => page.evaluate(source),
        async choose(paths) {
          await (await page.$('#file-picker')).uploadFile(...paths);
        },
        errors: () => errors,
        close: () => context.close(),
      });
    },
    async quit() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// Classic WebDriver over HTTP, as WebKitWebDriver serves it.
async function launchWebKit(pageUrl) {
  const port = await freePort();
  // xvfb-run and what it starts are one process group, ended together.
  const driver = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', process.env.ZIVIROZO_WEBKIT_DRIVER ?? 'WebKitWebDriver', `--port=${port}`],
    { detached: true, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, body) {
    const response = await fetch(`${base}${path}`, {
      method, headers: { 'content-type': 'application/json', connection: 'close' }, body: body && JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    return value;
  }
  for (let tries = 0; ; ++tries) {
    try {
      if ((await call('GET', '/status')).ready) break;
    } catch (error) {
      if (tries > 100) throw error;
    }
    await sleep(100);
  }
  // Debian keeps it in the machine's multiarch folder.
  const multiarch = { x64: 'x86_64-linux-gnu', arm64: 'aarch64-linux-gnu' }[process.arch] ?? `${process.arch}-linux-gnu`;
  const miniBrowser = process.env.ZIVIROZO_MINIBROWSER ?? `/usr/lib/${multiarch}/webkit2gtk-4.1/MiniBrowser`;
  const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } };
  // One session for every page, each opened afresh: a new browser process
  // for each would cost a second or two a test.
  const { sessionId } = await call('POST', '/session', { capabilities });
  const command = (method, path, body) => call(method, `/session/${sessionId}${path}`, body);
  await command('POST', '/timeouts', { script: 600_000 });
  await command('POST', '/window/rect', { width: 1280, height: 900 });
  return {
    preludes: false,
    async open({ workerPrelude = null, url = pageUrl } = {}) {
      if (workerPrelude !== null) throw new Error('WebDriver runs no script before the page\'s own');
      await command('POST', '/url', { url: 'about:blank' });
      await command('POST', '/url', { url });
      const evaluate = async (fn, arg) => command('POST', '/execute/sync', {
        script: `return (${fn}).apply(null, arguments)`, args: arg === undefined ? [] : [arg],
      });
      return session(evaluate, {
        inject: (source) => command('POST', '/execute/sync', { script: source, args: [] }),
        async choose(paths) {
          const element = await command('POST', '/element', { using: 'css selector', value: '#file-picker' });
          await command('POST', `/element/${Object.values(element)[0]}/value`, { text: paths.join('\n') });
        },
        // No network events in classic WebDriver: what the page fetched is in
        // its resource timing (a request the policy refused never started).
        requests: () => evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name)),
        // Nor console events: what the harness kept of them, once the page had loaded.
        errors: () => evaluate(() => window.zivirozoErrors),
        close: async () => {},
      });
    },
    async quit() {
      await command('DELETE', '').catch(() => {});
      try { process.kill(-driver.pid); } catch { /* ended already */ }
    },
  };
}

export const ENGINES = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

export function launch(name, pageUrl) {
  return ENGINES[name](pageUrl);
}
