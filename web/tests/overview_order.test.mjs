// The overview's order where JavaScript's own string order and the tool's
// differ: the tool sorts adapters by their UTF-8 bytes (none first) and
// kinds by their Windows-1252 bytes. The browser test covers the rest
// against the tool itself, on ASCII names.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { overview } from '../page/model.js';

const event = (adapter, kind, family = 'Halvoren') => ({ adapter, family, kind, time: 1_700_000_000 });

test('adapters in UTF-8 byte order, none first; equal counts by kind in Windows-1252 byte order', () => {
  const adapters = [null, '\u{1F600} port', '\uFF21 port', 'b', 'B', '', '\u00e9'];
  const utf8Order = (a, b) => (a === null ? -1 : b === null ? 1 : Buffer.compare(Buffer.from(a), Buffer.from(b)));
  // In Windows-1252: 5A, 7A, 80, 99, 9F, A0.
  const kindOrder = ['Z', 'z', '\u20ac x', '\u2122', '\u0178', '\u00a0'];
  const events = adapters.flatMap((adapter) => [...kindOrder].reverse().map((kind) => event(adapter, kind)));
  const expected = [...adapters].sort(utf8Order).flatMap((adapter) => kindOrder.map((kind) => [adapter, kind]));
  assert.deepEqual(overview(events).map((row) => [row.adapter, row.kind]), expected);
});

test('within an adapter: family, then the most frequent kind first', () => {
  const events = [
    event('a', 'rare', 'Tessvik'), event('a', 'often', 'Tessvik'), event('a', 'often', 'Tessvik'),
    event('a', 'once'), event(null, 'once', 'Tessvik'),
  ];
  assert.deepEqual(overview(events).map((row) => [row.adapter, row.family, row.kind, row.count]), [
    [null, 'Tessvik', 'once', 1],
    ['a', 'Halvoren', 'once', 1],
    ['a', 'Tessvik', 'often', 2],
    ['a', 'Tessvik', 'rare', 1],
  ]);
});
