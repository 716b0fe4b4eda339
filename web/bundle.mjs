// Builds zivirozo.html: the page's script and style, the decoding worker
// (the emscripten module, its .wasm as base64, the worker's script) as a
// string inside the page's script, and a Content-Security-Policy that
// allows exactly these inline pieces and nothing from anywhere else.
//   node bundle.mjs --module zivirozo-module.js --wasm zivirozo-module.wasm --out zivirozo.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import * as esbuild from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const { values: args } = parseArgs({
  options: { module: { type: 'string' }, wasm: { type: 'string' }, out: { type: 'string' } },
});
for (const name of ['module', 'wasm', 'out']) {
  if (!args[name]) throw new Error(`bundle.mjs: --${name} is required`);
}

const target = ['chrome100', 'firefox100', 'safari15', 'edge100'];

async function bundle(entry, define = {}) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    minify: true,
    target,
    define,
    write: false,
    legalComments: 'none',
  });
  return result.outputFiles[0].text;
}

// An inline <script> or <style> ends at the first "</script" or "</style".
function checkInline(text, tag) {
  if (text.toLowerCase().includes(`</${tag}`)) throw new Error(`bundle.mjs: "</${tag}" inside an inline ${tag}`);
  return text;
}

const sha256 = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const wasm = readFileSync(args.wasm).toString('base64');
const worker = [
  readFileSync(args.module, 'utf8'),
  `var ZIVIROZO_WASM_BASE64=${JSON.stringify(wasm)};`,
  await bundle(join(here, 'worker/decode_worker.js')),
].join('\n');
const script = checkInline(
  await bundle(join(here, 'page/main.js'), { ZIVIROZO_WORKER_SOURCE: JSON.stringify(worker).replaceAll('<', '\\u003c') }),
  'script');
const style = checkInline(
  (await esbuild.transform(readFileSync(join(here, 'page/style.css'), 'utf8'), { loader: 'css', minify: true, target })).code,
  'style');

// Blob workers take the page's policy: 'wasm-unsafe-eval' lets the worker
// compile the module, and nothing allows a connection of any kind.
const policy = [
  "default-src 'none'",
  `script-src ${sha256(script)} 'wasm-unsafe-eval'`,
  `style-src ${sha256(style)}`,
  'worker-src blob:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const html = readFileSync(join(here, 'page/index.html'), 'utf8')
  .replace('{{POLICY}}', () => policy)
  .replace('{{STYLE}}', () => style)
  .replace('{{SCRIPT}}', () => script);
// The licences of the npm packages bundled into the page, which ask for
// their notice to travel with it, as an HTML comment at its end.
const bundled = ['@zip.js/zip.js'];
const notices = bundled.map((name) => {
  const text = readFileSync(join(here, 'node_modules', name, 'LICENSE'), 'utf8');
  return `${name}:\n${text.replaceAll('--', '- -')}`;
});
writeFileSync(args.out, `${html}<!--\nBundled in this page:\n\n${notices.join('\n')}-->\n`);
