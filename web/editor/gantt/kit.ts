// The chart component's interface: the settings a view gives it, the actions
// it asks the view about before it acts, and the calls the view makes.
//
// The component never changes a plan. Every action that would (a finished
// bar drag, a row dropped elsewhere, a link drawn or deleted) is put to the
// view's `intercept` first; the view refuses the final ones and sends edits of
// its own. Actions still in progress (a bar following the pointer) are
// allowed and touch nothing but the dragged element.
//
// The component never holds the whole plan either: it reads the listed ids
// once per listing, the rows it draws by position, and the links between
// listed rows as numbers (`KitRows`).
import { createContext, type ComponentChildren } from 'preact';
import type { Day } from '../../core/days';
import type { ListedLinks } from '../../core/rowView';
import type { LinkType, ScaleState } from './layout';

export interface KitTask {
  id: string;
  text: string;
  /** The bar's first day. */
  startDay: Day;
  /** The bar's exclusive end; a milestone's end is its start. */
  endDay: Day;
  progress: number;
  depth: number;
  /** Only on rows with listed children: whether those show. */
  open?: boolean;
  type: 'task' | 'summary' | 'milestone';
}

/**
 * The rows the component lists, in order. A row that did not change since
 * the last listing is the very same object, so a drawn row that did not
 * change is not drawn again.
 */
export interface KitRows<T extends KitTask> {
  /** The listed ids in order (the same array while the listing stays). */
  readonly ids: readonly string[];
  /** The listed position of an id, or -1. */
  indexOf(id: string): number;
  /** Rows [from, to) are about to be drawn: read those not read yet, at once. */
  prepare(from: number, to: number): void;
  row(index: number): T;
  /** The links between listed rows, by listed position. */
  links(): ListedLinks;
}

/** One row of the timeline's header. */
export interface KitScaleRow {
  /** The cells that meet the days [from, to), with their texts. */
  cells(from: Day, to: Day): readonly { start: Day; end: Day; label: string }[];
}

export type DisplayMode = 'all' | 'grid' | 'chart';
export type DragMode = 'move' | 'start' | 'end' | 'progress';

export interface KitColumn<T extends KitTask> {
  id: string;
  width: number;
  align: 'left' | 'center';
  /** Holds the outline: indentation and the expand toggle. */
  tree?: boolean;
  header: () => ComponentChildren;
  cell: (task: T) => ComponentChildren;
}

export type KitAction =
  | { type: 'show-editor'; id: string }
  | { type: 'add-task'; target: string | null; mode?: 'before' | 'after' | 'child'; text?: string }
  | { type: 'drag-task'; id: string; mode: DragMode }
  | {
      type: 'update-task';
      id: string;
      task: { text?: string; progress?: number; startDay?: Day; endDay?: Day };
      /** Whole days the bar moved; the reported days are then the old ones. */
      diff?: number;
      inProgress: boolean;
      fromDrag: boolean;
    }
  | {
      type: 'move-task';
      id: string;
      target?: string;
      mode?: 'before' | 'after' | 'child';
      inProgress: boolean;
    }
  | { type: 'add-link'; link: { source: string; target: string; type: LinkType } }
  /** `index`: the link's place in the rows' links. */
  | { type: 'delete-link' | 'update-link'; index: number }
  | { type: 'delete-task' | 'indent-task' | 'copy-task' | 'paste-task' | 'split-task'; id: string }
  | { type: 'undo' | 'redo' }
  | { type: 'select-task'; id: string; toggle: boolean; range: boolean; selection: string[] }
  | { type: 'open-task'; id: string; open: boolean }
  | { type: 'resize-column'; widths: Record<string, number> }
  | { type: 'resize-grid'; width: number }
  | { type: 'change-display-mode'; mode: DisplayMode }
  | { type: 'context-menu-click'; action: string; id: string };

export interface KitSettings<T extends KitTask> {
  rows: KitRows<T>;
  columns: readonly KitColumn<T>[];
  scales: readonly KitScaleRow[];
  pixelsPerDay: number;
  cellHeight: number;
  gridWidth: number;
  displayMode: DisplayMode;
  /** The days the timeline spans: [start, end). */
  span: { start: Day; end: Day };
  readonly: boolean;
  /** The inside of one bar; `width` is the bar's width in px. */
  barTemplate: (task: T, width: number) => ComponentChildren;
  /** The days among [from, to) to shade (non-working); null shades none. */
  shading: ((from: Day, to: Day) => (day: Day) => boolean) | null;
  /** A bar's tooltip, or a link's (by its place in the rows' links). */
  tooltip: (target: { task: T } | { link: number }) => ComponentChildren | null;
  contextMenu: readonly { id: string; text: string }[];
  /** Asked before every action; false refuses it. */
  intercept: (action: KitAction) => boolean;
  /** Drawn inside the chart's scrolled area, on the time axis (markers). */
  chartOverlay?: (scale: ScaleState, height: number) => ComponentChildren;
  /** Drawn over the time scale, on the same axis (marker labels). */
  headerOverlay?: (scale: ScaleState) => ComponentChildren;
  /** Classes for a table row (aria-selected is the component's own). */
  rowClass?: (task: T) => string;
  label?: string;
}

/** What the view may ask of the component. */
export interface KitApi {
  /** Selects a row; toggle adds or removes it, range extends from the anchor. */
  select(id: string, options?: { toggle?: boolean; range?: boolean; scroll?: boolean }): void;
  /** Replaces the whole selection. */
  setSelection(ids: readonly string[], options?: { scroll?: string | null }): void;
  getSelection(): string[];
  /** The listed rows' ids (rows inside collapsed rows left out), in order. */
  listed(): readonly string[];
  indexOf(id: string): number;
  scrollToRow(id: string): void;
  scroller(): HTMLElement | null;
  chartArea(): HTMLElement | null;
  scale(): ScaleState;
  setDisplayMode(mode: DisplayMode): void;
  /** The row element of the table for a listed id, when mounted. */
  rowElement(id: string): HTMLElement | null;
}

/**
 * Whether the chart's first frame is painted. Until it is, a cell leaves out
 * what shows only under the pointer, so the first paint waits for none of it.
 */
export const ChartPainted = createContext(true);
