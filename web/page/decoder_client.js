// The page's side of the decoding worker. The worker is made from its own
// source, carried in this script as text (ZIVIROZO_WORKER_SOURCE, set by the
// bundler), so the page loads nothing. Cancelling ends the worker and starts
// a fresh one: a worker busy in WebAssembly cannot be interrupted otherwise.
/* global ZIVIROZO_WORKER_SOURCE */

export class DecoderClient {
  // handlers: onReady(formats), onBatch(id, batch), onFinished(id), onFailed(id, message)
  // warmUp: whether the worker warms its module up before it says it is ready
  constructor(handlers, { warmUp = true } = {}) {
    this.handlers = handlers;
    this.warmUp = warmUp;
    this.url = URL.createObjectURL(new Blob([ZIVIROZO_WORKER_SOURCE], { type: 'text/javascript' }));
    this.nextId = 1;
    this.text = new TextDecoder();
    this.open = new Set(); // requests sent and not finished
    this.files = new Map(); // request id -> the file it reads
    this.start();
  }

  start() {
    const worker = new Worker(this.url);
    this.worker = worker;
    if (!this.warmUp) worker.postMessage({ type: 'no-warm-up' });
    this.worker.onmessage = ({ data: message }) => {
      if (message.type === 'ready') this.handlers.onReady(message.formats);
      else if (message.type === 'slice-wanted') this.sendSlice(worker, message);
      else if (message.type === 'batch') {
        // A line of JSON, then the details of a read's events (page_run.h):
        // kept as bytes, read only for the events that need them.
        const { bytes } = message;
        const end = bytes.indexOf(10);
        const batch = JSON.parse(this.text.decode(end < 0 ? bytes : bytes.subarray(0, end)));
        batch.details = end < 0 ? new Uint8Array(0) : bytes.slice(end + 1);
        this.worker.postMessage({ type: 'spare', buffer: bytes.buffer }, [bytes.buffer]);
        this.handlers.onBatch(message.id, batch);
      }
      else if (message.type === 'failed') this.handlers.onFailed(message.id, message.message);
      else if (message.type === 'finished') {
        this.open.delete(message.id);
        this.files.delete(message.id);
        this.handlers.onFinished(message.id);
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      for (const id of this.open) this.handlers.onFailed(id, event.message || 'the decoder stopped');
    };
  }

  send(request) {
    const id = this.nextId++;
    this.open.add(id);
    this.worker.postMessage({ ...request, id });
    return id;
  }

  // The worker reads the file itself where the browser lets it: its bytes
  // never pass through the page's thread. `file` is a File or Blob (a
  // bundle's member), named `name`.
  // `member`: for a bundle's member, where the bundle ended inside it, if it
  // did ({ failAt, failure }, see bundles.js), or {}.
  read(file, name = file.name, member = undefined) {
    const id = this.send({ type: 'read', file, name, member });
    this.files.set(id, file);
    return id;
  }

  // A slice of a file that the worker may not read itself, read here and
  // transferred (null when the browser could not read it either).
  sendSlice(worker, { id, ask, offset, size }) {
    const answer = (buffer) => {
      if (worker === this.worker) worker.postMessage({ type: 'slice', ask, buffer }, buffer ? [buffer] : []);
    };
    const file = this.files.get(id);
    if (file === undefined) answer(null);
    else file.slice(offset, offset + size).arrayBuffer().then(answer, () => answer(null));
  }

  // The page was given `count` more files: the module counts its inputs.
  giveInputs(count) {
    return this.send({ type: 'given', count });
  }

  // A bundle's own problem, `what`, met after `members` of its members, for
  // the module to count and hand back as the input `name`'s.
  bundleProblem(name, members, what) {
    return this.send({ type: 'bundleProblem', name, members, what });
  }

  // How the reading ends so far (see web/entry/page_session.h).
  end() {
    return this.send({ type: 'end' });
  }

  decodeData(hex, source, strings, eventId) {
    return this.send({ type: 'data', hex, source, strings, eventId });
  }

  // The filter boxes' times (text, '' for none), read by the tool's rules.
  checkTimes(since, until) {
    return this.send({ type: 'times', since, until });
  }

  // `rows`: the overview rows of several inputs, merged by the module.
  mergeOverviews(rows) {
    return this.send({ type: 'overview', lines: rows.map((row) => `${JSON.stringify(row)}\n`).join('') });
  }

  // `lines`: the events to render, one JSON array a line (see exportLines).
  exportEvents(json, names, lines) {
    return this.send({ type: 'export', json, names, lines });
  }

  // Stops every open request; returns their ids.
  cancel() {
    const stopped = [...this.open];
    this.open.clear();
    this.files.clear();
    this.worker.terminate();
    this.start();
    return stopped;
  }
}
