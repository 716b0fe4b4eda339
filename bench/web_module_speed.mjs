// The page's module alone, without a browser: Node.js's V8 runs the built
// module (build/web/web/zivirozo-module.js and .wasm, or another build's
// folder) over one log as the worker has it read a file, each read in a fresh
// instance of one compiled module (a second read in the same instance would
// take the log's records for duplicates of the first's), and prints each
// read's milliseconds, the least, and the size and SHA-256 of the batches the
// module sent: two builds whose batches differ do not give the page the same
// findings.
//   node --no-experimental-fetch bench/web_module_speed.mjs LOG [RUNS] [BUILD_FOLDER]
// (Node's fetch would have emscripten's loader fetch the .wasm by its name.)
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { root } from './lib.mjs';

const [log, runs = '7', folder = join(root, 'build/web/web')] = process.argv.slice(2);
// The module is built for a worker: what it looks for there.
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: 'file:///' };
const create = new Function(`${readFileSync(join(folder, 'zivirozo-module.js'), 'utf8')}; return createZivirozoModule;`)();
const file = readFileSync(log);
const compiled = new WebAssembly.Module(readFileSync(join(folder, 'zivirozo-module.wasm')));

const times = [];
let sent = 0;
let hash = null;
for (let i = 0; i < Number(runs); ++i) {
  const module = await create({
    postBatch(at, size) {
      sent += size;
      hash.update(module.HEAPU8.subarray(at, at + size));
    },
    printErr() {},
    readWorkerFile(offset, at, size) {
      const bytes = file.subarray(offset, Math.min(offset + size, file.length));
      module.HEAPU8.set(bytes, at);
      return bytes.length;
    },
    instantiateWasm(imports, receiveInstance) {
      receiveInstance(new WebAssembly.Instance(compiled, imports), compiled);
      return {};
    },
  });
  const name = module._malloc(4);
  module.stringToUTF8('log', name, 4);
  sent = 0;
  hash = createHash('sha256');
  const started = performance.now();
  module._zivirozo_web_read_file(file.length, name);
  times.push(performance.now() - started);
}
console.log(`${times.map((ms) => ms.toFixed(0)).join(' ')} ms; least ${Math.min(...times).toFixed(1)} ms; `
  + `batches ${sent} bytes, sha256 ${hash.digest('hex').slice(0, 16)}`);
