// Times, numbers and event headers written the way the host tool writes them.

const pad = (value, width = 2) => String(value).padStart(width, '0');

// "2024-03-01 08:09:13 UTC", or with `iso` "2024-03-01T08:09:13Z".
export function formatTime(seconds, iso = false) {
  const date = new Date(seconds * 1000);
  const day = `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
  const time = `${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())}`;
  return iso ? `${day}T${time}Z` : `${day} ${time} UTC`;
}

export const hex32 = (value) => `0x${(value >>> 0).toString(16).toUpperCase().padStart(8, '0')}`;

// The tool's header line of a decoded event.
export function eventHeader(event) {
  let line = event.record === null
    ? 'Event data'
    : `Record ${event.record}, ${formatTime(event.time)}`;
  line += `, ${event.source}, event ${event.event_id & 0xffff} (${hex32(event.event_id)})`;
  if (event.recovered) line += ', recovered';
  return line;
}

// The library's text as the tool prints it: "\n" for its CRLF line ends.
export const readableText = (text) => text.replaceAll('\r\n', '\n');

// One formatter for all counts: making one is far dearer than using it.
const counts = new Intl.NumberFormat('en-US');
export const countText = (value) => counts.format(value);
