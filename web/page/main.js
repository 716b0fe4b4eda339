// The page: inputs in (dropped or chosen files, a pasted data section), the
// worker decodes them, and the overview, timeline, problems and list show
// what it found. body[data-state] is "starting", "reading" or "idle".
import { inputsOf } from './bundles.js';
import { DecoderClient } from './decoder_client.js';
import { EventList } from './event_list.js';
import { download, exportLines } from './export.js';
import { countText } from './format.js';
import { distinct, EventStore, filterEvents, NO_ADAPTER } from './model.js';
import { renderOverview } from './overview.js';
import { renderOutcome, renderProblems } from './problems.js';
import { Timeline } from './timeline.js';

const $ = (id) => document.getElementById(id);
const FORMAT_NAMES = { evtx: '.evtx', evt: '.evt', records: 'ANSI event records', xml: 'XML export' };
const REDRAW_MS = 2000; // while reading, the views are redrawn at most this often
// And the progress shown at most this often: each change is a frame to draw,
// which took a software-drawn browser longer than the batches themselves.
const PROGRESS_MS = 250;

const store = new EventStore();
const requests = new Map(); // request id -> input index
const pasted = new Map(); // request id -> the name of a pasted event's input, until its first answer
const exports = new Map(); // request id -> the download it makes
const endRequests = new Set(); // requests asking the module how the reading ends
let overviewRequest = null; // the request merging the inputs' overviews
let overviewAsked = 0; // the batches read when it was sent
let batchesRead = 0;
let allRows = []; // the overview over all inputs, as last merged
let idleWhenMerged = false; // every input read: idle once the overview is in
let reading = 0; // requests open
let redrawTimer = null;
let progressTimer = null;
let progressShown = { name: '', done: 0, total: 0 }; // the progress to show next
let shown = [];
let readStarted = null; // when the files being read were chosen
const filesRead = []; // the names of the files given, in order

const rowHeight = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--row')) || 18;
const list = new EventList($('event-list'), rowHeight, () => store.inputs.length > 1);
// The time filter in seconds: the timeline's bar, or the From and To boxes'
// text as the module read it by the tool's --since and --until rules (a
// minute or a day in To: all of it).
let times = { from: null, to: null };
const timeRequests = new Set(); // requests reading the boxes' times
let timesWanted = null; // the one whose answer counts

const timeline = new Timeline($('timeline'), ({ adapter, from, to }) => {
  setSelect($('filter-adapter'), adapter);
  $('filter-from').value = toInputTime(from);
  $('filter-to').value = toInputTime(to);
  timesWanted = null;
  setTimes({ from, to });
  applyFilters();
});

const client = new DecoderClient({
  onReady(formats) {
    document.body.dataset.formats = formats.join(' ');
    const missing = Object.keys(FORMAT_NAMES).filter((key) => !formats.includes(key));
    $('format-note').textContent = missing.length === 0 ? ''
      : `This build of the page does not read ${missing.map((key) => FORMAT_NAMES[key]).join(' or ')} files yet.`;
    if (document.body.dataset.state === 'starting') document.body.dataset.state = 'idle';
  },
  onBatch(id, batch) {
    if (timeRequests.has(id)) {
      if (id === timesWanted) timesRead(batch);
      return;
    }
    if (endRequests.has(id)) {
      store.end = batch.end;
      scheduleRedraw();
      return;
    }
    if (id === overviewRequest) {
      allRows = batch.overview;
      renderOverview($('overview'), store, allRows);
      return;
    }
    batchesRead += 1;
    const wanted = exports.get(id);
    if (wanted !== undefined) {
      download(wanted.name, wanted.type, batch.export);
      return;
    }
    pastedInput(id, batch);
    const input = requests.get(id);
    if (input === undefined) return;
    store.addBatch(input, batch);
    setProgress(store.inputs[input].name, batch.done, batch.total);
    scheduleRedraw();
  },
  onFailed(id, message) {
    pastedInput(id, null);
    const input = requests.get(id);
    if (input !== undefined) store.inputs[input].problems.push({ kind: 'read_error', effect: 'not read', where: '', what: message });
  },
  onFinished(id) {
    if (timeRequests.delete(id)) return;
    if (id === overviewRequest) {
      overviewRequest = null;
      // Inputs read on meanwhile are merged again.
      if (overviewAsked !== batchesRead) showOverview();
      else if (idleWhenMerged) becomeIdle();
      return;
    }
    if (exports.delete(id)) return;
    endRequests.delete(id);
    requests.delete(id);
    finishOne();
  },
}, {
  // zivirozo.html?warm-up=no is ready as soon as its module has loaded, and
  // its first reads run on the browser's quickly made code: for programs
  // that open the page many times, its tests among them.
  warmUp: new URLSearchParams(window.location.search).get('warm-up') !== 'no',
});

function finishOne() {
  if (reading === 0) return; // cancelled meanwhile
  reading -= 1;
  if (reading === 0) {
    redraw();
    if (overviewRequest === null) becomeIdle();
    else idleWhenMerged = true;
  } else {
    scheduleRedraw();
  }
}

function becomeIdle() {
  idleWhenMerged = false;
  $('progress-box').hidden = true;
  showReadTime();
  document.body.dataset.state = 'idle';
}

// How long the files took, from choosing them until the frame that shows all
// they held was drawn.
function showReadTime() {
  if (readStarted === null) return;
  const started = readStarted;
  readStarted = null;
  requestAnimationFrame(() => setTimeout(() => {
    const milliseconds = performance.now() - started;
    $('read-time').dataset.ms = String(Math.round(milliseconds));
    $('read-time').textContent = `Read and shown in ${(milliseconds / 1000).toFixed(2)} s.`;
  }));
}

function setProgress(name, done, total) {
  progressShown = { name, done, total };
  progressTimer ??= setTimeout(showProgress, PROGRESS_MS);
}

function showProgress() {
  clearTimeout(progressTimer);
  progressTimer = null;
  const { name, done, total } = progressShown;
  $('progress-label').textContent = `Reading ${name}: ${countText(store.events.length)} adapter events`;
  $('progress').value = total > 0 ? done / total : 0;
}

// What the picker says was read, chosen or dropped: the names of a few
// files, the count of more.
function pickedText(names) {
  return names.length > 3 ? `${countText(names.length)} files` : names.join(', ');
}

// Files are taken in the order given; a bundle's members (see bundles.js)
// become inputs of their own, in the bundle's order.
let opening = Promise.resolve();

function readFiles(files) {
  if (files.length === 0) return;
  filesRead.push(...files.map((file) => file.name));
  $('picked').textContent = pickedText(filesRead);
  if (reading === 0) readStarted = performance.now();
  document.body.dataset.state = 'reading';
  $('progress-box').hidden = false;
  reading += 1; // until the files are opened
  opening = opening.then(async () => {
    reading += 1; // until the module has counted them
    client.giveInputs(files.length);
    for (const file of files) {
      for (const member of await inputsOf(file)) {
        const input = store.addInput(member.name);
        reading += 1;
        if (member.problem) {
          // The bundle could not be unpacked on: the module counts its problem.
          requests.set(client.bundleProblem(member.name, member.members ?? 0, member.problem), input);
        } else {
          setProgress(member.name, 0, 1);
          showProgress(); // at once: the name of the file now read
          requests.set(client.read(member.file, member.name, member.member), input);
        }
        askEnd();
      }
    }
  }).finally(() => finishOne());
}

// How the reading ends, over the inputs read so far, once the module has
// read the last one asked for.
function askEnd() {
  reading += 1;
  endRequests.add(client.end());
}

function cancel() {
  overviewRequest = null;
  idleWhenMerged = false;
  endRequests.clear();
  for (const id of client.cancel()) {
    pasted.delete(id);
    timeRequests.delete(id);
    const input = requests.get(id);
    requests.delete(id);
    if (input !== undefined) {
      store.inputs[input].problems.push({ kind: 'note', effect: 'note', where: '', what: 'reading was cancelled; the events read so far are shown' });
    }
  }
  reading = 0;
  readStarted = null;
  $('progress-box').hidden = true;
  document.body.dataset.state = 'idle';
  redraw();
}

// The event ID goes to the module as typed: it is checked there by the
// tool's --event-id rule, and an input is made of the event once it is taken.
function decodePasted(event) {
  event.preventDefault();
  const strings = $('hex-strings').value.split(/\r?\n/).filter((line, index, all) => line !== '' || index < all.length - 1);
  document.body.dataset.state = 'reading';
  reading += 1;
  const eventId = $('hex-event-id').value.trim() || '0xC004000B';
  pasted.set(client.decodeData($('hex-text').value, $('hex-source').value, strings, eventId), 'Event data');
  askEnd();
}

// The input of a pasted event, made at its first answer unless the module
// refused its event ID, which is then said at the box.
function pastedInput(id, batch) {
  const name = pasted.get(id);
  if (name === undefined) return;
  pasted.delete(id);
  if (batch && batch.refused) {
    $('hex-event-id').setCustomValidity(batch.refused.reason);
    $('hex-event-id').reportValidity();
    return;
  }
  requests.set(id, store.addInput(name));
}

// Times in the filter boxes are UTC.
function toInputTime(seconds) {
  return new Date(seconds * 1000).toISOString().slice(0, 19);
}

// The boxes' text goes to the module; the list is filtered again when it answers.
function readTimeBoxes() {
  timesWanted = client.checkTimes($('filter-from').value, $('filter-to').value);
  timeRequests.add(timesWanted);
}

function timesRead(batch) {
  if (batch.refused) {
    const box = batch.refused.option === 'until' ? $('filter-to') : $('filter-from');
    setTimes({ from: times.from, to: times.to });
    box.setCustomValidity(batch.refused.reason);
    box.reportValidity();
    return;
  }
  setTimes({ from: batch.since, to: batch.until });
  applyFilters();
}

function setTimes(bounds) {
  times = bounds;
  for (const box of [$('filter-from'), $('filter-to')]) box.setCustomValidity('');
}

// Option values: "" for all, "=" and the value, "-" for the events that name
// no adapter.
function fillSelect(select, values, label) {
  const chosen = select.value;
  const options = [new Option(`All ${label}`, '')];
  for (const value of values) {
    options.push(value === null ? new Option(`(${NO_ADAPTER})`, '-') : new Option(value === '' ? '(empty)' : value, `=${value}`));
  }
  select.replaceChildren(...options);
  select.value = options.some((option) => option.value === chosen) ? chosen : '';
}

function setSelect(select, value) {
  select.value = value === null ? '-' : `=${value}`;
}

function selected(select) {
  if (select.value === '') return undefined;
  return select.value === '-' ? null : select.value.slice(1);
}

function applyFilters() {
  shown = filterEvents(store.events, {
    from: times.from,
    to: times.to,
    adapter: selected($('filter-adapter')),
    family: selected($('filter-family')),
    kind: selected($('filter-kind')),
    text: $('filter-text').value,
  });
  $('shown-count').textContent = `${countText(shown.length)} of ${countText(store.events.length)} decoded events shown`;
  list.show(shown);
}

function redraw() {
  clearTimeout(redrawTimer);
  redrawTimer = null;
  const anything = store.inputs.length > 0;
  for (const id of ['overview-section', 'timeline-section', 'problems-section', 'events-section']) $(id).hidden = !anything;
  if (!anything) return;
  showOverview();
  timeline.show(store.events, store.firstTime, store.lastTime);
  renderProblems($('problems'), store);
  renderOutcome($('outcome'), store, reading > 0);
  fillSelect($('filter-adapter'), distinct(store, 'adapter'), 'adapters');
  fillSelect($('filter-family'), distinct(store, 'family'), 'families');
  fillSelect($('filter-kind'), distinct(store, 'kind'), 'kinds');
  applyFilters();
}

// One input's overview is its own; several are merged by the module, as the
// tool merges them, and drawn when the merge comes back.
function showOverview() {
  if (store.inputs.length === 1) {
    allRows = store.inputs[0].summary;
  } else if (overviewRequest === null) {
    overviewAsked = batchesRead;
    overviewRequest = client.mergeOverviews(store.inputs.flatMap((input) => input.summary));
  }
  renderOverview($('overview'), store, allRows);
}

function scheduleRedraw() {
  redrawTimer ??= setTimeout(redraw, REDRAW_MS);
}

function clearFilters() {
  $('filters').reset();
  timesWanted = null;
  setTimes({ from: null, to: null });
  for (const bar of $('timeline').querySelectorAll('.bar.selected')) bar.classList.remove('selected');
  applyFilters();
}

// Inputs: the picker (the first stop of the Tab key; Enter or Space opens
// it), drops anywhere on the page.
const dropZone = $('drop-zone');
$('file-picker').addEventListener('change', (event) => {
  readFiles([...event.target.files]);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  dropZone.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) dropZone.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  readFiles([...event.dataTransfer.files]);
});
$('cancel').addEventListener('click', cancel);
$('hex-form').addEventListener('submit', decodePasted);
$('hex-event-id').addEventListener('input', () => $('hex-event-id').setCustomValidity(''));
$('filters').addEventListener('input', (event) => {
  if (event.target === $('filter-from') || event.target === $('filter-to')) readTimeBoxes();
  else applyFilters();
});
$('filters').addEventListener('submit', (event) => event.preventDefault());
$('filter-clear').addEventListener('click', clearFilters);
// The module renders the shown events as the tool writes them.
function exportShown(json) {
  const id = client.exportEvents(json, store.inputs.map((input) => input.name), exportLines(shown));
  exports.set(id, json ? { name: 'zivirozo-events.jsonl', type: 'application/jsonl' }
    : { name: 'zivirozo-events.txt', type: 'text/plain' });
}
$('export-json').addEventListener('click', () => exportShown(true));
$('export-text').addEventListener('click', () => exportShown(false));
document.body.dataset.state = 'starting';
