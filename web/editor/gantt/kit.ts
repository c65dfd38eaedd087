// The chart component's interface: the settings a view gives it, the actions
// it asks the view about before it acts, and the calls the view makes.
//
// The component never changes a plan. Every action that would (a finished
// bar drag, a row dropped elsewhere, a link drawn or deleted) is put to the
// view's `intercept` first; the view refuses the final ones and sends edits of
// its own. Actions still in progress (a bar following the pointer) are
// allowed and touch nothing but the dragged element.
import type { ComponentChildren } from 'preact';
import type { Day, ScaleRow } from '../standIns';
import type { LinkType, ScaleState } from './layout';

export interface KitTask {
  id: string;
  text: string;
  start: Day;
  /** Exclusive end; a milestone's end is its start. */
  end: Day;
  progress: number;
  parent: string;
  depth: number;
  open?: boolean;
  type: 'task' | 'summary' | 'milestone';
}

export interface KitLink {
  id: string;
  source: string;
  target: string;
  type: LinkType;
}

export interface KitColumn<T extends KitTask> {
  id: string;
  width: number;
  align: 'left' | 'center';
  /** Holds the outline: indentation and the expand toggle. */
  tree?: boolean;
  header: () => ComponentChildren;
  cell: (task: T) => ComponentChildren;
}

export type DisplayMode = 'all' | 'grid' | 'chart';
export type DragMode = 'move' | 'start' | 'end' | 'progress';

export type KitAction<T extends KitTask = KitTask> =
  | { type: 'show-editor'; id: string }
  | { type: 'add-task'; target: string | null; mode?: 'before' | 'after' | 'child'; text?: string }
  | { type: 'drag-task'; id: string; mode: DragMode }
  | {
      type: 'update-task';
      id: string;
      task: Partial<Pick<T, 'text' | 'start' | 'end' | 'progress'>>;
      /** Whole days the bar moved; the reported dates are then the old ones. */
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
  | { type: 'delete-link'; id: string }
  | { type: 'update-link'; id: string }
  | { type: 'delete-task' | 'indent-task' | 'copy-task' | 'paste-task' | 'split-task'; id: string }
  | { type: 'undo' | 'redo' }
  | { type: 'select-task'; id: string; toggle: boolean; range: boolean; selection: string[] }
  | { type: 'open-task'; id: string; open: boolean }
  | { type: 'resize-column'; widths: Record<string, number> }
  | { type: 'resize-grid'; width: number }
  | { type: 'change-display-mode'; mode: DisplayMode }
  | { type: 'context-menu-click'; action: string; id: string };

export interface KitSettings<T extends KitTask> {
  tasks: readonly T[];
  /** Open states set by the view over the rows' own `open`. */
  openOverrides?: ReadonlyMap<string, boolean>;
  /** Every row with children shown open (while a find or filter is on). */
  forceOpen?: boolean;
  links: readonly KitLink[];
  columns: readonly KitColumn<T>[];
  scales: readonly ScaleRow[];
  /** Width of one column of the finest scale row, in px. */
  cellWidth: number;
  pixelsPerDay: number;
  cellHeight: number;
  gridWidth: number;
  displayMode: DisplayMode;
  /** First day of the timeline; null lets the component choose from the tasks. */
  start: Day | null;
  readonly: boolean;
  /** The inside of one bar; `width` is the bar's width in px. */
  barTemplate: (task: T, width: number) => ComponentChildren;
  /** Days to shade (non-working); null shades none. */
  highlightDay: ((day: Day) => boolean) | null;
  tooltip: (target: { task: T } | { link: KitLink }) => ComponentChildren | null;
  contextMenu: readonly { id: string; text: string }[];
  /** Asked before every action; false refuses it. */
  intercept: (action: KitAction<T>) => boolean;
  /** Drawn inside the chart's scrolled area, on the time axis (markers). */
  chartOverlay?: (scale: ScaleState, height: number) => ComponentChildren;
  /** Drawn over the time scale, on the same axis (marker labels). */
  headerOverlay?: (scale: ScaleState) => ComponentChildren;
  /** Attributes for a table row (aria-selected is the component's own). */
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
