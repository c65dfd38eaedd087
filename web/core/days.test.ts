// Days and date texts: the strict reading of a date, and the reading of a
// date typed into a cell, which commits only a whole date of a real day.
import { describe, expect, it } from 'vitest';
import { dayOfIso, isoOfDay, readTypedDate } from './days';

describe('dayOfIso', () => {
  it.each([
    ['1970-01-01', 0],
    ['1969-12-31', -1],
    ['2024-02-29', 19782],
    ['2024-03-10', 19792],
    ['0001-01-01', -719162],
    ['9999-12-31', 2932896],
    ['2024-02-30', null],
    ['2023-02-29', null],
    ['2024-13-01', null],
    ['2024-00-10', null],
    ['0000-01-01', null],
    ['2024-3-5', null],
    ['2024-03-05T08:00:00', null],
    [' 2024-03-05', null],
    ['', null],
  ])('%s is day %s', (text, day) => {
    expect(dayOfIso(text)).toBe(day);
    if (day !== null) expect(isoOfDay(day)).toBe(text);
  });
});

describe('readTypedDate', () => {
  // What a date cell holds at each key press while 2024-03-15 is typed, and
  // what a commit at that moment would read.
  it.each([
    ['2', null],
    ['2024', null],
    ['2024-03-', null],
    ['2024-03-1', null],
    ['2024-03-15', '2024-03-15'],
    [' 2024-03-15 ', '2024-03-15'],
    ['2024-02-30', null],
    ['15/03/2024', null],
    ['', null],
  ])('%j reads as %j', (text, date) => {
    expect(readTypedDate(text)).toBe(date);
  });
});
