// The one place where the page's dates meet the core's days.
//
// The core counts whole days: a day is its number of days since 1970-01-01,
// and a date crosses as that number or as its YYYY-MM-DD text. The chart and
// the labels work on local midnights (a `Date` at 00:00 in the user's time
// zone). A local day is not always 24 hours long (daylight saving begins and
// ends on some), so no conversion here divides milliseconds of local time:
// a local date is read by its calendar fields, and a day is turned into a
// local date through its calendar fields too.

/** Days since 1970-01-01. */
export type Day = number;

const msPerDay = 86_400_000;
const isoShape = /^(\d{4})-(\d{2})-(\d{2})$/;

function dayOfCivil(year: number, month: number, day: number): Day {
  // Date.UTC maps the years 0..99 into the 1900s; setUTCFullYear does not.
  const at = new Date(0);
  at.setUTCFullYear(year, month - 1, day);
  return Math.round(at.getTime() / msPerDay);
}

function civilOfDay(day: Day): { year: number; month: number; day: number } {
  const at = new Date(day * msPerDay);
  return { year: at.getUTCFullYear(), month: at.getUTCMonth() + 1, day: at.getUTCDate() };
}

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/**
 * The day of a text that is exactly YYYY-MM-DD and names a real calendar day
 * (2024-02-30 and 2024-3-5 are not); null otherwise.
 */
export function dayOfIso(text: string): Day | null {
  const m = isoShape.exec(text);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (year < 1 || month < 1 || month > 12 || day < 1) return null;
  const result = dayOfCivil(year, month, day);
  const back = civilOfDay(result);
  return back.year === year && back.month === month && back.day === day ? result : null;
}

/** YYYY-MM-DD of a day (the year padded to four digits). */
export function isoOfDay(day: Day): string {
  const c = civilOfDay(day);
  return `${pad(c.year, 4)}-${pad(c.month, 2)}-${pad(c.day, 2)}`;
}

/** Local midnight of a day. */
export function localDateOfDay(day: Day): Date {
  const c = civilOfDay(day);
  const at = new Date(0);
  at.setFullYear(c.year, c.month - 1, c.day);
  at.setHours(0, 0, 0, 0);
  return at;
}

/** The local calendar day a date falls on (whatever its time of day). */
export function dayOfLocalDate(date: Date): Day {
  return dayOfCivil(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

/** Today's local day. */
export function today(now: Date = new Date()): Day {
  return dayOfLocalDate(now);
}

/**
 * The date a user typed into a date cell, read when the cell commits (on
 * Enter or when it loses focus, never while the user types): its YYYY-MM-DD
 * when the trimmed text is a whole date of a real day, else null. While a
 * date is typed digit by digit it passes through other whole dates (the day
 * 01 on the way to 15, the year 0002 on the way to 2024), so a cell that
 * committed as soon as its text read as a date would commit those.
 */
export function readTypedDate(text: string): string | null {
  const trimmed = text.trim();
  return dayOfIso(trimmed) === null ? null : trimmed;
}
