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

// The worst of the inputs' outcomes, as the module names each; an input the
// page could not hand to the module (its own problem) was not read.
const OUTCOME_ORDER = ['complete', 'damaged', 'not read'];

export function outcomeOf(inputs) {
  let worst = 0;
  for (const input of inputs) {
    const own = input.problems.some((problem) => problem.effect !== 'note');
    const outcome = input.outcome ?? (own ? 'not read' : 'complete');
    worst = Math.max(worst, OUTCOME_ORDER.indexOf(outcome));
  }
  return OUTCOME_ORDER[worst];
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
  container.replaceChildren(...items);
}
