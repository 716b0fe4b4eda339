// What the list shows, as a download: JSON Lines with the fields of the
// tool's --format json, or text as the tool prints it.
import { eventHeader, formatTime, readableText } from './format.js';

// The tool's JSON object of a decoded event, its keys in the tool's order
// (alphabetical).
export function jsonObject(event, fileName) {
  const fromLog = event.record !== null;
  const object = {
    computer: event.computer,
    data: event.data,
    decoded: true,
    event_code: event.event_code,
    event_id: event.event_id,
    event_parameter: event.event_parameter,
    file: fromLog ? fileName : null,
    record: event.record,
    recovered: event.recovered,
    source: event.source,
    strings: event.strings,
    text: readableText(event.text),
    time: fromLog ? formatTime(event.time, true) : null,
    time_written: fromLog ? formatTime(event.time_written, true) : null,
  };
  return object;
}

export function jsonLines(events, inputs) {
  return events.map((event) => `${JSON.stringify(jsonObject(event, inputs[event.input].name))}\n`).join('');
}

export function plainText(events, inputs) {
  const parts = [];
  let input = -1;
  for (const event of events) {
    if (inputs.length > 1 && event.input !== input) {
      input = event.input;
      parts.push(`==> ${inputs[input].name} <==\n`);
    }
    parts.push(`${eventHeader(event)}\n${readableText(event.text)}\n`);
  }
  return parts.join('');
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
