import { describe, expect, it } from 'vitest';
import {
  dayRunsGradient,
  dropMode,
  linkPath,
  linkSides,
  linkTypeOf,
  listedIndices,
  sameOutline,
  rowWindow,
  scaleCells,
  type ScaleState,
} from './layout';
import { dayOfIso, isoOfDay } from '../standIns';

const row = (id: string, depth: number, open?: boolean) => ({ id, parent: '', depth, open });
const day = (iso: string) => dayOfIso(iso)!;

describe('listed rows', () => {
  const rows = [row('a', 0, true), row('b', 1, false), row('c', 2), row('d', 2), row('e', 1), row('f', 0)];
  const ids = (indices: number[]) => indices.map((i) => rows[i]!.id);
  it.each([
    { why: 'rows open by default', overrides: [], forceOpen: false, want: ['a', 'b', 'e', 'f'] },
    { why: 'a collapsed top row', overrides: [['a', false]], forceOpen: false, want: ['a', 'f'] },
    {
      why: 'an expanded inner row',
      overrides: [['b', true]],
      forceOpen: false,
      want: ['a', 'b', 'c', 'd', 'e', 'f'],
    },
    {
      why: 'every row forced open',
      overrides: [['a', false]],
      forceOpen: true,
      want: ['a', 'b', 'c', 'd', 'e', 'f'],
    },
  ] as const)('leaves out what collapsed rows hold: $why', ({ overrides, forceOpen, want }) => {
    expect(ids(listedIndices(rows, { overrides: new Map(overrides), forceOpen }))).toEqual(want);
  });

  it('tells a changed outline from rows that only changed their values', () => {
    const moved = rows.map((r) => ({ ...r }));
    expect(sameOutline(rows, moved)).toBe(true);
    expect(sameOutline(rows, [moved[1]!, moved[0]!, ...moved.slice(2)])).toBe(false);
    expect(sameOutline(rows, moved.slice(1))).toBe(false);
    expect(sameOutline(rows, [{ ...moved[0]!, open: false }, ...moved.slice(1)])).toBe(false);
  });
});

describe('row window', () => {
  it.each([
    { top: 0, first: 0, last: 34 },
    { top: 38 * 100 + 5, first: 92, last: 134 },
    { top: 38 * 9990, first: 9982, last: 9999 },
  ])('at scroll $top mounts rows $first to $last', ({ top, first, last }) => {
    expect(rowWindow(top, 1000, 38, 10_000, 8)).toEqual({ first, last });
  });
});

describe('scale cells', () => {
  const scale: ScaleState = { start: day('2025-01-05'), unit: 'day', pixelsPerDay: 10 };
  it('gives months their own lengths and places them by day', () => {
    const cells = scaleCells('month', day('2025-01-20'), day('2025-03-02'), scale);
    expect(cells.map((c) => [isoOfDay(c.start), c.x, c.width])).toEqual([
      ['2025-01-01', -40, 310],
      ['2025-02-01', 270, 280],
      ['2025-03-01', 550, 310],
    ]);
  });
  it('steps weeks from the timeline start, a Sunday', () => {
    const cells = scaleCells('week', day('2025-01-08'), day('2025-01-20'), scale);
    expect(cells.map((c) => isoOfDay(c.start))).toEqual(['2025-01-05', '2025-01-12', '2025-01-19']);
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
    const d = linkPath(
      { id: 'l', fromRow: 0, toRow: 2, x1: 100, x2: 200, fromStart: false, toStart: true },
      38,
      0,
      0,
    );
    expect(d).toBe('M100.5 19.5 H110.5 V95.5 H200.5');
  });

  it('a link back in time turns at the row boundary and comes round', () => {
    const d = linkPath(
      { id: 'l', fromRow: 0, toRow: 1, x1: 200, x2: 100, fromStart: false, toStart: true },
      38,
      0,
      0,
    );
    expect(d).toBe('M200.5 19.5 H210.5 V38.5 H90.5 V57.5 H100.5');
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
