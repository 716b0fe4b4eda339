// The decoded events of every input, what each event is filed under
// (adapter, family, kind), each input's overview as the module gives it, and
// the filters. The
// adapter (null when the event names none), the family and the kind come
// with each event from the module, by the tool's own rules, so that the page
// files every event as the tool's --summary and --adapter do.

// What the tool shows for an event that names no adapter.
export const NO_ADAPTER = 'no adapter named';

const detailText = new TextDecoder();

// The fields of an event that the page reads only when it shows, searches or
// exports the event: { source, computer, strings, data, text }, from its
// batch's details (web/entry/page_run.h).
export function detailsOf(event) {
  const at = event.detail_at;
  const [source, computer, strings, data, text] = JSON.parse(detailText.decode(event.details.subarray(at, at + event.detail_size)));
  return { source, computer, strings, data, text };
}

export class EventStore {
  constructor() {
    this.inputs = []; // { name, format, counts, countsText, outcome, problems, done }
    this.events = [];
    this.end = null; // how the reading ends, as the module last said (web/entry/page_session.h)
    // Kept as batches come in, while the page waits for the worker, rather
    // than gathered from every event once the last batch is in.
    this.values = { adapter: new Set(), family: new Set(), kind: new Set() }; // each field's distinct values
    this.firstTime = Infinity; // the span of the events' times
    this.lastTime = -Infinity;
  }

  addInput(name) {
    this.inputs.push({ name, format: '', counts: null, problems: [], summary: [], finished: false });
    return this.inputs.length - 1;
  }

  addBatch(inputIndex, batch) {
    const input = this.inputs[inputIndex];
    const { adapter, family, kind } = this.values;
    for (const event of batch.events) {
      event.input = inputIndex;
      event.fileName = input.name;
      event.details = batch.details;
      event.searchText = null;
      event.headerKey = -1; // the room its header's lines were counted in (event_list.js)
      event.headerLineCount = 1;
      this.events.push(event);
      adapter.add(event.adapter);
      family.add(event.family);
      kind.add(event.kind);
      if (event.time !== null) {
        if (event.time < this.firstTime) this.firstTime = event.time;
        if (event.time > this.lastTime) this.lastTime = event.time;
      }
    }
    input.problems.push(...batch.problems);
    input.summary = batch.summary; // the module's overview of the input so far
    if (batch.counts) {
      input.counts = batch.counts;
      input.countsText = batch.counts_text; // as the tool says them
      input.outcome = batch.outcome;
      input.format = batch.format;
    }
  }
}

// Filters as the page's controls set them; a field left undefined, or an
// empty text, passes all. `adapter: null` keeps the events that name none.
// Null when nothing is filtered.
export function makeFilter({ from = null, to = null, adapter, family, kind, text = '' }) {
  const needle = text.trim().toLowerCase();
  if (from === null && to === null && adapter === undefined && family === undefined && kind === undefined && !needle) {
    return null;
  }
  return (event) => {
    if (from !== null && (event.time === null || event.time < from)) return false;
    if (to !== null && (event.time === null || event.time > to)) return false;
    if (adapter !== undefined && event.adapter !== adapter) return false;
    if (family !== undefined && event.family !== family) return false;
    if (kind !== undefined && event.kind !== kind) return false;
    if (needle) {
      if (event.searchText === null) {
        const { source, strings, text: eventText } = detailsOf(event);
        event.searchText = `${source}\n${strings.join('\n')}\n${eventText}`.toLowerCase();
      }
      if (!event.searchText.includes(needle)) return false;
    }
    return true;
  };
}

// Names for the page's choices and rows: none first, then in the order of
// their UTF-16 units.
export const compareNames = (a, b) => (a === b ? 0 : a === null ? -1 : b === null ? 1 : a < b ? -1 : 1);

// The events that pass the filters, in a list of their own.
export function filterEvents(events, criteria) {
  const filter = makeFilter(criteria);
  return filter === null ? events.slice() : events.filter(filter);
}

// The distinct values of a field over the store's events, for the filters' choices.
export function distinct(store, field) {
  return [...store.values[field]].sort(compareNames);
}
