// The overview by computer and adapter, as the tool's --summary gives it:
// over all inputs, then for each input when there are several. The rows,
// their order and their times come from the module, as the tool makes them.
// An event that names no adapter is counted under "no adapter named", as the
// tool words it.
import { countText } from './format.js';
import { NO_ADAPTER } from './model.js';

const NO_COMPUTER = 'none named';

const COLUMNS = ['Computer', 'Adapter', 'Family', 'Event kind', 'Count', 'First seen (UTC)', 'Last seen (UTC)'];

// `label`: the cell's name where a narrow window shows rows as cards.
function cell(row, text, className, label) {
  const node = document.createElement('td');
  node.textContent = text;
  if (className) node.className = className;
  if (label) node.dataset.label = label;
  row.append(node);
}

function table(rows) {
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
  let group = null;
  for (const row of rows) {
    const tr = body.insertRow();
    // Two servers may name their adapters alike: each is a group of its own.
    const rowGroup = JSON.stringify([row.computer, row.adapter]);
    if (rowGroup !== group) tr.className = 'group-start';
    group = rowGroup;
    cell(tr, row.computer || NO_COMPUTER, row.computer ? '' : 'none');
    cell(tr, row.adapter ?? NO_ADAPTER, row.adapter === null ? 'none' : '');
    cell(tr, row.family, `family-${row.family}`);
    cell(tr, row.event, 'mono kind');
    cell(tr, countText(row.count), 'count', 'Count');
    cell(tr, row.first_text, '', 'first seen');
    cell(tr, row.last_text, '', 'last seen');
  }
  wrapper.append(node);
  return wrapper;
}

// `allRows`: the overview over all inputs (with one input, its own). Its
// name, and whether each input has its own, are the module's (store.end).
export function renderOverview(container, store, allRows) {
  const parts = [];
  const all = document.createElement('h3');
  all.textContent = store.end?.summary_name ?? '';
  parts.push(all, table(allRows));
  // As --summary, which says nothing of each input where no input has an
  // event to count (a bundle's members that are no logs, say).
  if (store.end?.several && allRows.length > 0) {
    store.inputs.forEach((input, index) => {
      const details = document.createElement('details');
      details.className = 'input-overview';
      const summary = document.createElement('summary');
      summary.textContent = input.name;
      details.append(summary, table(input.summary));
      parts.push(details);
    });
  }
  container.replaceChildren(...parts);
}
