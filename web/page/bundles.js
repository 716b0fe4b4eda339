// Bundles dropped on the page, unpacked as the tool unpacks them: a gzip
// file (System.evtx.gz, logs.tar.gz) with the browser's own
// DecompressionStream, a zip file's members with zip.js, a tar file's (and
// a gzip file's tar) with tar.js. Each member becomes an input of its own,
// named as the tool names it: "case.zip:path/in/case.evtx"; a member that is
// itself a bundle is opened in turn, one level deep. The members are handed
// to the worker as Blobs, which the browser keeps out of the page's memory
// where it can.
import { BlobReader, ZipReader, configure } from '@zip.js/zip.js';
import { BLOCK, readTar, startsTar, StreamBytes } from './tar.js';

// Inflated on this thread, with the browser's own DecompressionStream: no
// workers of zip.js's own, which the page's policy would refuse.
configure({ useWebWorkers: false, useCompressionStream: true });

// Bundles by content, as the tool tells them: the gzip and zip signatures,
// a POSIX tar header's format name.
const KINDS = [
  { kind: 'gzip', at: 0, signature: [0x1f, 0x8b] },
  { kind: 'zip', at: 0, signature: [0x50, 0x4b, 0x03, 0x04] },
  { kind: 'zip', at: 0, signature: [0x50, 0x4b, 0x05, 0x06] }, // an empty zip: its directory's end alone
  { kind: 'tar', at: 257, signature: [...'ustar'].map((letter) => letter.charCodeAt(0)) },
];
const HEAD = 265;

async function kindOf(file) {
  const head = new Uint8Array(await file.slice(0, HEAD).arrayBuffer());
  const found = KINDS.find(({ at, signature }) => signature.every((byte, index) => head[at + index] === byte));
  return found ? found.kind : null;
}

// Limits against a bundle made to unpack without end, as the tool's: a member
// may not grow past MAX_MEMBER_BYTES, nor past MAX_RATIO times its packed size
// once it has given RATIO_AFTER bytes.
const MAX_MEMBER_BYTES = 64 * 2 ** 30;
const MAX_RATIO = 1000;
const RATIO_AFTER = 64 * 2 ** 20;

// Counts what a bundle unpacks as it comes; past the limits it says why and
// stops the unpacking. A gzip file's tar members count against the one
// packed size: member() starts the count of the next.
class Limit {
  constructor(packedSize) {
    this.packedSize = packedSize;
    this.given = 0;
    this.memberGiven = 0;
    this.refused = null; // why, once refused
  }

  member() {
    this.memberGiven = 0;
  }

  take(chunk) {
    this.given += chunk.byteLength;
    this.memberGiven += chunk.byteLength;
    if (this.memberGiven > MAX_MEMBER_BYTES) this.refused = `it unpacks to more than ${MAX_MEMBER_BYTES / 2 ** 30} GiB`;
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

// A gzip file holds one member with no name of its own: the file's name
// without ".gz" (".tgz" becomes ".tar").
function gzipMemberName(name) {
  const base = name.slice(Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'), name.lastIndexOf(':')) + 1);
  if (base.length > 4 && base.endsWith('.tgz')) return `${base.slice(0, -4)}.tar`;
  return base.length > 3 && base.endsWith('.gz') ? base.slice(0, -3) : '(unpacked)';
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

async function zipMembers(name, file) {
  const reader = new ZipReader(new BlobReader(file));
  const members = [];
  for (const entry of await reader.getEntries()) {
    if (entry.directory) continue;
    const member = `${name}:${entry.filename}`;
    const limit = new Limit(entry.compressedSize);
    try {
      members.push({ name: member, file: await unzipped(entry, limit) });
    } catch (error) {
      members.push({ name: member, problem: limit.problem(error), refused: limit.refused !== null });
      if (limit.refused) break; // the rest of the bundle is not read
    }
  }
  await reader.close();
  return members;
}

// The members of a tar read from `bytes`, and what stopped it, if anything,
// as a problem of the bundle's own.
async function tarMembers(name, bytes, limit) {
  const members = [];
  let entered = null;
  try {
    const stopped = await readTar(bytes, {
      entering(path) {
        entered = `${name}:${path}`;
        limit.member();
      },
      member(path, parts, cut) {
        entered = null;
        members.push({ name: `${name}:${path}`, file: new Blob(parts), cut });
      },
    });
    if (stopped) members.push({ name, problem: stopped });
  } catch (error) {
    bytes.cancel();
    members.push({ name: entered ?? name, problem: limit.problem(error), refused: limit.refused !== null });
  }
  return members;
}

// A gzip file's content: a tar's members, or one member named after the file.
async function gzipMembers(name, file) {
  const limit = new Limit(file.size);
  const bytes = new StreamBytes(file.stream().pipeThrough(new DecompressionStream('gzip')), (chunk) => limit.take(chunk));
  const raw = `${name}:${gzipMemberName(name)}`;
  let first;
  try {
    first = await bytes.take(BLOCK);
  } catch (error) {
    return [{ name: raw, problem: limit.problem(error), refused: limit.refused !== null }];
  }
  bytes.putBack(first);
  if (startsTar(first)) return tarMembers(name, bytes, limit);
  const parts = [];
  try {
    await bytes.pass(Infinity, (piece) => parts.push(piece));
  } catch (error) {
    bytes.cancel();
    return [{ name: raw, problem: limit.problem(error), refused: limit.refused !== null }];
  }
  return [{ name: raw, file: new Blob(parts), cut: null }];
}

// A tar file's members; a file whose first header the tool's library does
// not take for a tar's is one member, the whole file, as the library reads it.
async function plainTarMembers(name, file) {
  const first = new Uint8Array(await file.slice(0, BLOCK).arrayBuffer());
  if (!startsTar(first)) return [{ name: `${name}:${gzipMemberName(name)}`, file, cut: null }];
  return tarMembers(name, new StreamBytes(file.stream()), new Limit(file.size));
}

const MEMBERS = { gzip: gzipMembers, zip: zipMembers, tar: plainTarMembers };

// The inputs `file` gives, named `name`: itself, or its members as { name,
// file, member } (member: where the bundle ended inside it, if it did; see
// DecoderClient.read), or { name, problem, members } where a bundle cannot
// be read on after `members` of its members.
// `depth`: how many bundles hold it.
async function inputsIn(name, file, depth) {
  const kind = await kindOf(file);
  if (kind === null) return [{ name, file, member: depth > 0 ? {} : undefined }];
  if (depth > 1) {
    return [{ name, problem: 'a bundle in a bundle in a bundle is not opened (one level of bundles inside a bundle is); unpack it first' }];
  }
  let members;
  try {
    members = await MEMBERS[kind](name, file);
  } catch (error) {
    return [{ name, problem: `the bundle is damaged: ${error && error.message || error}` }];
  }
  // A bundle whose end was the only thing said of it has no members.
  if (!members.some((member) => member.name !== name || member.refused)) members.push({ name, problem: 'the bundle holds no files' });
  const inputs = [];
  let given = 0; // members unpacked before each problem: the module counts the problem by it
  for (const member of members) {
    if (member.problem) inputs.push({ ...member, members: given });
    // A member the bundle ended inside is read as far as it goes, never opened.
    else if (member.cut) inputs.push({ name: member.name, file: member.file, member: member.cut });
    else inputs.push(...await inputsIn(member.name, member.file, depth + 1));
    if (!member.problem) given += 1;
  }
  return inputs;
}

export const inputsOf = (file) => inputsIn(file.name, file, 0);
