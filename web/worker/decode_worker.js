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

const ready = createZivirozoModule({
  wasmBinary: base64Bytes(ZIVIROZO_WASM_BASE64),
  onBatch(json) {
    postMessage({ type: 'batch', id: current.id, ...JSON.parse(json) });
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
  async read(module, request) {
    const bytes = new Uint8Array(await request.file.arrayBuffer());
    withBytes(module, bytes, (at) => module._zivirozo_web_read(at, bytes.length));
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
