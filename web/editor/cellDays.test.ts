// The days a bar is placed on, as local midnights where daylight saving
// changes, and the whole dates a date cell commits. What a finished bar
// update asks of the plan is the core's (its own tests, and the browser
// tests of the row views and the Gantt view).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dayOfIso, dayOfLocalDate, localDateOfDay } from '../core/days';
import { completeDate } from './dateCell';

const d = (iso: string) => dayOfIso(iso)!;

describe('days and local midnights where daylight saving changes', () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'America/New_York';
  });
  afterAll(() => {
    process.env.TZ = zone;
  });
  it.each(['2025-03-08', '2025-03-09', '2025-03-10', '2025-11-01', '2025-11-02', '2025-11-03'])(
    '%s goes to its local midnight and back',
    (iso) => {
      const midnight = localDateOfDay(d(iso));
      expect([midnight.getHours(), midnight.getMinutes()]).toEqual([0, 0]);
      expect(dayOfLocalDate(midnight)).toBe(d(iso));
    },
  );
  it('the day after a 23-hour day is one day later', () => {
    expect(dayOfLocalDate(new Date(2025, 2, 10)) - dayOfLocalDate(new Date(2025, 2, 9))).toBe(1);
  });
});

describe('whole dates', () => {
  it.each([
    ['2003-01-15', '2003-01-15'],
    ['0002-01-15', null],
    ['1969-12-31', null],
    ['2024-02-30', null],
    ['2024-2-3', null],
    ['', null],
  ])('%s reads as %s', (text, want) => {
    expect(completeDate(text)).toBe(want);
  });
});
