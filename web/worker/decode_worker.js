// The decoding worker: reads each input the page hands it with the
// WebAssembly module, off the page's thread, and posts what it found back
// in batches. Requests are handled one at a time, in the order sent.
//
// Globals from the bundle: createZivirozoModule (emscripten's factory) and
// ZIVIROZO_WASM_BASE64 (the module's .wasm).
/* global createZivirozoModule, ZIVIROZO_WASM_BASE64 */

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

let current = null; // the request being handled
const pending = [];

// The file being read, fetched in slices of at least SLICE bytes: the readers
// ask for a chunk or a block at a time, and each browser read has a fixed cost.
const SLICE = 8 << 20;
let input = null; // { file, reader, start, bytes }

function readSlice(offset, size) {
  const end = Math.min(input.file.size, offset + Math.max(size, SLICE));
  input.start = offset;
  input.bytes = new Uint8Array(input.reader.readAsArrayBuffer(input.file.slice(offset, end)));
}

const ready = createZivirozoModule({
  wasmBinary: base64Bytes(ZIVIROZO_WASM_BASE64),
  // The batch goes on as its UTF-8 JSON bytes, moved, not copied, to the
  // page, which decodes and parses them while this thread reads on.
  onBatch(at, size) {
    const json = this.HEAPU8.slice(at, at + size);
    postMessage({ type: 'batch', id: current.id, json }, [json.buffer]);
  },
  readInputAt(offset, at, size) {
    try {
      if (offset < input.start || offset + size > input.start + input.bytes.length) readSlice(offset, size);
      const from = offset - input.start;
      const bytes = input.bytes.subarray(from, Math.min(from + size, input.bytes.length));
      this.HEAPU8.set(bytes, at);
      return bytes.length;
    } catch {
      return -1;
    }
  },
  printErr(text) {
    postMessage({ type: 'log', text });
  },
}).then((module) => {
  postMessage({ type: 'ready', formats: JSON.parse(module.UTF8ToString(module._zivirozo_web_formats())) });
  return module;
});

// Copies `bytes` into the module's memory for the length of `use`.
function withBytes(module, bytes, use) {
  const at = module._malloc(Math.max(bytes.length, 1));
  if (at === 0) throw new Error('out of memory');
  try {
    module.HEAPU8.set(bytes, at);
    return use(at);
  } finally {
    module._free(at);
  }
}

function withText(module, text, use) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  try {
    module.stringToUTF8(text, at, size);
    return use(at);
  } finally {
    module._free(at);
  }
}

const handlers = {
  read(module, request) {
    input = { file: request.file, reader: new FileReaderSync(), start: 0, bytes: new Uint8Array(0) };
    try {
      module._zivirozo_web_read(request.file.size);
    } finally {
      input = null;
    }
  },
  data(module, request) {
    const strings = new TextEncoder().encode(request.strings.map((text) => `${text}\0`).join(''));
    withText(module, request.hex, (hex) =>
      withText(module, request.source, (source) =>
        withBytes(module, strings, (list) =>
          module._zivirozo_web_decode_data(hex, source, list, strings.length, request.eventId >>> 0))));
  },
};

async function handle(request) {
  const module = await ready;
  current = request;
  try {
    await handlers[request.type](module, request);
  } catch (error) {
    postMessage({ type: 'failed', id: request.id, message: String(error && error.message || error) });
  }
  postMessage({ type: 'finished', id: request.id });
  current = null;
}

let chain = Promise.resolve();
onmessage = (message) => {
  pending.push(message.data);
  chain = chain.then(() => handle(pending.shift()));
};
