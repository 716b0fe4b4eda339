// Times and numbers as the page shows them.

const pad = (value, width = 2) => String(value).padStart(width, '0');

// "2024-03-01 08:09:13 UTC", or with `iso` "2024-03-01T08:09:13Z": times the
// page draws (the timeline's scale, the overview).
export function formatTime(seconds, iso = false) {
  const date = new Date(seconds * 1000);
  const day = `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
  const time = `${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())}`;
  return iso ? `${day}T${time}Z` : `${day} ${time} UTC`;
}

// One formatter for all counts: making one is far dearer than using it.
const counts = new Intl.NumberFormat('en-US');
export const countText = (value) => counts.format(value);
