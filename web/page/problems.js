// What each input gave, and every place that could not be read, named as
// the tool names them: "FILE: WHERE: WHAT".
import { countText } from './format.js';

function countsLine(counts) {
  const recovered = counts.recovered > 0 ? ` (${countText(counts.recovered)} recovered)` : '';
  const duplicates = counts.duplicates > 0
    ? `, ${countText(counts.duplicates)} ${counts.duplicates === 1 ? 'duplicate' : 'duplicates'} skipped` : '';
  return `${countText(counts.read)} ${counts.read === 1 ? 'record' : 'records'} read${recovered}, ` +
    `${countText(counts.decoded)} decoded, ${countText(counts.skipped)} skipped, ` +
    `${countText(counts.unreadable)} unreadable${duplicates}`;
}

export function renderProblems(container, store) {
  const items = [];
  for (const input of store.inputs) {
    // As the tool, no counts for an event given by hand, nor for an input
    // that could not be read at all (its problem says why).
    if (input.counts && input.format && !(input.counts.not_read > 0)) {
      const item = document.createElement('li');
      item.className = 'counts';
      item.textContent = `${input.name}: ${input.format}: ${countsLine(input.counts)}`;
      items.push(item);
    }
    for (const problem of input.problems) {
      const item = document.createElement('li');
      item.className = problem.kind;
      item.append(`${input.name}: `);
      if (problem.where) {
        const where = document.createElement('span');
        where.className = 'where';
        where.textContent = problem.where;
        item.append(where, ': ');
      }
      item.append(problem.what);
      items.push(item);
    }
  }
  container.replaceChildren(...items);
}
