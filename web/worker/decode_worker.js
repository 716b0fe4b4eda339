// The decoding worker: reads each input the page hands it with the
// WebAssembly module, off the page's thread, and posts what it found back
// in batches of UTF-8 JSON, their buffers transferred. Requests are handled
// one at a time, in the order sent.
//
// Globals from the bundle: createZivirozoModule (emscripten's factory) and
// ZIVIROZO_WASM_BASE64 (the module's .wasm).
/* global createZivirozoModule, ZIVIROZO_WASM_BASE64 */
import { FileSlices, HeldSlices, PageSlices, SLICE, StreamedFile, workerCanRead } from './file_access.js';
import { WarmUpPace } from './warm_up_pace.js';

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Where the browser lets WebAssembly wait for a promise, the module reads the
// file through one stream while it decodes; elsewhere it reads slices
// synchronously, which is slower. Where the worker may not read the file at
// all, the page reads it in slices for the worker: asked for as the module
// reads where it can wait, all of them before it starts elsewhere.
const canWait = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

let module = null; // the module, once it is ready
let current = null; // the request being handled
let reading = null; // the file being read: a StreamedFile or FileSlices
let readFile = null; // the module's file-reading export, returning a promise where it may wait
let readMember = null; // and its export reading a bundle's member, the same way
let warmUpWanted = true; // until the page says it wants the module as soon as it has loaded
const pending = [];
const wasmBinary = base64Bytes(ZIVIROZO_WASM_BASE64);

// The module's file-reading import: copies from the file into the module's
// memory, looked up at each copy since the memory may grow while it waits.
function readWorkerFile(offset, at, size) {
  return reading.readInto(offset, size, (bytes, done) => module.HEAPU8.set(bytes, at + done));
}

// Batches travel in buffers that the page hands back once it has read them:
// fresh memory is dear, reused memory is not.
const BATCH_BUFFER = 5 << 18; // the module's batches of about 1 MiB, and their last event
const spareBuffers = [];

function postBatch(at, size) {
  const index = spareBuffers.findIndex((buffer) => buffer.byteLength >= size);
  const buffer = index >= 0 ? spareBuffers.splice(index, 1)[0] : new ArrayBuffer(Math.max(size, BATCH_BUFFER));
  const bytes = new Uint8Array(buffer, 0, size);
  bytes.set(module.HEAPU8.subarray(at, at + size));
  postMessage({ type: 'batch', id: current.id, bytes }, [buffer]);
}

const ready = createZivirozoModule({
  wasmBinary,
  postBatch,
  printErr(text) {
    postMessage({ type: 'log', text });
  },
  readWorkerFile,
  instantiateWasm(imports, receiveInstance) {
    if (canWait) imports.env.read_worker_file = new WebAssembly.Suspending(readWorkerFile);
    WebAssembly.instantiate(wasmBinary, imports).then(({ instance, module: compiled }) => {
      const exported = instance.exports.zivirozo_web_read_file;
      readFile = canWait ? WebAssembly.promising(exported) : exported;
      const member = instance.exports.zivirozo_web_read_member;
      readMember = canWait ? WebAssembly.promising(member) : member;
      receiveInstance(instance, compiled);
    }).catch((error) => setTimeout(() => {
      throw error; // the page hears of it as the worker's error
    }));
    return {};
  },
});

// The module warms up (see warm_up.h) in short rounds until its code is
// fast (see warm_up_pace.js), and gives way at once to a request; then the
// page hears that the worker is ready.
const WARM_UP_RECORDS = 50; // of each format, a round

// Lets the worker's other tasks (a request from the page) run, and comes
// back at once: a timer would wait 4 ms, as browsers make timers set inside
// timers wait, longer than a round takes.
const tasks = new MessageChannel();
function nextTask() {
  return new Promise((resolve) => {
    tasks.port1.onmessage = resolve;
    tasks.port2.postMessage(null);
  });
}

async function warmUp() {
  const pace = new WarmUpPace(performance.now());
  for (let now = performance.now(); warmUpWanted && pending.length === 0 && !pace.done(now); ) {
    module._zivirozo_web_warm_up(WARM_UP_RECORDS);
    const ended = performance.now();
    pace.round(ended, ended - now);
    await nextTask(); // a request may arrive
    now = performance.now();
  }
  module._zivirozo_web_end_warm_up();
}

let chain = ready.then(async (loaded) => {
  module = loaded;
  await warmUp();
  postMessage({ type: 'ready', formats: JSON.parse(module.UTF8ToString(module._zivirozo_web_formats())) });
});

// Copies `bytes` into the module's memory for the length of `use`.
function withBytes(bytes, use) {
  const at = module._malloc(Math.max(bytes.length, 1));
  if (at === 0) throw new Error('out of memory');
  try {
    module.HEAPU8.set(bytes, at);
    return use(at);
  } finally {
    module._free(at);
  }
}

function withText(text, use) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  if (at === 0) throw new Error('out of memory');
  try {
    module.stringToUTF8(text, at, size);
    return use(at);
  } finally {
    module._free(at);
  }
}

// Slices of a file asked of the page (see PageSlices): ask number -> the
// promise's resolve and reject.
const asked = new Map();
let lastAsk = 0;

function askPage(id, offset, size) {
  return new Promise((resolve, reject) => {
    lastAsk += 1;
    asked.set(lastAsk, { resolve, reject });
    postMessage({ type: 'slice-wanted', id, ask: lastAsk, offset, size });
  });
}

function answered({ ask, buffer }) {
  const waiting = asked.get(ask);
  if (waiting === undefined) return;
  asked.delete(ask);
  if (buffer) waiting.resolve(buffer);
  else waiting.reject(new Error('the page could not read the file'));
}

async function readerOf(request) {
  const { file } = request;
  if (await workerCanRead(file)) return canWait ? new StreamedFile(file) : new FileSlices(file);
  const fetchSlice = (offset, size) => askPage(request.id, offset, size);
  return canWait ? new PageSlices(file.size, fetchSlice) : new HeldSlices(file.size, fetchSlice);
}

// A worker that can neither read the file nor wait for the page's slices
// holds a step of the file at a time where the module can read the log in
// steps (see include/zivirozo/logs/stepped_read.h), and the whole file
// otherwise.
async function readHeld(held, size, name) {
  await held.hold(0, 0); // the file's start, where a log's header is
  // Steps of half a slice, the first slice their head: the first step is
  // read once the first slice is in.
  if (!module._zivirozo_web_begin_steps(size, SLICE / 2, name)) {
    await held.holdAll();
    readFile(size, name);
    return;
  }
  for (let more = true; more;) {
    await held.hold(module._zivirozo_web_step_start(), module._zivirozo_web_step_end());
    // A step the page could not hand over says so where its reading fails.
    more = module._zivirozo_web_read_step() === 1 && !held.unread;
  }
  module._zivirozo_web_end_steps();
}

// A bundle's member (see bundles.js): `member.failAt` (or -1) and
// `member.failure` say where and how the bundle ended inside it.
async function readBundleMember({ file, member }, name) {
  if (reading instanceof HeldSlices) await reading.holdAll();
  const text = member.failure ?? '';
  const size = module.lengthBytesUTF8(text) + 1;
  const failure = module._malloc(size);
  if (failure === 0) throw new Error('out of memory');
  try {
    module.stringToUTF8(text, failure, size);
    await readMember(file.size, name, member.failAt ?? -1, failure);
  } finally {
    module._free(failure);
  }
}

const handlers = {
  async read(request) {
    reading = await readerOf(request);
    const size = module.lengthBytesUTF8(request.name) + 1;
    const name = module._malloc(size);
    try {
      if (name === 0) throw new Error('out of memory');
      module.stringToUTF8(request.name, name, size);
      if (request.member) await readBundleMember(request, name);
      else if (reading instanceof HeldSlices) await readHeld(reading, request.file.size, name);
      else await readFile(request.file.size, name);
    } finally {
      module._free(name);
      reading.close();
      reading = null;
    }
  },
  // The page was given `count` more files, picked or dropped together.
  given(request) {
    module._zivirozo_web_inputs_given(request.count);
  },
  // A bundle's own problem (see bundles.js), met after `members` of its
  // members: one batch of that problem, counted by the module.
  bundleProblem(request) {
    withText(request.name, (name) =>
      withText(request.what, (what) => module._zivirozo_web_bundle_problem(name, request.members, what)));
  },
  // How the reading ends, over every input read so far: one batch {"end": ...}.
  end() {
    module._zivirozo_web_end();
  },
  // The overviews of several inputs merged as the tool merges them: one batch {"overview": rows}.
  overview(request) {
    const lines = new TextEncoder().encode(request.lines);
    withBytes(lines, (at) => module._zivirozo_web_overview(at, lines.length));
  },
  // The shown events rendered as the tool writes them: one batch {"export": text}.
  export(request) {
    const names = new TextEncoder().encode(request.names.map((name) => `${name}\0`).join(''));
    const lines = new TextEncoder().encode(request.lines);
    withBytes(names, (namesAt) =>
      withBytes(lines, (linesAt) =>
        module._zivirozo_web_export(request.json ? 1 : 0, namesAt, names.length, linesAt, lines.length)));
  },
  // The From and To boxes' times, read by the tool's --since and --until rules: one batch.
  times(request) {
    withText(request.since, (since) =>
      withText(request.until, (until) => module._zivirozo_web_check_times(since, until)));
  },
  data(request) {
    const strings = new TextEncoder().encode(request.strings.map((text) => `${text}\0`).join(''));
    withText(request.hex, (hex) =>
      withText(request.source, (source) =>
        withBytes(strings, (list) =>
          withText(request.eventId, (eventId) =>
            module._zivirozo_web_decode_data(hex, source, list, strings.length, eventId)))));
  },
};

async function handle(request) {
  current = request;
  try {
    await handlers[request.type](request);
  } catch (error) {
    postMessage({ type: 'failed', id: request.id, message: String(error && error.message || error) });
  }
  postMessage({ type: 'finished', id: request.id });
  current = null;
}

onmessage = (message) => {
  if (message.data.type === 'spare') {
    spareBuffers.push(message.data.buffer);
    return;
  }
  if (message.data.type === 'slice') {
    answered(message.data);
    return;
  }
  if (message.data.type === 'no-warm-up') {
    warmUpWanted = false;
    return;
  }
  pending.push(message.data);
  chain = chain.then(() => handle(pending.shift()));
};
