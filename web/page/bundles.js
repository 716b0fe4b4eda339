// Bundles dropped on the page: a gzip file (System.evtx.gz) unpacked with the
// browser's own DecompressionStream, a zip file's members with zip.js. Each
// member becomes an input of its own, named as the tool names it:
// "case.zip:path/in/case.evtx". The members are handed to the worker as
// Blobs, which the browser keeps out of the page's memory where it can.
import { BlobReader, BlobWriter, ZipReader, configure } from '@zip.js/zip.js';

// Inflated on this thread, with the browser's own DecompressionStream: no
// workers of zip.js's own, which the page's policy would refuse.
configure({ useWebWorkers: false, useCompressionStream: true });

async function startsWith(file, signature) {
  const head = new Uint8Array(await file.slice(0, signature.length).arrayBuffer());
  return signature.every((byte, index) => head[index] === byte);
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
      const unpacked = await new Response(file.stream().pipeThrough(new DecompressionStream('gzip'))).blob();
      return [{ name: `${file.name}:${gzipMemberName(file.name)}`, file: unpacked }];
    }
    if (await startsWith(file, ZIP)) {
      const reader = new ZipReader(new BlobReader(file));
      const members = [];
      for (const entry of await reader.getEntries()) {
        if (entry.directory) continue;
        members.push({ name: `${file.name}:${entry.filename}`, file: await entry.getData(new BlobWriter()) });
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
