// The decoded events of every input, what each event is filed under
// (adapter, family, kind), the overview by adapter and the filters. The
// adapter (null when the event names none), the family and the kind come
// with each event from the module, by the tool's own rules, so that the page
// files every event as the tool's --summary and --adapter do.

// What the tool shows for an event that names no adapter.
export const NO_ADAPTER = 'no adapter named';

// Texts in the order of their UTF-8 bytes, as the tool sorts them, none
// first. (JavaScript's own order, by UTF-16 unit, puts characters beyond
// U+FFFF before U+E000 to U+FFFF.)
export function compareText(a, b) {
  if (a === b) return 0;
  if (a === null) return -1;
  if (b === null) return 1;
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) ++i;
  if (i === a.length || i === b.length) return a.length - b.length;
  return a.codePointAt(i) - b.codePointAt(i);
}

// The Windows-1252 bytes of the characters of 0x80 to 0x9F: the tool orders
// kinds by their Windows-1252 text.
const CP1252_HIGH = new Map([...'€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ']
  .map((character, index) => [character.codePointAt(0), 0x80 + index]));
const cp1252Byte = (code) => CP1252_HIGH.get(code) ?? code;

function compareKind(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) ++i;
  if (i === a.length || i === b.length) return a.length - b.length;
  return cp1252Byte(a.charCodeAt(i)) - cp1252Byte(b.charCodeAt(i));
}

// The lines a text takes, at least one: its lines end in CRLF, the last one
// may not.
function lineCount(text) {
  let lines = 0;
  let at = 0;
  for (;;) {
    const end = text.indexOf('\r\n', at);
    if (end < 0) return Math.max(1, lines + (at < text.length ? 1 : 0));
    lines += 1;
    at = end + 2;
  }
}

export class EventStore {
  constructor() {
    this.inputs = []; // { name, format, counts, problems, done }
    this.events = [];
  }

  addInput(name) {
    this.inputs.push({ name, format: '', counts: null, problems: [], finished: false });
    return this.inputs.length - 1;
  }

  addBatch(inputIndex, batch) {
    const input = this.inputs[inputIndex];
    for (const event of batch.events) {
      event.input = inputIndex;
      event.lines = lineCount(event.text);
      event.searchText = null;
      this.events.push(event);
    }
    input.problems.push(...batch.problems);
    if (batch.counts) {
      input.counts = batch.counts;
      input.format = batch.format;
    }
  }
}

// For each adapter and family: each kind of event, its count, first and last
// time seen; sorted as the tool sorts them: by adapter (none first), family,
// count (most first), then kind.
export function overview(events) {
  const rows = [];
  const byAdapter = new Map(); // adapter -> family -> kind -> row
  const inside = (map, key) => {
    let inner = map.get(key);
    if (!inner) map.set(key, (inner = new Map()));
    return inner;
  };
  for (const event of events) {
    const kinds = inside(inside(byAdapter, event.adapter), event.family);
    let row = kinds.get(event.kind);
    if (!row) {
      row = { adapter: event.adapter, family: event.family, kind: event.kind, count: 0, first: null, last: null };
      kinds.set(event.kind, row);
      rows.push(row);
    }
    row.count += 1;
    if (event.time !== null) {
      if (row.first === null || event.time < row.first) row.first = event.time;
      if (row.last === null || event.time > row.last) row.last = event.time;
    }
  }
  return rows.sort((a, b) =>
    compareText(a.adapter, b.adapter) || compareText(a.family, b.family) || b.count - a.count
    || compareKind(a.kind, b.kind));
}

// Filters as the page's controls set them; a field left undefined, or an
// empty text, passes all. `adapter: null` keeps the events that name none.
export function makeFilter({ from = null, to = null, adapter, family, kind, text = '' }) {
  const needle = text.trim().toLowerCase();
  return (event) => {
    if (from !== null && (event.time === null || event.time < from)) return false;
    if (to !== null && (event.time === null || event.time > to)) return false;
    if (adapter !== undefined && event.adapter !== adapter) return false;
    if (family !== undefined && event.family !== family) return false;
    if (kind !== undefined && event.kind !== kind) return false;
    if (needle) {
      if (event.searchText === null) {
        event.searchText = `${event.source}\n${event.strings.join('\n')}\n${event.text}`.toLowerCase();
      }
      if (!event.searchText.includes(needle)) return false;
    }
    return true;
  };
}

// The distinct values of a field, in the tool's order.
export function distinct(events, field) {
  return [...new Set(events.map((event) => event[field]))].sort(compareText);
}
