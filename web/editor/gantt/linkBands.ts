// The chart's links as they are painted: band by band of rows, every line of
// a band in one path and every arrowhead in another, clipped to the band. A
// band that stays while the view moves is not painted again, and a link that
// crosses a band from edge to edge shows there as one vertical line, shared
// with every other link on the same pixel column. On a large plan most links
// near the view are such lines (thousands on a few dozen columns), so a band
// costs the engine a few hundred strokes instead of thousands.
//
// What takes the pointer (each link's own unpainted line) is drawn elsewhere,
// link by link; the paths come from `LinkPaths`, made once per link.
import {
  dayToX,
  linkArrow,
  linkPath,
  linkSides,
  linkSpineX,
  type PlacedLink,
  type ScaleState,
} from './layout';

/** Fields of one link in the rows' links (web/core/rowView.ts): rows, type, then the days of both bars. */
export const LINK_FIELDS = 7;

/** A drawn link: its place in the rows' links, its path and its arrowhead. */
export interface DrawnLink {
  index: number;
  d: string;
  arrow: string;
}

/** The rows' links as numbers, with each link's type. */
export interface LinkNumbers {
  data: Int32Array;
  typeOf(link: number): string;
}

// Paths kept at most by one set: a long scroll through a large plan starts a
// new set, which keeps only the paths still asked for.
const KEPT_PATHS = 16384;

/**
 * The paths of the links, made once per link while its numbers, the row
 * height and the scale stay. A new set takes over the paths of the one
 * before it whose numbers did not change (after an edit, only the links it
 * moved are made again), and keeps only those it is asked for.
 */
export class LinkPaths {
  /** The set for these links and geometry: `before` itself while they are its own and it is not full. */
  static carry(before: LinkPaths | null, links: LinkNumbers, rowH: number, scale: ScaleState): LinkPaths {
    const same = before?.links === links && before.rowH === rowH && before.scale === scale;
    return same && before.#paths.size < KEPT_PATHS ? before : new LinkPaths(links, rowH, scale, before);
  }

  readonly #paths = new Map<number, DrawnLink>();
  #before: LinkPaths | null;

  constructor(
    readonly links: LinkNumbers,
    readonly rowH: number,
    readonly scale: ScaleState,
    before: LinkPaths | null,
  ) {
    this.#before = before && before.rowH === rowH && before.scale === scale ? before : null;
    // One set back is enough, and a longer chain would keep every path ever made.
    if (this.#before) this.#before.#before = null;
  }

  /** A link placed on the listed rows and the time axis. */
  place(link: number): PlacedLink {
    const data = this.links.data;
    const at = link * LINK_FIELDS;
    const sides = linkSides(this.links.typeOf(link));
    const x1 = dayToX(sides.fromStart ? data[at + 3]! : data[at + 4]!, this.scale);
    const x2 = dayToX(sides.toStart ? data[at + 5]! : data[at + 6]!, this.scale);
    return { fromRow: data[at]!, toRow: data[at + 1]!, x1, x2, ...sides };
  }

  get(link: number): DrawnLink {
    let drawn = this.#paths.get(link);
    if (drawn) return drawn;
    drawn = this.#before ? this.#before.#unchanged(link, this.links.data) : undefined;
    if (!drawn) {
      const placed = this.place(link);
      drawn = {
        index: link,
        d: linkPath(placed, this.rowH, 0, 0),
        arrow: linkArrow(placed, this.rowH, 0, 0),
      };
    }
    this.#paths.set(link, drawn);
    return drawn;
  }

  #unchanged(link: number, data: Int32Array): DrawnLink | undefined {
    const drawn = this.#paths.get(link);
    const mine = this.links.data;
    const at = link * LINK_FIELDS;
    if (!drawn || mine.length < at + LINK_FIELDS) return undefined;
    for (let k = 0; k < LINK_FIELDS; k += 1) if (mine[at + k] !== data[at + k]) return undefined;
    return drawn;
  }
}

/** What one band of rows paints of the links: SVG path data of its lines and of its arrowheads. */
export interface BandLinks {
  lines: string;
  arrows: string;
}

/**
 * The paint of the links that meet rows [from, to), for a layer clipped to
 * those rows. `meeting` calls its visitor with each link meeting a range of
 * rows (LinkRowIndex.meeting).
 */
export function bandLinks(
  paths: LinkPaths,
  meeting: (from: number, to: number, visit: (link: number) => void) => void,
  from: number,
  to: number,
): BandLinks {
  const data = paths.links.data;
  const lines: string[] = [];
  const arrows: string[] = [];
  const columns = new Set<number>();
  meeting(from, to, (link) => {
    const a = data[link * LINK_FIELDS]!;
    const b = data[link * LINK_FIELDS + 1]!;
    // A back-going link turns on the boundary after its first row: a row of
    // room on that side keeps the turn out of the band.
    if (Math.min(a, b) + 1 < from && Math.max(a, b) >= to) {
      columns.add(linkSpineX(paths.place(link), 0));
      return;
    }
    const drawn = paths.get(link);
    lines.push(drawn.d);
    arrows.push(drawn.arrow);
  });
  const top = from * paths.rowH;
  const bottom = to * paths.rowH;
  for (const x of columns) lines.push(`M${x} ${top} V${bottom}`);
  return { lines: lines.join(' '), arrows: arrows.join(' ') };
}
