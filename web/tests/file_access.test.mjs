// The worker's ways of reading the file the module asks for, against the
// file's own bytes: reads in order, back, across gaps, over the end, across
// the stream's blocks and the 16 MiB slices; a failing read gives -1. Also
// the slices the page reads for a worker that may not read the file itself.
//   node --test web/tests/
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { FileSlices, HeldSlices, PageSlices, StreamedFile } from '../worker/file_access.js';

const MiB = 1 << 20;
const size = 40 * MiB + 12345;
const bytes = new Uint8Array(size);
for (let i = 0; i < size; ++i) bytes[i] = (i * 31 + (i >>> 16)) & 0xff;

// A File-like object for FileSlices, read synchronously as a browser's
// FileReaderSync reads a slice; `reads` counts the slices read.
function sliceableFile() {
  const file = { size, reads: 0, slice: (start, end) => ({ start, end: Math.min(end, size) }) };
  const readSlice = ({ start, end }) => {
    file.reads += 1;
    return bytes.slice(start, end).buffer;
  };
  return { file, readSlice };
}

// The page's side for PageSlices and HeldSlices: each slice asked for, as
// the page transfers it; `asked` lists the offsets asked for.
function pageOfSlices() {
  const asked = [];
  const fetchSlice = async (offset, count) => {
    asked.push(offset);
    return bytes.slice(offset, offset + count).buffer;
  };
  return { asked, fetchSlice };
}

const readers = {
  stream: () => new StreamedFile(new Blob([bytes])),
  slices: () => {
    const { file, readSlice } = sliceableFile();
    return new FileSlices(file, readSlice);
  },
  'slices from the page, asked for as read': () => new PageSlices(size, pageOfSlices().fetchSlice),
  'slices from the page, all held': () => HeldSlices.load(size, pageOfSlices().fetchSlice),
};

// Each a list of [offset, size] reads, in order.
const patterns = {
  'front to back in chunks': Array.from({ length: 80 }, (_, i) => [4096 + i * 65536, 65536]),
  'back to the start and on again': [[0, 4096], [3 * MiB, MiB], [4096, 100], [4196, 3 * MiB]],
  'over a gap': [[0, 10], [5 * MiB + 7, 1000], [17 * MiB, 2 * MiB], [39 * MiB, 10]],
  'across the 16 MiB slices': [[16 * MiB - 5, 10], [32 * MiB - 100000, 300000]],
  'over the end and past it': [[size - 100, 1000], [size, 10], [size + 5, 10], [0, 1]],
  'one large read': [[1, 20 * MiB]],
};

async function readAll(reader, reads) {
  for (const [offset, count] of reads) {
    const out = new Uint8Array(count);
    const got = await reader.readInto(offset, count, (piece, done) => out.set(piece, done));
    const expected = bytes.subarray(Math.min(offset, size), Math.min(offset + count, size));
    assert.equal(got, expected.length, `bytes read at ${offset}`);
    assert.ok(Buffer.from(out.subarray(0, got)).equals(Buffer.from(expected)), `the bytes at ${offset}`);
  }
}

describe('reads give the file\'s bytes', () => {
  for (const [readerName, make] of Object.entries(readers)) {
    for (const [patternName, reads] of Object.entries(patterns)) {
      test(`${readerName}: ${patternName}`, async () => {
        const reader = await make();
        await readAll(reader, reads);
        reader.close();
      });
    }
  }
});

test('slices: a file read front to back is read one slice at a time, each once', () => {
  const { file, readSlice } = sliceableFile();
  const reader = new FileSlices(file, readSlice);
  for (let at = 0; at < size; at += 65536) reader.readInto(at, 65536, () => {});
  assert.equal(file.reads, Math.ceil(size / (16 * MiB)));
});

test('slices from the page: read front to back, each is asked for once and at most two are held', async () => {
  const { asked, fetchSlice } = pageOfSlices();
  const reader = new PageSlices(size, fetchSlice);
  let mostHeld = 0;
  for (let at = 0; at < size; at += 65536) {
    await reader.readInto(at, 65536, () => {});
    mostHeld = Math.max(mostHeld, reader.held.size);
  }
  assert.deepEqual(asked, [0, 16 * MiB, 32 * MiB]);
  assert.equal(mostHeld, 2);
});

// Ranges of 16 MiB from 4 KiB on, as the chunks of a log are read a range
// at a time: each held with the file's start, one after the other.
test('slices from the page, a range at a time: the start and the range held, each slice asked for once', async () => {
  const { asked, fetchSlice } = pageOfSlices();
  const reader = new HeldSlices(size, fetchSlice);
  await reader.hold(0, 0);
  await readAll(reader, [[0, 4096]]);
  const held = [];
  for (let start = 4096; start < size; start += 16 * MiB) {
    const end = Math.min(start + 16 * MiB, size);
    await reader.hold(start, end);
    held.push([...reader.slices.keys()].sort());
    await readAll(reader, [[0, 4096], [start, end - start]]);
  }
  assert.deepEqual(held, [[0, 1], [0, 1, 2], [0, 1, 2]]);
  assert.deepEqual(asked, [0, 16 * MiB, 32 * MiB]);
});

// An .evt read around: its end-of-file record first, then its records from
// the start on. Slices held before stay while no more than three are held,
// the longest held let go first: a file of three slices has each asked for
// once; in a longer one the end is let go once the records need the room.
test('slices from the page, read around: at most three held, the longest held let go first', async () => {
  for (const [fileSize, expectAsked, expectHeld] of [
    [size, [0, 32, 16], [0, 1, 2]],
    [100 * MiB, [0, 96, 16, 32], [0, 1, 2]],
  ]) {
    const asked = [];
    const reader = new HeldSlices(fileSize, async (offset, count) => {
      asked.push(offset / MiB);
      return offset + count <= size ? bytes.slice(offset, offset + count).buffer : new ArrayBuffer(count);
    });
    await reader.hold(0, 0);
    for (const [start, end] of [[fileSize - 40, fileSize], [48, 10 * MiB], [8 * MiB, 18 * MiB], [16 * MiB, 26 * MiB], [24 * MiB, 34 * MiB]]) {
      await reader.hold(start, end);
      assert.ok(reader.slices.size <= 3, `${reader.slices.size} slices held`);
      if (fileSize === size) await readAll(reader, [[0, 48], [start, end - start]]);
    }
    assert.deepEqual(asked, expectAsked);
    assert.deepEqual([...reader.slices.keys()].sort(), expectHeld);
    assert.equal(reader.readInto(fileSize - 40, 40, () => {}) === 40, fileSize === size, 'the end held while it fits');
  }
});

describe('a read the browser refuses gives -1', () => {
  test('stream', async () => {
    const failing = { slice: () => ({ stream: () => new ReadableStream({ pull: (controller) => controller.error(new Error('gone')) }) }) };
    assert.equal(await new StreamedFile(failing).readInto(0, 10, () => {}), -1);
  });

  test('slices', () => {
    const failing = { size: 100, slice: () => ({}) };
    assert.equal(new FileSlices(failing, () => { throw new Error('gone'); }).readInto(0, 10, () => {}), -1);
  });

  // The page could not read the second slice either.
  const failSecond = async (offset, count) => {
    if (offset > 0) throw new Error('gone');
    return new ArrayBuffer(count);
  };
  test('slices from the page, asked for as read', async () => {
    const reader = new PageSlices(size, failSecond);
    assert.equal(await reader.readInto(0, 10, () => {}), 10);
    assert.equal(await reader.readInto(16 * MiB - 5, 10, () => {}), -1);
  });

  test('slices from the page, all held', async () => {
    assert.equal((await HeldSlices.load(size, failSecond)).readInto(0, 10, () => {}), -1);
  });

  // A range the page could not read: the file's start is still there.
  test('slices from the page, a range at a time', async () => {
    const reader = new HeldSlices(size, failSecond);
    await reader.hold(4096, 16 * MiB + 4096);
    assert.ok(reader.unread);
    assert.equal(reader.readInto(0, 10, () => {}), 10);
    assert.equal(reader.readInto(16 * MiB, 10, () => {}), -1);
  });
});
