// The chart's geometry: which rows are listed, which rows and scale cells a
// viewport needs, where a day sits on the time axis, and how a link is drawn.
// Time is linear in whole days at every scale, so a marker or a bar is placed
// by x = (day − start) × pixels per day and nothing is measured in the page.
import { addMonths, partsOfDay, weekdayOf, type Day, type ScaleUnit } from '../standIns';

export interface OutlineRow {
  id: string;
  parent: string;
  depth: number;
  open?: boolean;
}

/** A row's open state: the view's override, else every row open when forced, else the row's own. */
export interface OpenState {
  overrides: ReadonlyMap<string, boolean>;
  forceOpen: boolean;
}

/**
 * The rows a reader can see, as indices into `rows`: rows inside a collapsed
 * row are left out. Rows come parent first with their subtree right after.
 */
export function listedIndices(rows: readonly OutlineRow[], open: OpenState): number[] {
  const out: number[] = [];
  let hideBelow = -1;
  for (let i = 0; i < rows.length; i += 1) {
    const row = rows[i]!;
    if (hideBelow >= 0 && row.depth > hideBelow) continue;
    hideBelow = -1;
    out.push(i);
    if (row.open === undefined || open.forceOpen) continue;
    if ((open.overrides.get(row.id) ?? row.open) === false) hideBelow = row.depth;
  }
  return out;
}

/** Whether two row lists have the same outline: ids, parents, depths and open defaults, in order. */
export function sameOutline(a: readonly OutlineRow[], b: readonly OutlineRow[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) {
    const x = a[i]!;
    const y = b[i]!;
    if (x.id !== y.id || x.parent !== y.parent || x.depth !== y.depth || x.open !== y.open) return false;
  }
  return true;
}

/** The range of row indices to mount: the viewport plus overscan on both sides. */
export function rowWindow(
  scrollTop: number,
  viewportHeight: number,
  rowHeight: number,
  count: number,
  overscan: number,
): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const last = Math.min(count - 1, Math.floor((scrollTop + viewportHeight) / rowHeight) + overscan);
  return { first, last };
}

/** The time axis: day `start` sits at x 0. */
export interface ScaleState {
  start: Day;
  unit: 'day';
  pixelsPerDay: number;
}

export function dayToX(day: Day, scale: ScaleState): number {
  return (day - scale.start) * scale.pixelsPerDay;
}

export function xToDay(x: number, scale: ScaleState): number {
  return scale.start + x / scale.pixelsPerDay;
}

/** The first day of the unit that holds `day`. */
export function unitStart(day: Day, unit: ScaleUnit, weekStart: Day): Day {
  const { year, date } = partsOfDay(day);
  switch (unit) {
    case 'day':
      return day;
    case 'week':
      return day - ((((day - weekStart) % 7) + 7) % 7);
    case 'month':
      return day - (date - 1);
    case 'year':
      return Date.UTC(year, 0, 1) / 86_400_000;
  }
}

export function nextUnit(day: Day, unit: ScaleUnit): Day {
  switch (unit) {
    case 'day':
      return day + 1;
    case 'week':
      return day + 7;
    case 'month':
      return addMonths(day, 1);
    case 'year':
      return addMonths(day, 12);
  }
}

export interface ScaleCell {
  start: Day;
  end: Day;
  x: number;
  width: number;
}

/** The cells of one scale row that cross the days [from, to). */
export function scaleCells(unit: ScaleUnit, from: Day, to: Day, scale: ScaleState): ScaleCell[] {
  const cells: ScaleCell[] = [];
  for (let d = unitStart(from, unit, scale.start); d < to;) {
    const next = nextUnit(d, unit);
    cells.push({ start: d, end: next, x: dayToX(d, scale), width: (next - d) * scale.pixelsPerDay });
    d = next;
  }
  return cells;
}

/** The Sunday on or before a day. */
export function sundayOnOrBefore(day: Day): Day {
  return day - weekdayOf(day);
}

/** Runs of consecutive days that pass `test` among [from, to), as CSS gradient stops. */
export function dayRunsGradient(
  test: (day: Day) => boolean,
  from: Day,
  to: Day,
  scale: ScaleState,
  color: string,
  offsetX: number,
): string {
  const stops: string[] = [];
  for (let d = from; d < to; d += 1) {
    if (!test(d)) continue;
    let end = d + 1;
    while (end < to && test(end)) end += 1;
    const a = dayToX(d, scale) - offsetX;
    const b = dayToX(end, scale) - offsetX;
    stops.push(`transparent ${a}px`, `${color} ${a}px`, `${color} ${b}px`, `transparent ${b}px`);
    d = end;
  }
  return stops.length ? `linear-gradient(to right, ${stops.join(', ')})` : 'none';
}

/** Vertical 1-px lines at the given x positions, as one gradient. */
export function linesGradient(xs: readonly number[], color: string, offsetX: number): string {
  if (!xs.length) return 'none';
  const stops: string[] = [];
  for (const x of xs) {
    const a = Math.round(x - offsetX);
    stops.push(`transparent ${a}px`, `${color} ${a}px`, `${color} ${a + 1}px`, `transparent ${a + 1}px`);
  }
  return `linear-gradient(to right, ${stops.join(', ')})`;
}

export type LinkType = 'FS' | 'SS' | 'FF' | 'SF';

/** A link placed on the listed rows: from the predecessor's side to the successor's. */
export interface PlacedLink {
  id: string;
  fromRow: number;
  toRow: number;
  /** x where the link leaves and where it arrives. */
  x1: number;
  x2: number;
  /** Leaves and arrives on the bar's start (true) or end side. */
  fromStart: boolean;
  toStart: boolean;
}

const STUB = 10;

/**
 * An orthogonal path from one bar side to another, with rows `rowHeight`
 * high and `top` the y of row 0. The arrow's tip ends on the bar's edge.
 */
export function linkPath(link: PlacedLink, rowHeight: number, top: number, left: number): string {
  const y1 = top + link.fromRow * rowHeight + rowHeight / 2;
  const y2 = top + link.toRow * rowHeight + rowHeight / 2;
  const x1 = link.x1 - left;
  const x2 = link.x2 - left;
  const out = link.fromStart ? x1 - STUB : x1 + STUB;
  const into = link.toStart ? x2 - STUB : x2 + STUB;
  // Half-pixel positions keep 1-px strokes crisp.
  const X = (x: number) => Math.round(x) + 0.5;
  const Y = (y: number) => Math.round(y) + 0.5;
  const forward = link.toStart ? into >= out : into <= out;
  if ((link.fromStart === link.toStart || forward) && link.fromRow !== link.toRow) {
    // One bend column: out to the side, along to the target row, into the bar.
    const bend = link.toStart ? Math.min(out, into) : Math.max(out, into);
    return `M${X(x1)} ${Y(y1)} H${X(bend)} V${Y(y2)} H${X(x2)}`;
  }
  // Back-going: leave, turn at the row boundary, come round to the target side.
  const mid = top + (link.toRow > link.fromRow ? link.fromRow + 1 : link.fromRow) * rowHeight;
  return `M${X(x1)} ${Y(y1)} H${X(out)} V${Y(mid)} H${X(into)} V${Y(y2)} H${X(x2)}`;
}

/** Which sides a link type joins: FS end→start, SS start→start, FF end→end, SF start→end. */
export function linkSides(type: string): { fromStart: boolean; toStart: boolean } {
  switch (type) {
    case 'SS':
      return { fromStart: true, toStart: true };
    case 'FF':
      return { fromStart: false, toStart: false };
    case 'SF':
      return { fromStart: true, toStart: false };
    default:
      return { fromStart: false, toStart: true };
  }
}

/** The link type a drawn link makes from the sides it joins. */
export function linkTypeOf(fromStart: boolean, toStart: boolean): LinkType {
  if (fromStart) return toStart ? 'SS' : 'SF';
  return toStart ? 'FS' : 'FF';
}

/** Where a dragged row lands on a target row, by the pointer's place inside it. */
export function dropMode(offsetInRow: number, rowHeight: number): 'before' | 'child' | 'after' {
  if (offsetInRow < rowHeight * 0.3) return 'before';
  if (offsetInRow > rowHeight * 0.7) return 'after';
  return 'child';
}
