// Events per adapter over time: one row per adapter, the time span cut into
// equal bins, one bar per bin holding events, coloured by family (the
// family with most events in the bin). A click on a bar, or Enter on the
// bar the arrow keys moved to, asks for that adapter's events of that bin.
import { countText, formatTime } from './format.js';
import { compareNames, NO_ADAPTER } from './model.js';

const SVG = 'http://www.w3.org/2000/svg';
const BINS = 60;
const LABEL_WIDTH = 190;
const ROW_HEIGHT = 28;
const AXIS_HEIGHT = 22;
const SMALLEST_WIDTH = 640; // narrower windows scroll the timeline sideways

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  parent?.append(node);
  return node;
}

function shortened(text, length) {
  return text.length <= length ? text : `…${text.slice(text.length - length + 1)}`;
}

export class Timeline {
  // `onPick({ adapter, from, to })` when a bar is chosen.
  constructor(container, onPick) {
    this.container = container;
    this.onPick = onPick;
    this.bars = [];
    this.events = [];
    this.first = Infinity;
    this.last = -Infinity;
    this.width = 0;
    new ResizeObserver(() => {
      if (this.container.clientWidth !== this.width && this.events.length > 0) this.show(this.events, this.first, this.last);
    }).observe(container);
    // One listener for all the bars: a timeline may have thousands.
    container.addEventListener('click', (event) => {
      const pick = this.barOf(event.target);
      if (pick) this.pick(pick);
    });
    container.addEventListener('keydown', (event) => {
      const pick = this.barOf(event.target);
      if (pick) this.key(event, pick);
    });
  }

  barOf(target) {
    const bar = target instanceof Element ? target.closest('.bar') : null;
    return bar ? this.bars[Number(bar.dataset.bar)] : undefined;
  }

  // `first` and `last`: the span of the events' times, Infinity and
  // -Infinity when none has one.
  show(events, first, last) {
    this.events = events;
    this.first = first;
    this.last = last;
    this.container.replaceChildren();
    this.bars = [];
    if (first > last) {
      this.container.textContent = 'No event has a time.';
      return;
    }
    const start = first;
    const span = Math.max(last - first + 1, BINS);
    const binSeconds = Math.ceil(span / BINS);
    // adapter -> each bin's count, and each family's count in it
    const bins = new Map();
    for (const event of events) {
      if (event.time === null) continue;
      let row = bins.get(event.adapter);
      if (row === undefined) bins.set(event.adapter, (row = { counts: new Uint32Array(BINS), families: new Map() }));
      const at = Math.min(BINS - 1, Math.floor((event.time - start) / binSeconds));
      row.counts[at] += 1;
      let family = row.families.get(event.family);
      if (family === undefined) row.families.set(event.family, (family = new Uint32Array(BINS)));
      family[at] += 1;
    }
    const adapters = [...bins.keys()].sort(compareNames);
    let highest = 0;
    for (const row of bins.values()) highest = Math.max(highest, ...row.counts);

    const legend = document.createElement('div');
    legend.className = 'legend';
    for (const family of ['Halvoren', 'Tessvik']) {
      const item = document.createElement('span');
      const swatch = document.createElement('span');
      swatch.className = `swatch ${family}`;
      item.append(swatch, family);
      legend.append(item);
    }
    this.container.append(legend);

    // Drawn at the width it is shown, so that its text keeps its size.
    const width = Math.max(SMALLEST_WIDTH, this.container.clientWidth);
    const height = adapters.length * ROW_HEIGHT + AXIS_HEIGHT;
    const svg = element('svg', { width, height, viewBox: `0 0 ${width} ${height}`, role: 'group', 'aria-label': 'Events per adapter over time' });
    const plotWidth = width - LABEL_WIDTH - 10;
    const binWidth = plotWidth / BINS;
    adapters.forEach((adapter, rowIndex) => {
      const y = rowIndex * ROW_HEIGHT;
      const label = element('text', { x: 4, y: y + ROW_HEIGHT / 2 + 4 }, svg);
      const name = adapter ?? NO_ADAPTER;
      label.textContent = shortened(name, 26);
      if (adapter === null) label.classList.add('none');
      element('title', {}, label).textContent = name;
      element('line', { class: 'axis', x1: LABEL_WIDTH, x2: width - 10, y1: y + ROW_HEIGHT - 2, y2: y + ROW_HEIGHT - 2 }, svg);
      const row = bins.get(adapter);
      row.counts.forEach((count, binIndex) => {
        if (count === 0) return;
        // The family with most events in the bin; of equals, the one the
        // adapter had first.
        let family = '';
        let most = 0;
        for (const [name, counts] of row.families) {
          if (counts[binIndex] > most) [family, most] = [name, counts[binIndex]];
        }
        const barHeight = Math.max(3, ((ROW_HEIGHT - 6) * count) / highest);
        const from = start + binIndex * binSeconds;
        const to = from + binSeconds - 1;
        const bar = element('rect', {
          class: `bar ${family}`,
          x: LABEL_WIDTH + binIndex * binWidth + 1,
          y: y + ROW_HEIGHT - 2 - barHeight,
          width: Math.max(binWidth - 2, 2),
          height: barHeight,
          tabindex: -1,
          role: 'button',
          'data-bar': this.bars.length,
          'aria-label': `${name}: ${countText(count)} events from ${formatTime(from)} to ${formatTime(to)}`,
        }, svg);
        element('title', {}, bar).textContent = bar.getAttribute('aria-label');
        const pick = { adapter, from, to, row: rowIndex, column: binIndex, bar };
        this.bars.push(pick);
      });
    });
    const axis = height - 6;
    const ticks = Math.max(1, Math.floor(plotWidth / 180)); // labels are about 110 pixels wide
    for (let tick = 0; tick <= ticks; ++tick) {
      const anchor = tick === 0 ? 'start' : tick === ticks ? 'end' : 'middle';
      const label = element('text', { x: LABEL_WIDTH + (plotWidth * tick) / ticks, y: axis, 'text-anchor': anchor }, svg);
      label.textContent = formatTime(start + Math.round((BINS * binSeconds * tick) / ticks)).slice(0, 16);
    }
    this.container.append(svg);
    this.width = this.container.clientWidth;
    if (this.bars.length > 0) this.bars[0].bar.setAttribute('tabindex', '0');
  }

  pick(pick) {
    for (const other of this.bars) other.bar.classList.toggle('selected', other === pick);
    this.focus(pick);
    this.onPick({ adapter: pick.adapter, from: pick.from, to: pick.to });
  }

  focus(pick) {
    for (const other of this.bars) other.bar.setAttribute('tabindex', other === pick ? '0' : '-1');
    pick.bar.focus();
  }

  // Arrow keys move along a row (left, right) and between rows (up, down);
  // Enter or Space picks the bar.
  key(event, from) {
    const moves = {
      ArrowLeft: (bar) => bar.row === from.row && bar.column < from.column,
      ArrowRight: (bar) => bar.row === from.row && bar.column > from.column,
      ArrowUp: (bar) => bar.row < from.row,
      ArrowDown: (bar) => bar.row > from.row,
    };
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      this.pick(from);
      return;
    }
    const wanted = moves[event.key];
    if (!wanted) return;
    event.preventDefault();
    const distance = (bar) => Math.abs(bar.row - from.row) * 1000 + Math.abs(bar.column - from.column);
    const next = this.bars.filter(wanted).sort((a, b) => distance(a) - distance(b))[0];
    if (next) this.focus(next);
  }
}
