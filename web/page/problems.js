// What each input gave, and every place that could not be read, named as
// the tool names them: "FILE: WHERE: WHAT". An input's counts are the line
// the module gives, the tool's own words.
// What the answer is worth, as the tool's exit codes 0, 3 and 1 say it:
// every input read with nothing lost, read with damage, or some input not
// read at all (missing, no log, a bundle that would not open).
const OUTCOMES = {
  complete: 'Every input was read with nothing lost.',
  damaged: 'Every input was read, but some records or chunks could not be: their places are listed below.',
  'not read': 'Some input could not be read at all: see below why.',
};

export function outcomeOf(inputs) {
  let outcome = 'complete';
  for (const input of inputs) {
    const notRead = input.counts
      ? input.counts.not_read > 0
      : input.problems.some((problem) => problem.kind === 'unreadable');
    if (notRead) return 'not read';
    if (input.counts && input.counts.unreadable > 0) outcome = 'damaged';
  }
  return outcome;
}

export function renderOutcome(node, store, reading) {
  const outcome = reading || store.inputs.length === 0 ? null : outcomeOf(store.inputs);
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
