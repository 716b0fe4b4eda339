// What each input gave, and every place that could not be read, named as
// the tool names them: "FILE: WHERE: WHAT", then the closing counts over
// all inputs. The counts lines and the outcome are the module's, the tool's
// own words (store.end: see web/entry/page_session.h).
// What the answer is worth, as the tool's exit codes 0, 3 and 1 say it:
// every input read with nothing lost, read with damage, or some input not
// read at all (missing, no log, a bundle that would not open).
const OUTCOMES = {
  complete: 'Every input was read with nothing lost.',
  damaged: 'Every input was read, but some records or chunks could not be: their places are listed below.',
  'not read': 'Some input could not be read at all: see below why.',
};

export function renderOutcome(node, store, reading) {
  const outcome = reading || store.inputs.length === 0 ? null : store.end?.outcome ?? null;
  node.dataset.outcome = outcome ?? '';
  node.textContent = outcome ? OUTCOMES[outcome] : '';
}

export function renderProblems(container, store) {
  const items = [];
  for (const input of store.inputs) {
    // As the tool, no counts for an event given by hand, nor for an input
    // that could not be read at all (its problem says why).
    if (input.counts && input.format && !(input.counts.not_read > 0)) {
      const item = document.createElement('li');
      item.className = 'counts';
      item.textContent = `${input.name}: ${input.format}: ${input.countsText}`;
      items.push(item);
    }
    for (const problem of input.problems) {
      const item = document.createElement('li');
      // Styled by what the problem does to the answer: a note, or a loss.
      item.className = problem.effect === 'note' ? 'note' : 'unreadable';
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
  const end = store.end;
  if (end?.counts_line) {
    const item = document.createElement('li');
    item.className = 'counts';
    item.textContent = `${end.name}: ${end.counts_line}`;
    items.push(item);
  }
  if (end?.all_left_out) {
    const item = document.createElement('li');
    item.className = 'note';
    item.textContent = end.all_left_out;
    items.push(item);
  }
  container.replaceChildren(...items);
}
