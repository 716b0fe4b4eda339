// Bundles dropped on the page: a gzip file (System.evtx.gz) unpacked with the
// browser's own DecompressionStream, a zip file's members with zip.js. Each
// member becomes an input of its own, named as the tool names it:
// "case.zip:path/in/case.evtx". The members are handed to the worker as
// Blobs, which the browser keeps out of the page's memory where it can.
import { BlobReader, ZipReader, configure } from '@zip.js/zip.js';

// Inflated on this thread, with the browser's own DecompressionStream: no
// workers of zip.js's own, which the page's policy would refuse.
configure({ useWebWorkers: false, useCompressionStream: true });

async function startsWith(file, signature) {
  const head = new Uint8Array(await file.slice(0, signature.length).arrayBuffer());
  return signature.every((byte, index) => head[index] === byte);
}

// Limits against a bundle made to unpack without end, as the tool's: a member
// may not grow past MAX_MEMBER_BYTES, nor past MAX_RATIO times its packed size
// once it has given RATIO_AFTER bytes.
const MAX_MEMBER_BYTES = 64 * 2 ** 30;
const MAX_RATIO = 1000;
const RATIO_AFTER = 64 * 2 ** 20;

// Counts a member's bytes as they are unpacked; past the limits it says why
// and stops the unpacking.
class Limit {
  constructor(packedSize) {
    this.packedSize = packedSize;
    this.given = 0;
    this.refused = null; // why, once refused
  }

  take(chunk) {
    this.given += chunk.byteLength;
    if (this.given > MAX_MEMBER_BYTES) this.refused = `it unpacks to more than ${MAX_MEMBER_BYTES / 2 ** 30} GiB`;
    else if (this.given > RATIO_AFTER && this.given / MAX_RATIO > this.packedSize) this.refused = `it unpacks to more than ${MAX_RATIO} times its size`;
    if (this.refused) throw new Error(this.refused);
  }

  // What stopped the member: the limit, or damage.
  problem(error) {
    return this.refused
      ? `refused: ${this.refused}, as a decompression bomb would; unpack it yourself if it is a real log`
      : `the bundle is damaged: ${error && error.message || error}`;
  }
}

// A gzip file's member, unpacked by the browser, as a Blob.
async function gunzipped(file, limit) {
  const counted = new TransformStream({
    transform(chunk, controller) {
      limit.take(chunk);
      controller.enqueue(chunk);
    },
  });
  return new Response(file.stream().pipeThrough(new DecompressionStream('gzip')).pipeThrough(counted)).blob();
}

// A zip file's member, unpacked by zip.js, as a Blob.
async function unzipped(entry, limit) {
  const parts = [];
  await entry.getData(new WritableStream({
    write(chunk) {
      limit.take(chunk);
      parts.push(chunk);
    },
  }));
  return new Blob(parts);
}

const GZIP = [0x1f, 0x8b];
const ZIP = [0x50, 0x4b, 0x03, 0x04];

function gzipMemberName(name) {
  if (/\.tgz$/i.test(name)) return `${name.slice(0, -4)}.tar`;
  return /\.gz$/i.test(name) ? name.slice(0, -3) : '(unpacked)';
}

// The inputs a file gives: itself, or a bundle's members as { name, file }.
// A bundle that cannot be opened gives { name, problem }.
export async function inputsOf(file) {
  try {
    if (await startsWith(file, GZIP)) {
      const name = `${file.name}:${gzipMemberName(file.name)}`;
      const limit = new Limit(file.size);
      try {
        return [{ name, file: await gunzipped(file, limit) }];
      } catch (error) {
        return [{ name, problem: limit.problem(error) }];
      }
    }
    if (await startsWith(file, ZIP)) {
      const reader = new ZipReader(new BlobReader(file));
      const members = [];
      for (const entry of await reader.getEntries()) {
        if (entry.directory) continue;
        const name = `${file.name}:${entry.filename}`;
        const limit = new Limit(entry.compressedSize);
        try {
          members.push({ name, file: await unzipped(entry, limit) });
        } catch (error) {
          members.push({ name, problem: limit.problem(error) });
          if (limit.refused) break; // the rest of the bundle is not read
        }
      }
      await reader.close();
      if (members.length === 0) return [{ name: file.name, problem: 'the bundle holds no files' }];
      return members;
    }
  } catch (error) {
    return [{ name: file.name, problem: `the bundle is damaged: ${error && error.message || error}` }];
  }
  return [{ name: file.name, file }];
}
