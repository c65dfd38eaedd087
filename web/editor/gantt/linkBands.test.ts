import { describe, expect, it } from 'vitest';
import { bandLinks, LINK_FIELDS, LinkPaths, type LinkNumbers } from './linkBands';
import { linkPath, linkSpineX, LinkRowIndex, type PlacedLink, type ScaleState } from './layout';

const ROW = 10;
const SCALE: ScaleState = { start: 0, unit: 'day', pixelsPerDay: 10 };
const TYPES = ['FS', 'SS', 'FF', 'SF'];

/** A link as the rows' links carry it: its rows, its type, then both bars' days. */
interface Link {
  from: number;
  to: number;
  type: 'FS' | 'SS' | 'FF' | 'SF';
  bars: [number, number, number, number];
}

function numbers(links: readonly Link[]): LinkNumbers {
  const data = Int32Array.from(links.flatMap((l) => [l.from, l.to, TYPES.indexOf(l.type), ...l.bars]));
  return { data, typeOf: (i) => TYPES[data[i * LINK_FIELDS + 2]!]! };
}

/** The polylines of a path of M, H and V commands. */
function polylines(d: string): [number, number][][] {
  const lines: [number, number][][] = [];
  for (const [, op, value] of d.matchAll(/([MHV])(-?[\d.]+(?: -?[\d.]+)?)/g)) {
    const [a, b] = value!.split(' ').map(Number);
    if (op === 'M') {
      lines.push([[a!, b!]]);
      continue;
    }
    const line = lines[lines.length - 1]!;
    const [x, y] = line[line.length - 1]!;
    line.push(op === 'H' ? [a!, y] : [x, a!]);
  }
  return lines;
}

/**
 * What a 1-px stroke of a path of horizontal and vertical lines (butt ends,
 * mitred corners) covers between y top and bottom, as points sampled four to
 * a pixel: what it paints in a layer clipped there.
 */
function coverage(d: string, top: number, bottom: number): Set<string> {
  const out = new Set<string>();
  const fill = (x0: number, x1: number, y0: number, y1: number) => {
    for (let x = Math.floor(x0) + 0.25; x < x1; x += 0.5)
      for (let y = Math.floor(y0) + 0.25; y < y1; y += 0.5)
        if (x > x0 && y > y0 && y > top && y < bottom) out.add(`${x} ${y}`);
  };
  for (const line of polylines(d)) {
    line.forEach(([x, y], i) => {
      if (i > 0 && i < line.length - 1) fill(x - 0.5, x + 0.5, y - 0.5, y + 0.5);
      if (i === 0) return;
      const [px, py] = line[i - 1]!;
      if (py === y) fill(Math.min(px, x), Math.max(px, x), y - 0.5, y + 0.5);
      else fill(x - 0.5, x + 0.5, Math.min(py, y), Math.max(py, y));
    });
  }
  return out;
}

// Links across twelve rows, for bands of four: ends inside, at and next to
// band edges, forward and back in time, and several on one bend column.
const LINKS: Link[] = [
  { from: 0, to: 11, type: 'FS', bars: [0, 2, 5, 6] },
  { from: 1, to: 10, type: 'FS', bars: [0, 2, 4, 9] },
  { from: 0, to: 9, type: 'FS', bars: [1, 2, 5, 6] },
  { from: 2, to: 9, type: 'FS', bars: [4, 8, 1, 3] },
  { from: 3, to: 8, type: 'FS', bars: [4, 8, 1, 3] },
  { from: 11, to: 0, type: 'SS', bars: [3, 5, 1, 4] },
  { from: 10, to: 1, type: 'FF', bars: [3, 7, 1, 4] },
  { from: 5, to: 6, type: 'SF', bars: [5, 9, 2, 3] },
  { from: 4, to: 7, type: 'FS', bars: [1, 3, 3, 5] },
  { from: 6, to: 6, type: 'FS', bars: [1, 3, 3, 5] },
];

describe('links painted band by band', () => {
  const links = numbers(LINKS);
  const index = new LinkRowIndex(links.data, LINK_FIELDS, 12);
  const meeting = index.meeting.bind(index);
  const paths = new LinkPaths(links, ROW, SCALE, null);

  it.each([
    [0, 4],
    [4, 8],
    [8, 12],
    [3, 9],
    [5, 6],
  ])('rows %i to %i paint what every link drawn whole paints there', (from, to) => {
    const top = from * ROW;
    const bottom = to * ROW;
    const band = bandLinks(paths, meeting, from, to);
    const whole = new Set<string>();
    LINKS.forEach((_, i) => coverage(paths.get(i).d, top, bottom).forEach((s) => whole.add(s)));
    expect(coverage(band.lines, top, bottom)).toEqual(whole);
    expect(whole.size).toBeGreaterThan(0);
  });

  it('links crossing a band from edge to edge share one line per pixel column', () => {
    const band = bandLinks(paths, meeting, 4, 8);
    // Four links cross rows 4-7 whole; the first three turn on one column.
    const columns = band.lines.match(/M[\d.]+ 40 V80/g) ?? [];
    expect(columns).toHaveLength(3);
    expect(band.lines).not.toContain(paths.get(0).d);
    // A link ending in the band keeps its own line and arrowhead.
    expect(band.lines).toContain(paths.get(8).d);
    expect(band.arrows).toContain(paths.get(8).arrow);
  });

  it('a link turning back on the boundary above a band is drawn whole there', () => {
    // Row 3's link turns on the line between rows 3 and 4: the top of band 4-8.
    const band = bandLinks(paths, meeting, 4, 8);
    expect(band.lines).toContain(paths.get(4).d);
  });

  it('a band no link meets paints nothing', () => {
    const lone = numbers([{ from: 0, to: 1, type: 'FS', bars: [0, 1, 2, 3] }]);
    const loneIndex = new LinkRowIndex(lone.data, LINK_FIELDS, 12);
    const band = bandLinks(new LinkPaths(lone, ROW, SCALE, null), loneIndex.meeting.bind(loneIndex), 4, 8);
    expect(band).toEqual({ lines: '', arrows: '' });
  });
});

describe('link paths kept', () => {
  it('after new numbers, a link whose numbers stayed keeps its path and a moved one gets a new one', () => {
    const before = new LinkPaths(numbers(LINKS), ROW, SCALE, null);
    const kept = before.get(0);
    const moved = before.get(1);
    const edited = LINKS.map((l, i) => (i === 1 ? { ...l, bars: [0, 3, 4, 9] as Link['bars'] } : l));
    const after = new LinkPaths(numbers(edited), ROW, SCALE, before);
    expect(after.get(0)).toBe(kept);
    expect(after.get(1)).not.toBe(moved);
    expect(after.get(1).d).toBe(linkPath(after.place(1), ROW, 0, 0));
  });

  it('the same links and geometry keep their set; other numbers start one that keeps what did not move', () => {
    const links = numbers(LINKS);
    const first = LinkPaths.carry(null, links, ROW, SCALE);
    const path = first.get(0);
    expect(LinkPaths.carry(first, links, ROW, SCALE)).toBe(first);
    const next = LinkPaths.carry(first, numbers(LINKS), ROW, SCALE);
    expect(next).not.toBe(first);
    expect(next.get(0)).toBe(path);
  });

  it('a new scale makes every path again', () => {
    const before = new LinkPaths(numbers(LINKS), ROW, SCALE, null);
    const first = before.get(0);
    const after = new LinkPaths(numbers(LINKS), ROW, { ...SCALE, pixelsPerDay: 20 }, before);
    expect(after.get(0)).not.toBe(first);
    expect(after.get(0).d).not.toBe(first.d);
  });
});

describe('link spine', () => {
  // The x of a path's longest vertical line.
  const longestVertical = (d: string) => {
    let best = { x: NaN, length: -1 };
    for (const line of polylines(d))
      line.forEach(([x, y], i) => {
        const length = i > 0 && line[i - 1]![0] === x ? Math.abs(y - line[i - 1]![1]) : -1;
        if (length > best.length) best = { x, length };
      });
    return best.x;
  };

  it.each([
    { why: 'a forward link, on its bend', link: { x1: 100, x2: 200, fromStart: false, toStart: true } },
    {
      why: 'a link back in time, into its target side',
      link: { x1: 200, x2: 100, fromStart: false, toStart: true },
    },
    { why: 'start to start', link: { x1: 150, x2: 120, fromStart: true, toStart: true } },
    { why: 'finish to finish', link: { x1: 150, x2: 180, fromStart: false, toStart: false } },
    { why: 'start to finish, back in time', link: { x1: 150, x2: 100, fromStart: true, toStart: false } },
  ])('is the column the path runs along: $why', ({ link }) => {
    const placed: PlacedLink = { fromRow: 2, toRow: 40, ...link };
    expect(linkSpineX(placed, 0)).toBe(longestVertical(linkPath(placed, 38, 0, 0)));
  });
});
