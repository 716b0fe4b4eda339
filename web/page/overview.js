// The overview by adapter, as the tool's --summary gives it: over all
// inputs, then for each input when there are several. An event that names
// no adapter is counted under "no adapter named", as the tool words it.
import { countText, formatTime } from './format.js';
import { NO_ADAPTER, overview } from './model.js';

const COLUMNS = ['Adapter', 'Family', 'Event kind', 'Count', 'First seen (UTC)', 'Last seen (UTC)'];
// Times as the tool's summary table gives them, under a heading that says UTC.
const shownTime = (seconds) => (seconds === null ? '' : formatTime(seconds).slice(0, 19));

function cell(row, text, className) {
  const node = document.createElement('td');
  node.textContent = text;
  if (className) node.className = className;
  row.append(node);
}

function table(events) {
  const wrapper = document.createElement('div');
  wrapper.className = 'table-scroll';
  const node = document.createElement('table');
  node.className = 'overview';
  const head = node.createTHead().insertRow();
  for (const name of COLUMNS) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = name;
    head.append(th);
  }
  const body = node.createTBody();
  let adapter = null;
  for (const row of overview(events)) {
    const tr = body.insertRow();
    if (row.adapter !== adapter) tr.className = 'group-start';
    adapter = row.adapter;
    cell(tr, row.adapter ?? NO_ADAPTER, row.adapter === null ? 'none' : '');
    cell(tr, row.family, `family-${row.family}`);
    cell(tr, row.kind, 'mono kind');
    cell(tr, countText(row.count), 'count');
    cell(tr, shownTime(row.first));
    cell(tr, shownTime(row.last));
  }
  wrapper.append(node);
  return wrapper;
}

export function renderOverview(container, store) {
  const parts = [];
  const all = document.createElement('h3');
  all.textContent = store.inputs.length > 1 ? 'All inputs' : store.inputs[0]?.name ?? '';
  parts.push(all, table(store.events));
  if (store.inputs.length > 1) {
    store.inputs.forEach((input, index) => {
      const details = document.createElement('details');
      details.className = 'input-overview';
      const summary = document.createElement('summary');
      summary.textContent = input.name;
      details.append(summary, table(store.events.filter((event) => event.input === index)));
      parts.push(details);
    });
  }
  container.replaceChildren(...parts);
}
