// What the list shows, as a download: the module renders the shown events
// with the tool's own renderers (JSON Lines, or text), from the fields the
// page holds of each.

import { detailsOf } from './model.js';

// One line per event, as the module takes them back: the input's index, then
// the event's fields in a fixed order.
export function exportLines(events) {
  return events.map((event) => {
    const { source, computer, strings, data } = detailsOf(event);
    return `${JSON.stringify([event.input, event.record, event.recovered, event.time,
      event.time_written, source, computer, event.event_id, strings, data])}\n`;
  }).join('');
}

export function download(name, type, text) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
