// How the worker reads the file the module asks for, a piece at a time, so
// that it never holds a copy of the whole file where it can help it. All read
// at any offset with readInto(offset, size, copy): copy(bytes, done) takes each piece of the
// `size` bytes from `offset` on, `done` of them already taken; the result is
// how many there were (fewer only at the end of the file), or -1 when the
// browser could not read the file.

// A stream's pieces land in one reused buffer of this size.
const STREAM_BLOCK = 1 << 20;

// Reads front to back through one stream of the file; a read that does not
// follow on from the previous one starts a new stream where it begins.
// Asynchronous: for a module that can wait for a promise.
export class StreamedFile {
  constructor(file) {
    this.file = file;
    this.reader = null;
    this.byob = false; // reading into our own buffer, where the browser can
    this.buffer = new ArrayBuffer(STREAM_BLOCK);
    this.held = new Uint8Array(0); // read from the stream, not yet taken
    this.at = 0; // the file offset of held[0]
    this.ended = false;
  }

  start(offset) {
    this.close();
    const stream = this.file.slice(offset).stream();
    try {
      this.reader = stream.getReader({ mode: 'byob' });
      this.byob = true;
    } catch {
      this.reader = stream.getReader();
      this.byob = false;
    }
    this.held = new Uint8Array(0);
    this.at = offset;
    this.ended = false;
  }

  // Reads the stream's next piece into `held` (which is empty: the reader
  // takes over the buffer under it).
  async next() {
    this.held = new Uint8Array(0);
    // A read that ended the stream may have kept the buffer it was given.
    if (this.buffer.byteLength === 0) this.buffer = new ArrayBuffer(STREAM_BLOCK);
    const { value, done } = this.byob ? await this.reader.read(new Uint8Array(this.buffer)) : await this.reader.read();
    if (this.byob && value) this.buffer = value.buffer;
    if (done) this.ended = true;
    else this.held = value;
  }

  async readInto(offset, size, copy) {
    try {
      if (this.reader === null || offset < this.at || offset > this.at + this.held.length) {
        this.start(offset);
      } else {
        this.held = this.held.subarray(offset - this.at);
        this.at = offset;
      }
      let done = 0;
      while (done < size) {
        if (this.held.length === 0) {
          if (this.ended) break;
          await this.next();
          continue;
        }
        const count = Math.min(size - done, this.held.length);
        copy(this.held.subarray(0, count), done);
        this.held = this.held.subarray(count);
        this.at += count;
        done += count;
      }
      return done;
    } catch {
      this.close();
      return -1;
    }
  }

  close() {
    this.reader?.cancel().catch(() => {});
    this.reader = null;
    this.held = new Uint8Array(0);
  }
}

// Slices this large are read at once: fewer, larger reads are much faster.
export const SLICE = 16 << 20;

// Reads the file in slices, synchronously (FileReaderSync, or the given
// `readSlice(blob)` returning an ArrayBuffer): for a module that cannot wait.
export class FileSlices {
  constructor(file, readSlice = (blob) => new FileReaderSync().readAsArrayBuffer(blob)) {
    this.file = file;
    this.readSlice = readSlice;
    this.held = new Uint8Array(0);
    this.at = 0; // the file offset of held[0]
  }

  readInto(offset, size, copy) {
    try {
      let done = 0;
      while (done < size && offset + done < this.file.size) {
        const from = offset + done;
        if (from < this.at || from >= this.at + this.held.length) {
          this.held = new Uint8Array(this.readSlice(this.file.slice(from, from + SLICE)));
          this.at = from;
          if (this.held.length === 0) break;
        }
        const start = from - this.at;
        const count = Math.min(size - done, this.held.length - start);
        copy(this.held.subarray(start, start + count), done);
        done += count;
      }
      return done;
    } catch {
      return -1;
    }
  }

  close() {
    this.held = new Uint8Array(0);
  }
}

// Where the worker may not read the file itself (WebKit refuses a worker the
// file a page opened from disk chose), the page reads it in slices of SLICE
// bytes and transfers each to the worker: `fetchSlice(offset, size)` resolves
// to the bytes (an ArrayBuffer), or rejects when the page could not read them.

// Slices asked for as the module reads, the next one asked for ahead: at most
// two slices held. Asynchronous: for a module that can wait for a promise.
export class PageSlices {
  constructor(size, fetchSlice) {
    this.size = size;
    this.fetchSlice = fetchSlice;
    this.held = new Map(); // slice index -> promise of its bytes
  }

  slice(index) {
    for (const held of this.held.keys()) if (held !== index && held !== index + 1) this.held.delete(held);
    for (const wanted of [index, index + 1]) {
      if (this.held.has(wanted) || wanted * SLICE >= this.size) continue;
      const bytes = this.fetchSlice(wanted * SLICE, Math.min(SLICE, this.size - wanted * SLICE))
        .then((buffer) => new Uint8Array(buffer));
      bytes.catch(() => {}); // a slice asked for ahead and never used fails unheard
      this.held.set(wanted, bytes);
    }
    return this.held.get(index);
  }

  async readInto(offset, size, copy) {
    try {
      let done = 0;
      while (done < size && offset + done < this.size) {
        const from = offset + done;
        const index = Math.floor(from / SLICE);
        const bytes = await this.slice(index);
        const start = from - index * SLICE;
        const count = Math.min(size - done, bytes.length - start);
        if (count <= 0) break; // the file is shorter than it was
        copy(bytes.subarray(start, start + count), done);
        done += count;
      }
      return done;
    } catch {
      return -1;
    }
  }

  close() {
    this.held.clear();
  }
}

// For a module that cannot wait: the slices it will read are fetched before
// it starts, since the worker cannot ask the page for more while the module
// runs. Either all of them (the worker then holds the whole file, once,
// outside the module's memory), or, for a log the module can read a range
// at a time, the slices of one range and of the file's start (where its
// header is) before the module reads that range.
export class HeldSlices {
  // The file's start and a range no longer than a slice.
  static MOST_HELD = 3;

  // Resolves to a reader holding every slice, or, when the page could not
  // read one, none (every read gives -1).
  static async load(size, fetchSlice) {
    const held = new HeldSlices(size, fetchSlice);
    await held.holdAll();
    return held;
  }

  constructor(size, fetchSlice) {
    this.size = size;
    this.fetchSlice = fetchSlice;
    this.slices = new Map(); // slice index -> its bytes
    this.unread = false; // the page could not read a slice asked for
  }

  // Holds the slices over the file's start and over [start, end). Others
  // held before stay, the longest held let go first, while no more than
  // MOST_HELD are held: a log read around (an .evt's end-of-file record
  // first, then its records from the start) need not have its end handed
  // over twice. A slice the page could not read is not held (and sets
  // `unread`).
  async hold(start, end) {
    const first = Math.floor(start / SLICE);
    const last = Math.ceil(Math.min(end, this.size) / SLICE) - 1;
    const indexes = [0];
    for (let index = Math.max(first, 1); index <= last; ++index) indexes.push(index);
    const missing = indexes.filter((index) => index * SLICE < this.size && !this.slices.has(index)).length;
    for (const index of this.slices.keys()) {
      if (this.slices.size + missing <= HeldSlices.MOST_HELD) break;
      if (!indexes.includes(index)) this.slices.delete(index);
    }
    try {
      for (const index of indexes) {
        const offset = index * SLICE;
        if (offset >= this.size || this.slices.has(index)) continue;
        this.slices.set(index, new Uint8Array(await this.fetchSlice(offset, Math.min(SLICE, this.size - offset))));
      }
    } catch {
      this.unread = true;
    }
  }

  // Holds every slice, or, when the page could not read one, none.
  async holdAll() {
    await this.hold(0, this.size);
    if (this.unread) this.close();
  }

  // The bytes held; a read of a part not held gives -1.
  readInto(offset, size, copy) {
    let done = 0;
    while (done < size && offset + done < this.size) {
      const from = offset + done;
      const bytes = this.slices.get(Math.floor(from / SLICE));
      if (bytes === undefined) return -1;
      const start = from % SLICE;
      const count = Math.min(size - done, bytes.length - start);
      if (count <= 0) break;
      copy(bytes.subarray(start, start + count), done);
      done += count;
    }
    return done;
  }

  close() {
    this.slices.clear();
  }
}

// Whether the worker may read `file` itself: a browser that refuses it says
// so at the first byte.
export async function workerCanRead(file) {
  try {
    await file.slice(0, 1).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}
