// The chart's geometry: which rows a viewport needs, where a day sits on the
// time axis, and how a link is drawn. Time is linear in whole days at every
// scale, so a marker or a bar is placed by x = (day − start) × pixels per day
// and nothing is measured in the page. Which rows are listed, and the cells
// of the time scale, are the core's (web/core/rowView.ts, views.ts).
import type { Day } from '../../core/days';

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
  // Evenly spaced lines (days, weeks) repeat one period: a gradient of a few
  // stops costs far less to draw than one of hundreds.
  const period = xs.length > 1 ? xs[1]! - xs[0]! : 0;
  if (period >= 2 && Number.isInteger(period) && xs.every((x, i) => x - xs[0]! === i * period)) {
    const a = (((Math.round(xs[0]! - offsetX) % period) + period) % period) as number;
    return (
      `repeating-linear-gradient(to right, transparent 0px, transparent ${a}px, ${color} ${a}px, ` +
      `${color} ${a + 1}px, transparent ${a + 1}px, transparent ${period}px)`
    );
  }
  const stops: string[] = [];
  for (const x of xs) {
    const a = Math.round(x - offsetX);
    stops.push(`transparent ${a}px`, `${color} ${a}px`, `${color} ${a + 1}px`, `transparent ${a + 1}px`);
  }
  return `linear-gradient(to right, ${stops.join(', ')})`;
}

// Links joining rows at most this far apart are found through their first
// row; the few that span more are looked at one by one.
const SHORT_SPAN_ROWS = 256;

/**
 * The links that meet a range of rows, found without going through every
 * link of the plan: links are placed by their first row (a counting sort, in
 * one pass), so the links a scroll brings in come at the end of the answer
 * and those it leaves go from its start.
 */
export class LinkRowIndex {
  // Short links, by first row: those starting at row r are order[starts[r]..starts[r + 1]).
  readonly #starts: Int32Array;
  readonly #order: Int32Array;
  readonly #long: Int32Array;
  // Each link's first and last row, read once: a scroll asks about the same
  // links again and again, the thousands of long ones every time.
  readonly #lows: Int32Array;
  readonly #highs: Int32Array;

  /** `data` holds `fields` numbers a link, the two rows it joins first. */
  constructor(data: Int32Array, fields: number, rowCount: number) {
    const count = Math.floor(data.length / fields);
    const starts = new Int32Array(rowCount + 2);
    const lows = new Int32Array(count);
    const highs = new Int32Array(count);
    let longCount = 0;
    for (let i = 0, at = 0; i < count; i += 1, at += fields) {
      const a = data[at]!;
      const b = data[at + 1]!;
      const low = a < b ? a : b;
      lows[i] = low;
      highs[i] = a < b ? b : a;
      if (highs[i]! - low > SHORT_SPAN_ROWS) longCount += 1;
      else starts[low + 1]! += 1;
    }
    for (let r = 1; r < starts.length; r += 1) starts[r]! += starts[r - 1]!;
    const order = new Int32Array(count - longCount);
    const long = new Int32Array(longCount);
    const next = starts.slice(0, rowCount + 1);
    for (let i = 0, l = 0; i < count; i += 1) {
      if (highs[i]! - lows[i]! > SHORT_SPAN_ROWS) long[l++] = i;
      else order[next[lows[i]!]!++] = i;
    }
    this.#starts = starts;
    this.#order = order;
    this.#long = long;
    this.#lows = lows;
    this.#highs = highs;
  }

  /** Calls `visit` with each link that meets rows [from, to), short ones first, by first row. */
  meeting(from: number, to: number, visit: (link: number) => void): void {
    this.shortMeeting(from, to, visit);
    this.longMeeting(from, to, visit);
  }

  /** The links joining rows at most SHORT_SPAN_ROWS apart that meet rows [from, to), by first row. */
  shortMeeting(from: number, to: number, visit: (link: number) => void): void {
    const rowCount = this.#starts.length - 2;
    const lo = Math.max(0, Math.min(rowCount, from - SHORT_SPAN_ROWS));
    const hi = Math.max(0, Math.min(rowCount, to));
    const order = this.#order;
    const highs = this.#highs;
    for (let k = this.#starts[lo]!, end = this.#starts[hi]!; k < end; k += 1) {
      const link = order[k]!;
      if (highs[link]! >= from) visit(link);
    }
  }

  /** The links spanning more rows that meet rows [from, to): few, and slow to change as the view moves. */
  longMeeting(from: number, to: number, visit: (link: number) => void): void {
    const long = this.#long;
    const lows = this.#lows;
    const highs = this.#highs;
    for (let k = 0; k < long.length; k += 1) {
      const link = long[k]!;
      if (highs[link]! >= from && lows[link]! < to) visit(link);
    }
  }
}

export type LinkType = 'FS' | 'SS' | 'FF' | 'SF';

/** A link placed on the listed rows: from the predecessor's side to the successor's. */
export interface PlacedLink {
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
  const { out, into, bend } = linkColumns(link, left);
  if (bend !== null) {
    // One bend column: out to the side, along to the target row, into the bar.
    return `M${snap(x1)} ${snap(y1)} H${snap(bend)} V${snap(y2)} H${snap(x2)}`;
  }
  // Back-going: leave, turn at the row boundary, come round to the target side.
  const mid = top + (link.toRow > link.fromRow ? link.fromRow + 1 : link.fromRow) * rowHeight;
  return `M${snap(x1)} ${snap(y1)} H${snap(out)} V${snap(mid)} H${snap(into)} V${snap(y2)} H${snap(x2)}`;
}

// Half-pixel positions keep 1-px strokes crisp.
function snap(at: number): number {
  return Math.round(at) + 0.5;
}

/** Where a link's path turns: out from its first bar, into its second, and its one bend column if it has one. */
function linkColumns(link: PlacedLink, left: number): { out: number; into: number; bend: number | null } {
  const x1 = link.x1 - left;
  const x2 = link.x2 - left;
  const out = link.fromStart ? x1 - STUB : x1 + STUB;
  const into = link.toStart ? x2 - STUB : x2 + STUB;
  const forward = link.toStart ? into >= out : into <= out;
  const bent = (link.fromStart === link.toStart || forward) && link.fromRow !== link.toRow;
  return { out, into, bend: bent ? (link.toStart ? Math.min(out, into) : Math.max(out, into)) : null };
}

/**
 * The pixel column (a half-pixel x, as `linkPath` draws it) of the vertical
 * line a link runs along through the rows between its two rows: all that
 * shows of it over rows away from both ends.
 */
export function linkSpineX(link: PlacedLink, left: number): number {
  const { into, bend } = linkColumns(link, left);
  return snap(bend ?? into);
}

// The arrowhead: a triangle this long and half as wide as it is long, less a
// little, as the links' old markers drew it.
const ARROW_LENGTH = 7;
const ARROW_HALF = 3.5;

/**
 * The arrowhead of `linkPath`'s link, as a closed triangle whose tip is the
 * path's end. It is a shape of its own rather than an SVG marker: the engine
 * paints every marker as a layer piece of its own, which a chart of hundreds
 * of links pays for at each frame.
 */
export function linkArrow(link: PlacedLink, rowHeight: number, top: number, left: number): string {
  const tipX = Math.round(link.x2 - left) + 0.5;
  const y = Math.round(top + link.toRow * rowHeight + rowHeight / 2) + 0.5;
  // A link arrives at a start from the left and at a finish from the right.
  const baseX = link.toStart ? tipX - ARROW_LENGTH : tipX + ARROW_LENGTH;
  return `M${baseX} ${y - ARROW_HALF} L${tipX} ${y} L${baseX} ${y + ARROW_HALF} Z`;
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

/** Room a header cell's label keeps before its text: the cell's own padding. */
const CELL_TEXT_INSET_PX = 6;

/**
 * Which side of its line a marker's header label sits on. It sits after the
 * line, unless the next header cell starts so close that the label would cover
 * that cell's name (today late in a month, at the Week scale); then before it.
 */
export function markerLabelSide(
  markerX: number,
  nextCellX: number | null,
  labelWidth: number,
): 'after' | 'before' {
  if (nextCellX === null || nextCellX <= markerX) return 'after';
  return markerX + labelWidth > nextCellX + CELL_TEXT_INSET_PX ? 'before' : 'after';
}
