import { describe, expect, it } from 'vitest';
import {
  dayRunsGradient,
  dropMode,
  linesGradient,
  linkArrow,
  LinkRowIndex,
  linkPath,
  linkSides,
  linkTypeOf,
  markerLabelSide,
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

describe('links that meet a range of rows', () => {
  // Two numbers a link (its rows) and one more, as the rows' links carry more fields.
  const links = (...pairs: [number, number][]) => Int32Array.from(pairs.flatMap(([a, b]) => [a, b, 0]));
  const meeting = (index: LinkRowIndex, from: number, to: number) => {
    const out: number[] = [];
    index.meeting(from, to, (link) => out.push(link));
    return out;
  };
  const data = links([0, 1], [5, 3], [10, 12], [2, 900], [950, 4], [40, 41], [12, 10]);
  const index = new LinkRowIndex(data, 3, 1000);

  it.each([
    { why: 'a range that holds links at both ends', from: 0, to: 6, want: [0, 1, 3, 4] },
    { why: 'a link going up meets by either row', from: 4, to: 5, want: [1, 3, 4] },
    { why: 'short links in order of their first row', from: 9, to: 13, want: [2, 6, 3, 4] },
    { why: 'the rows between a long link’s ends', from: 500, to: 510, want: [3, 4] },
    { why: 'no link', from: 42, to: 50, want: [3, 4] },
    { why: 'rows past the list', from: 990, to: 1200, want: [] },
  ])('$why', ({ from, to, want }) => {
    expect(meeting(index, from, to)).toEqual(want);
  });

  it('finds what a scan of every link finds, on a generated plan', () => {
    const pairs: [number, number][] = [];
    let seed = 7;
    const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2 ** 31) % n;
    for (let i = 0; i < 3000; i += 1) {
      const a = next(5000);
      pairs.push([a, Math.min(4999, a + (i % 50 === 0 ? next(4000) : next(20)))]);
    }
    const big = new LinkRowIndex(links(...pairs), 3, 5000);
    for (const [from, to] of [
      [0, 40],
      [1234, 1300],
      [4980, 5000],
      [2500, 2501],
    ] as const) {
      const scanned = pairs
        .map(([a, b], i) => ({ i, lo: Math.min(a, b), hi: Math.max(a, b) }))
        .filter((l) => l.hi >= from && l.lo < to)
        .map((l) => l.i);
      expect(meeting(big, from, to).sort((a, b) => a - b)).toEqual(scanned);
    }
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

describe('marker label side', () => {
  it.each([
    { markerX: 100, next: 300, width: 40, side: 'after' },
    { markerX: 270, next: 300, width: 40, side: 'before' },
    { markerX: 266, next: 300, width: 40, side: 'after' },
    { markerX: 300, next: 300, width: 40, side: 'after' },
    { markerX: 290, next: null, width: 40, side: 'after' },
  ] as const)('at $markerX with the next cell at $next sits $side', ({ markerX, next, width, side }) => {
    expect(markerLabelSide(markerX, next, width)).toBe(side);
  });
});
