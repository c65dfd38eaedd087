import { describe, expect, it } from 'vitest';
import {
  dayRunsGradient,
  dropMode,
  linesGradient,
  linkArrow,
  linkPath,
  linkSides,
  linkTypeOf,
  rowWindow,
  type ScaleState,
} from './layout';

describe('row window', () => {
  it.each([
    { top: 0, first: 0, last: 34 },
    { top: 38 * 100 + 5, first: 92, last: 134 },
    { top: 38 * 9990, first: 9982, last: 9999 },
  ])('at scroll $top mounts rows $first to $last', ({ top, first, last }) => {
    expect(rowWindow(top, 1000, 38, 10_000, 8)).toEqual({ first, last });
  });
});

describe('shading', () => {
  it('draws each run of days once, as gradient stops', () => {
    const scale: ScaleState = { start: 0, unit: 'day', pixelsPerDay: 10 };
    const weekend = (d: number) => d === 2 || d === 3;
    expect(dayRunsGradient(weekend, 0, 7, scale, 'red', 0)).toBe(
      'linear-gradient(to right, transparent 20px, red 20px, red 40px, transparent 40px)',
    );
    expect(dayRunsGradient(() => false, 0, 7, scale, 'red', 0)).toBe('none');
  });
});

describe('grid lines', () => {
  it.each([
    {
      why: 'evenly spaced lines repeat one period, placed from the band start',
      xs: [100, 170, 240, 310],
      offset: 90,
      want: 'repeating-linear-gradient(to right, transparent 0px, transparent 10px, #ccc 10px, #ccc 11px, transparent 11px, transparent 70px)',
    },
    {
      why: 'a line before the band start keeps the period in step',
      xs: [-30, 40, 110],
      offset: 0,
      want: 'repeating-linear-gradient(to right, transparent 0px, transparent 40px, #ccc 40px, #ccc 41px, transparent 41px, transparent 70px)',
    },
    {
      why: 'months of their own lengths draw each line',
      xs: [0, 310, 590],
      offset: 0,
      want: 'linear-gradient(to right, transparent 0px, #ccc 0px, #ccc 1px, transparent 1px, transparent 310px, #ccc 310px, #ccc 311px, transparent 311px, transparent 590px, #ccc 590px, #ccc 591px, transparent 591px)',
    },
    { why: 'no lines', xs: [], offset: 0, want: 'none' },
  ])('$why', ({ xs, offset, want }) => {
    expect(linesGradient(xs, '#ccc', offset)).toBe(want);
  });
});

describe('links', () => {
  it.each([
    ['FS', false, true],
    ['SS', true, true],
    ['FF', false, false],
    ['SF', true, false],
    ['XX', false, true],
  ])('%s joins its sides and reads back from them', (type, fromStart, toStart) => {
    expect(linkSides(type)).toEqual({ fromStart, toStart });
    if (type !== 'XX') expect(linkTypeOf(fromStart, toStart)).toBe(type);
  });

  it('a forward finish-to-start link bends once and ends on the successor start', () => {
    const d = linkPath({ fromRow: 0, toRow: 2, x1: 100, x2: 200, fromStart: false, toStart: true }, 38, 0, 0);
    expect(d).toBe('M100.5 19.5 H110.5 V95.5 H200.5');
  });

  it('a link back in time turns at the row boundary and comes round', () => {
    const d = linkPath({ fromRow: 0, toRow: 1, x1: 200, x2: 100, fromStart: false, toStart: true }, 38, 0, 0);
    expect(d).toBe('M200.5 19.5 H210.5 V38.5 H90.5 V57.5 H100.5');
  });

  it.each([
    { why: 'into a start, from the left', toStart: true, want: 'M193.5 92 L200.5 95.5 L193.5 99 Z' },
    { why: 'into a finish, from the right', toStart: false, want: 'M207.5 92 L200.5 95.5 L207.5 99 Z' },
  ])('the arrowhead points $why with its tip where the path ends', ({ toStart, want }) => {
    const link = { fromRow: 0, toRow: 2, x1: 100, x2: 200, fromStart: false, toStart };
    expect(linkArrow(link, 38, 0, 0)).toBe(want);
    const end = linkPath(link, 38, 0, 0).split(' ').slice(-1)[0];
    expect(end).toBe('H200.5');
  });
});

describe('drop place', () => {
  it.each([
    [2, 'before'],
    [19, 'child'],
    [36, 'after'],
  ])('%d px into a 38-px row drops %s', (offset, mode) => {
    expect(dropMode(offset, 38)).toBe(mode);
  });
});
