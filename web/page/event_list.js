// The list of decoded events: only the events on screen (and a few around
// them) are in the document, placed by the running sum of their heights,
// so that 100,000 events scroll as smoothly as ten.

import { detailsOf } from './model.js';

const OVERSCAN = 6; // events kept above and below the visible ones
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

export class EventList {
  constructor(container, rowHeight, showFile) {
    this.container = container;
    this.rowHeight = rowHeight;
    this.showFile = showFile;
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    container.replaceChildren(this.spacer);
    this.events = [];
    this.tops = new Float64Array(1);
    this.rendered = '';
    // Headers wrap at spaces, so their lines are counted before any is laid
    // out: from the widths of their characters, each measured once on a
    // canvas (measuring whole headers there costs more than reading them).
    this.measure = document.createElement('canvas').getContext('2d');
    this.widths = new Float32Array(65536); // by UTF-16 code unit; 0: not measured yet
    this.room = 0; // the width a header line has
    this.font = '';
    this.widestAscii = 0;
    container.addEventListener('scroll', () => this.render(), { passive: true });
    new ResizeObserver(() => this.resized()).observe(container);
  }

  headerText(event, withFile = this.showFile()) {
    return withFile && event.record !== null ? `${event.fileName}: ${event.header}` : event.header;
  }

  charWidth(code) {
    if (this.widths[code] === 0) this.widths[code] = this.measure.measureText(String.fromCharCode(code)).width || 0.01;
    return this.widths[code];
  }

  // The lines a header takes in the room there is, wrapped at spaces; a word
  // wider than a line is broken anywhere (the header's overflow-wrap), as the
  // browser does. Kerning only narrows text, so the sum of the characters'
  // widths never gives too few lines. Kept with the event for the room it was
  // counted in: filters place every event again.
  headerLines(event) {
    const withFile = this.showFile();
    const key = this.room + (withFile ? 0.5 : 0);
    if (event.headerKey !== key) {
      event.headerKey = key;
      event.headerLineCount = this.countLines(this.headerText(event, withFile));
    }
    return event.headerLineCount;
  }

  countLines(text) {
    // Most headers fit however wide their letters are.
    if (text.length * this.widestAscii <= this.room && PRINTABLE_ASCII.test(text)) return 1;
    const space = this.charWidth(32);
    let lines = 1;
    let line = 0;
    let word = 0;
    for (let i = 0; i <= text.length; ++i) {
      const code = i < text.length ? text.charCodeAt(i) : 32;
      if (code !== 32) {
        word += this.charWidth(code);
        continue;
      }
      if (line > 0 && line + space + word <= this.room) {
        line += space + word;
      } else {
        if (line > 0) lines += 1;
        const more = Math.max(0, Math.ceil(word / this.room) - 1);
        lines += more;
        line = word - more * this.room;
      }
      word = 0;
    }
    return lines;
  }

  // The header's font and the room a line of it has, from the list as it is
  // laid out now; a little is kept back for the browser's own rounding.
  measureRoom() {
    const probe = document.createElement('h3');
    probe.className = 'event-header';
    this.spacer.append(probe);
    const { font } = getComputedStyle(probe);
    probe.remove();
    if (font !== this.font) {
      this.font = font;
      this.measure.font = font;
      this.widths.fill(0);
      this.widestAscii = 0;
      for (let code = 0x20; code <= 0x7e; ++code) this.widestAscii = Math.max(this.widestAscii, this.charWidth(code));
    }
    this.room = Math.max(40, this.container.clientWidth - 16 - 4);
  }

  resized() {
    const room = this.room;
    this.measureRoom();
    if (this.room !== room && this.events.length > 0) this.show(this.events);
    else this.render();
  }

  // An event's height: its header and text lines, and its padding and rule.
  height(event) {
    return (this.headerLines(event) + event.lines) * this.rowHeight + 9;
  }

  show(events) {
    this.measureRoom();
    this.events = events;
    this.tops = new Float64Array(events.length + 1);
    for (let i = 0; i < events.length; ++i) this.tops[i + 1] = this.tops[i] + this.height(events[i]);
    this.spacer.style.height = `${this.tops[events.length]}px`;
    this.rendered = '';
    this.render();
  }

  // The first event whose bottom lies below `y`.
  indexAt(y) {
    let low = 0;
    let high = this.events.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.tops[middle + 1] <= y) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  render() {
    if (this.events.length === 0) {
      const empty = document.createElement('p');
      empty.className = 'empty';
      empty.textContent = 'No decoded event matches.';
      this.spacer.replaceChildren(empty);
      this.spacer.style.height = 'auto';
      return;
    }
    const top = this.container.scrollTop;
    const first = Math.max(0, this.indexAt(top) - OVERSCAN);
    const last = Math.min(this.events.length, this.indexAt(top + this.container.clientHeight) + 1 + OVERSCAN);
    const range = `${first}:${last}`;
    if (range === this.rendered) return;
    this.rendered = range;
    const items = [];
    for (let i = first; i < last; ++i) items.push(this.item(this.events[i], i));
    this.spacer.replaceChildren(...items);
  }

  item(event, index) {
    const box = document.createElement('article');
    box.className = 'event';
    box.style.top = `${this.tops[index]}px`;
    box.style.height = `${this.height(event)}px`;
    box.dataset.index = String(index);
    const header = document.createElement('h3');
    header.className = 'event-header';
    header.textContent = this.headerText(event);
    header.style.height = `${this.headerLines(event) * this.rowHeight}px`;
    const text = document.createElement('pre');
    text.textContent = detailsOf(event).text.replaceAll('\r\n', '\n').replace(/\n$/, '');
    box.append(header, text);
    return box;
  }
}
