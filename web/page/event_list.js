// The list of decoded events: only the events on screen (and a few around
// them) are in the document, placed by the running sum of their heights,
// so that 100,000 events scroll as smoothly as ten.

const OVERSCAN = 6; // events kept above and below the visible ones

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
    container.addEventListener('scroll', () => this.render(), { passive: true });
    new ResizeObserver(() => this.render()).observe(container);
  }

  // An event's height: its header line and text lines, and its padding and rule.
  height(event) {
    return (1 + event.lines) * this.rowHeight + 9;
  }

  show(events) {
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
    const file = this.showFile() && event.record !== null ? `${event.fileName}: ` : '';
    header.textContent = file + event.header;
    const text = document.createElement('pre');
    text.textContent = event.text.replaceAll('\r\n', '\n').replace(/\n$/, '');
    box.append(header, text);
    return box;
  }
}
