// The decoded events of every input, what each event is filed under
// (adapter, family, kind), the overview by adapter and the filters.

const FAMILIES = ['Halvoren', 'Tessvik'];

// The family whose source name the library matched (letter case aside).
function familyOf(source) {
  const upper = source.toUpperCase();
  return FAMILIES.find((family) => family.toUpperCase() === upper) ?? source;
}

// The kind of event: the first line of the event's own text (after the
// adapter line, marked "----->"), up to its first comma:
// "----->Mailbox Cmd Err: 4005, Error occurred ..." is "Mailbox Cmd Err: 4005".
export function kindOf(text) {
  const lines = text.split('\r\n');
  const marked = lines.find((line) => line.startsWith('----->'));
  const line = marked ? marked.slice(6) : lines.find((candidate) => candidate.trim() !== '') ?? '';
  const comma = line.indexOf(',');
  return (comma < 0 ? line : line.slice(0, comma)).trim();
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
      // The adapter is the first insertion string; the kind the first line of the text.
      event.adapter = event.strings.length > 0 ? event.strings[0] : '';
      event.family = familyOf(event.source);
      event.kind = kindOf(event.text);
      event.lines = event.text.split('\r\n').length - (event.text.endsWith('\r\n') ? 1 : 0);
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
// time seen; rows sorted by adapter, then by count (most first), then kind.
export function overview(events) {
  const rows = new Map();
  for (const event of events) {
    const key = `${event.adapter}\u0000${event.family}\u0000${event.kind}`;
    let row = rows.get(key);
    if (!row) {
      row = { adapter: event.adapter, family: event.family, kind: event.kind, count: 0, first: null, last: null };
      rows.set(key, row);
    }
    row.count += 1;
    if (event.time !== null) {
      if (row.first === null || event.time < row.first) row.first = event.time;
      if (row.last === null || event.time > row.last) row.last = event.time;
    }
  }
  const compare = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
  return [...rows.values()].sort((a, b) =>
    compare(a.adapter, b.adapter) || compare(a.family, b.family) || b.count - a.count || compare(a.kind, b.kind));
}

// Filters as the page's controls set them; an empty or null field passes all.
export function makeFilter({ from = null, to = null, adapter = null, family = null, kind = null, text = '' }) {
  const needle = text.trim().toLowerCase();
  return (event) => {
    if (from !== null && (event.time === null || event.time < from)) return false;
    if (to !== null && (event.time === null || event.time > to)) return false;
    if (adapter !== null && event.adapter !== adapter) return false;
    if (family !== null && event.family !== family) return false;
    if (kind !== null && event.kind !== kind) return false;
    if (needle) {
      if (event.searchText === null) {
        event.searchText = `${event.source}\n${event.strings.join('\n')}\n${event.text}`.toLowerCase();
      }
      if (!event.searchText.includes(needle)) return false;
    }
    return true;
  };
}

// The distinct values of a field, sorted.
export function distinct(events, field) {
  return [...new Set(events.map((event) => event[field]))].sort();
}
