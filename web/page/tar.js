// A tar file's members, read front to back from a stream (a tar file, or a
// gzip file's content), as the tool's archive library reads them: its
// regular files in order, named by their paths (a long name from a GNU or
// POSIX extended header); directories, links and the like passed over. The
// archive ends at a block of zeros, at its end, or at a later header whose
// checksum is wrong. Where it ends inside a member, or inside a header, it
// says so in the tool's words. Every size is checked before it is used, and
// nothing is read past the stream's end.

export const BLOCK = 512;
// An extended header (a long name, attributes) larger than this is taken
// for damage rather than held in memory.
const MAX_META_BYTES = 1 << 20;
const REGULAR = new Set([0x30, 0x00, 0x37]); // '0', NUL (old tar), '7' (contiguous)
const LONG_NAME = 0x4c; // 'L', GNU: the next member's name
const EXTENDED = 0x78; // 'x', POSIX: the next member's attributes
// Headers of their own kind, whose bodies are passed over: 'g' (global
// attributes), 'K' (a long link target).
const decoder = new TextDecoder();

// A stream's bytes taken in pieces of a given size; a block looked at may be
// put back.
export class StreamBytes {
  // `onChunk(chunk)` sees each chunk as it comes, and may throw to stop.
  constructor(stream, onChunk = () => {}) {
    this.reader = stream.getReader();
    this.onChunk = onChunk;
    this.chunk = new Uint8Array(0);
    this.ended = false;
  }

  async fill() {
    while (this.chunk.length === 0 && !this.ended) {
      const { value, done } = await this.reader.read();
      if (done) this.ended = true;
      else {
        this.onChunk(value);
        this.chunk = value;
      }
    }
  }

  // Hands up to `count` bytes on to `each(piece)`, in pieces as they came;
  // returns how many there were (fewer only at the end).
  async pass(count, each) {
    let done = 0;
    while (done < count) {
      await this.fill();
      if (this.chunk.length === 0) break;
      const size = Math.min(count - done, this.chunk.length);
      each(this.chunk.subarray(0, size));
      this.chunk = this.chunk.subarray(size);
      done += size;
    }
    return done;
  }

  // Up to `count` bytes, in one array: fewer only at the end.
  async take(count) {
    const parts = [];
    const got = await this.pass(count, (piece) => parts.push(piece));
    if (parts.length === 1) return parts[0];
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  putBack(bytes) {
    const joined = new Uint8Array(bytes.length + this.chunk.length);
    joined.set(bytes);
    joined.set(this.chunk, bytes.length);
    this.chunk = joined;
  }

  cancel() {
    this.reader.cancel().catch(() => {});
  }
}

const isZeros = (block) => block.every((byte) => byte === 0);

// An octal field as tar writes it (spaces or NULs around the digits), or a
// number in base 256 (the top bit of its first byte set) for a large size.
// Null where it is neither, or past what a number here holds exactly.
function numberField(block, at, length) {
  const field = block.subarray(at, at + length);
  let value = 0;
  if (field[0] & 0x80) {
    if (field[0] & 0x40) return null; // negative
    value = field[0] & 0x3f;
    for (const byte of field.subarray(1)) value = value * 256 + byte;
    return Number.isSafeInteger(value) ? value : null;
  }
  let index = 0;
  while (index < length && field[index] === 0x20) index += 1;
  for (; index < length && field[index] >= 0x30 && field[index] <= 0x37; ++index) value = value * 8 + field[index] - 0x30;
  return Number.isSafeInteger(value) ? value : null;
}

// The header's checksum: its bytes summed with the checksum's own field
// as spaces, unsigned or (as some old writers did) signed.
function checksumHolds(block) {
  const stored = numberField(block, 148, 8);
  let unsigned = 0;
  let signed = 0;
  for (let index = 0; index < BLOCK; ++index) {
    const byte = index >= 148 && index < 156 ? 0x20 : block[index];
    unsigned += byte;
    signed += byte > 127 ? byte - 256 : byte;
  }
  return stored === unsigned || stored === signed;
}

// Whether `block`, a stream's first, starts a tar archive for the tool's
// library: a whole header whose checksum holds (or zeros: an empty archive).
export const startsTar = (block) => block.length === BLOCK && (isZeros(block) || checksumHolds(block));

const text = (block, at, length) => {
  const field = block.subarray(at, at + length);
  const end = field.indexOf(0);
  return decoder.decode(end < 0 ? field : field.subarray(0, end));
};

// The path and size that POSIX extended attributes ("LENGTH KEY=VALUE\n"
// records) give the next member.
function extendedAttributes(bytes) {
  const found = {};
  for (let at = 0; at < bytes.length;) {
    const space = bytes.indexOf(0x20, at);
    if (space < 0) break;
    const length = Number(decoder.decode(bytes.subarray(at, space)));
    if (!Number.isSafeInteger(length) || length <= space - at || at + length > bytes.length) break;
    const record = decoder.decode(bytes.subarray(space + 1, at + length - 1));
    const equals = record.indexOf('=');
    if (equals > 0) {
      const key = record.slice(0, equals);
      const value = record.slice(equals + 1);
      if (key === 'path') found.path = value;
      else if (key === 'size' && /^\d+$/.test(value) && Number.isSafeInteger(Number(value))) found.size = Number(value);
    }
    at += length;
  }
  return found;
}

const damaged = (what) => `the bundle is damaged: ${what}`;
const truncated = (needed, available) => `Truncated input file (needed ${needed} bytes, only ${available} available)`;
const NOT_READ_ON = '; its members after this one are not read';

// Reads the archive from `bytes` (a StreamBytes): `entering(path)` hears of
// each regular member as its bytes start, `member(path, parts, cut)` takes
// it, its bytes as the pieces they came in, and where the archive ended
// inside it (null, or { failAt, failure }: see zivirozo_web_read_member in
// web/entry/exports.cpp). Resolves to what stopped the archive, in the
// tool's words, or null.
export async function readTar(bytes, { entering, member }) {
  let next = {}; // the next member's long name and attributes
  for (;;) {
    const header = await bytes.take(BLOCK);
    if (header.length === 0) return null; // ended at a block's end: no end mark, as some writers leave it
    if (header.length < BLOCK) return damaged(`Truncated tar archive${NOT_READ_ON}`);
    if (isZeros(header) || !checksumHolds(header)) return null;
    const stated = numberField(header, 124, 12);
    if (stated === null) return damaged(`Damaged tar archive${NOT_READ_ON}`);
    const type = header[156];
    const padding = -stated & (BLOCK - 1);
    if (type === LONG_NAME || type === EXTENDED) {
      if (stated > MAX_META_BYTES) return damaged(`Damaged tar archive${NOT_READ_ON}`);
      const body = await bytes.take(stated + padding);
      if (body.length < stated + padding) return damaged(`${truncated(stated + padding, body.length)}${NOT_READ_ON}`);
      if (type === LONG_NAME) next.longName = text(body, 0, stated);
      else Object.assign(next, extendedAttributes(body.subarray(0, stated)));
      continue;
    }
    const size = next.size ?? stated;
    const prefix = text(header, 345, 155);
    const path = next.path ?? next.longName ?? (prefix ? `${prefix}/${text(header, 0, 100)}` : text(header, 0, 100));
    next = {};
    const padded = size + (-size & (BLOCK - 1));
    if (!REGULAR.has(type)) {
      const passed = await bytes.pass(padded, () => {});
      if (passed < padded) return damaged(`${truncated(padded, passed)}${NOT_READ_ON}`);
      continue;
    }
    entering(path);
    const parts = [];
    const got = await bytes.pass(size, (piece) => parts.push(piece));
    // Cut inside the member: the member's reads fail where its bytes end,
    // and what the library wanted of the rest is gone.
    if (got < size) {
      member(path, parts, { failAt: got, failure: damaged('Truncated tar archive') });
      return damaged(`${truncated(padded - got, 0)}${NOT_READ_ON}`);
    }
    const paddingGot = await bytes.pass(padded - size, () => {});
    if (paddingGot < padded - size) {
      member(path, parts, { failAt: size, failure: damaged(truncated(padded - size, paddingGot)) });
      return damaged(`${truncated(padded - size, 0)}${NOT_READ_ON}`);
    }
    member(path, parts, null);
  }
}
