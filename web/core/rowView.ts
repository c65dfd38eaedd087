// The rows a view lists, held in the core: a session's chart model narrowed
// by the editor's filters (resource, a finding's tasks, the task filter, the
// find text, the column filters, in that order), sorted within parents, and
// laid out as an outline with the rows inside collapsed summaries left out.
// A view is a value: rebuilt in O(n) when the model, the query or an open
// state changes. The page reads the listed uids once per listing (reusing
// the previous array when the listing did not change), the rows it shows by
// position, and the links between listed rows as numbers.
import { CoreHandle, type HandleScope, type ScheduleCore } from './bridge';
import { answeredJson } from './calls';
import type { TaskFilter } from './chartModel';
import { localDateOfDay, dayOfLocalDate, isoOfDay, type Day } from './days';
import { formatCoreText, formatDay, localeDates, type CoreText } from './format';
import type { LinkType } from './plan';
import type { EditOperation, EditSessionHandle } from './session';

declare module './bridge' {
  interface CoreModule {
    _vx_rows_build(session: number, text: number, size: number, previous: number): number;
    _vx_rows_open(view: number, uid: number, size: number, open: number, mode: number): number;
    _vx_rows_facts(view: number): number;
    _vx_rows_uids(view: number): number;
    _vx_rows_json(view: number, from: number, count: number): number;
    _vx_rows_index_of(view: number, uid: number, size: number): number;
    _vx_rows_links(view: number): number;
    _vx_rows_same(a: number, b: number): number;
    _vx_rows_task_update(view: number, text: number, size: number, unit: number, unitSize: number): number;
    _vx_rows_tooltip(view: number, text: number, size: number): number;
  }
}

/** What the chart shows; the View menu toggles these. */
export interface ViewFlags {
  criticalPath: boolean;
  floatLabels: boolean;
  hideCompleted: boolean;
  baseline: boolean;
  taskPath: boolean;
}

export const defaultViewFlags: ViewFlags = {
  criticalPath: true,
  floatLabels: true,
  hideCompleted: false,
  baseline: false,
  taskPath: false,
};

/** A column's filter (text contains, number bounds, date bounds as YYYY-MM-DD). */
export type ColumnFilter =
  | { kind: 'text'; contains: string }
  | { kind: 'number'; min: number | null; max: number | null }
  | { kind: 'date'; from: string | null; to: string | null };

export interface SortState {
  key: string;
  order: 'asc' | 'desc';
}

/** What the editor narrows, sorts and opens the rows by. */
export interface RowQuery {
  flags?: ViewFlags;
  /** A resource uid, or "" for every resource. */
  resourceUid?: string;
  /** A finding's tasks, or null for all. */
  ids?: string[] | null;
  taskFilter?: TaskFilter;
  find?: string;
  columnFilters?: Record<string, ColumnFilter | null>;
  sort?: SortState | null;
  /** Every summary shown expanded (while a find or filter is active). */
  forceOpen?: boolean;
  /** Epic names by task uid (a workspace plan's Epic column). */
  epicNames?: Record<string, string>;
  /** The display locale, for the texts a filter matches. */
  locale?: string;
  /** Open states of a first view; a later view takes its previous view's. */
  open?: Record<string, boolean>;
}

/** How many rows passed each active filter themselves (ancestors not counted); null when inactive. */
export interface FilterCounts {
  resource: number | null;
  ids: number | null;
  taskFilter: number | null;
  find: number | null;
  columns: number | null;
}

export type PathRole = 'drivingPredecessor' | 'predecessor' | 'drivenSuccessor' | 'successor';

/** A row as the core answers it: days as numbers, dated texts as parts. */
export interface CoreGanttRow {
  id: string;
  text: string;
  start: Day;
  /** Exclusive: the day after the finish; a milestone's end is its start. */
  end: Day;
  progress: number;
  parent: string | 0;
  open?: boolean;
  type: 'task' | 'summary' | 'milestone';
  color: string;
  critical: boolean;
  float: number | null;
  floatLabel: boolean;
  drift: number | null;
  finishVariance: number | null;
  baselineStart: Day | null;
  baselineEnd: Day | null;
  dur: string;
  isSummary: boolean;
  durDays: number | null;
  startDay: Day;
  finishDay: Day;
  pct: number;
  preds: string;
  rowNumber: string;
  resourceNames: string;
  custom: Record<string, string>;
  constraintType: string | null;
  constraintLabel: CoreText;
  constraintSort: string | null;
  depth: number;
}

/** One row of the chart and the table (`GanttTaskRow`). */
export interface GanttTaskRow {
  id: string;
  text: string;
  /** Local midnight of the start day. */
  start: Date;
  /** Local midnight of the day after the finish; a milestone's end is its start. */
  end: Date;
  progress: number;
  parent: string | 0;
  open?: boolean;
  type: 'task' | 'summary' | 'milestone';
  $color: string;
  $critical: boolean;
  $float: number | null;
  $floatLabel: boolean;
  $drift: number | null;
  finishVariance: number | null;
  baselineStartLabel: string;
  baselineEndLabel: string;
  dur: string;
  startLabel: string;
  endLabel: string;
  isSummary: boolean;
  durDays: number | null;
  startIso: string;
  endIso: string;
  pct: number;
  preds: string;
  rowNumber: string;
  resourceNames: string;
  custom: Record<string, string>;
  epicName: string;
  constraintLabel: string;
  constraintSort: string | null;
  $why: string;
  $path: PathRole | null;
  /** The days behind the dates, for placing the bar without reading the dates again. */
  startDay: Day;
  /** The exclusive end day. */
  endDay: Day;
  depth: number;
}

/** What a page adds to the core's rows: its locale, and maps of its own. */
export interface RowOptions {
  locale?: string;
  why?: ReadonlyMap<string, string>;
  path?: ReadonlyMap<string, PathRole>;
  epicNames?: Readonly<Record<string, string>>;
}

/** The core's row with its dates as local midnights and its labels written. */
export function toGanttTaskRow(row: CoreGanttRow, options: RowOptions = {}): GanttTaskRow {
  const { locale } = options;
  return {
    id: row.id,
    text: row.text,
    start: localDateOfDay(row.start),
    end: localDateOfDay(row.end),
    progress: row.progress,
    parent: row.parent,
    ...(row.open === undefined ? {} : { open: row.open }),
    type: row.type,
    $color: row.color,
    $critical: row.critical,
    $float: row.float,
    $floatLabel: row.floatLabel,
    $drift: row.drift,
    finishVariance: row.finishVariance,
    baselineStartLabel: row.baselineStart === null ? '' : formatDay(row.baselineStart, 'label', locale),
    baselineEndLabel: row.baselineEnd === null ? '' : formatDay(row.baselineEnd, 'label', locale),
    dur: row.dur,
    startLabel: formatDay(row.startDay, 'label', locale),
    endLabel: formatDay(row.finishDay, 'label', locale),
    isSummary: row.isSummary,
    durDays: row.durDays,
    startIso: isoOfDay(row.startDay),
    endIso: isoOfDay(row.finishDay),
    pct: row.pct,
    preds: row.preds,
    rowNumber: row.rowNumber,
    resourceNames: row.resourceNames,
    custom: row.custom,
    epicName: options.epicNames?.[row.id] ?? '',
    constraintLabel: formatCoreText(row.constraintLabel, locale),
    constraintSort: row.constraintSort,
    $why: options.why?.get(row.id) ?? '',
    $path: options.path?.get(row.id) ?? null,
    startDay: row.start,
    endDay: row.end,
    depth: row.depth,
  };
}

/** A link between two listed rows: their positions and their bars' days (ends exclusive). */
export interface ListedLink {
  from: number;
  to: number;
  type: LinkType;
  fromStart: Day;
  fromEnd: Day;
  toStart: Day;
  toEnd: Day;
}

const linkTypes: LinkType[] = ['FS', 'SS', 'FF', 'SF'];
const linkFields = 7;

/**
 * The links between listed rows, seven numbers each (from, to, type, and
 * both bars' days), as the core answers them: read one with `linkAt`.
 */
export class ListedLinks {
  constructor(readonly data: Int32Array) {}
  get count(): number {
    return this.data.length / linkFields;
  }
  linkAt(i: number): ListedLink {
    const d = this.data;
    const at = i * linkFields;
    return {
      from: d[at]!,
      to: d[at + 1]!,
      type: linkTypes[d[at + 2]!] ?? 'FS',
      fromStart: d[at + 3]!,
      fromEnd: d[at + 4]!,
      toStart: d[at + 5]!,
      toEnd: d[at + 6]!,
    };
  }
}

/** The end of a bar drag, or a value changed on the chart. */
export interface TaskUpdateEvent {
  uid: string;
  /** A drag still under way: no edits. */
  inProgress?: boolean;
  text?: string;
  progress?: number;
  /** Local dates; the end is exclusive. */
  start?: Date;
  end?: Date;
  /** Chart units the bar moved, when the dates are the old ones. */
  diff?: number;
}

export type LengthUnit = 'day' | 'week' | 'month' | 'quarter' | 'year';

/** A tooltip: rows of label and value, a float card, notes. */
export interface TooltipModel {
  title: string;
  rows: { label: string; value: string }[];
  float: { color: string; headline: string; detail: string } | null;
  note: string | null;
  baseline?: string;
  why?: string;
}

interface CoreTooltip extends Omit<TooltipModel, 'rows'> {
  rows: { label: string; value: CoreText }[];
}

interface ViewFacts {
  listed: number;
  shown: number;
  counts: FilterCounts;
}

const openModes = { one: 0, all: 1, reveal: 2 } as const;

/** A view's rows held in the core. The same view value is always the same object. */
export class RowViewHandle extends CoreHandle {
  #facts: ViewFacts | null = null;
  #uids: string[] | null = null;
  #index: Map<string, number> | null = null;

  /** The rows listed (outside collapsed summaries). */
  get count(): number {
    return this.#read().listed;
  }
  /** The rows the filters keep, listed or inside a collapsed summary. */
  get shownCount(): number {
    return this.#read().shown;
  }
  get counts(): FilterCounts {
    return this.#read().counts;
  }

  /** The uids of the listed rows, in order; read once per view. */
  uids(): string[] {
    this.#uids ??= answeredJson<string[]>(this.core, this.core.module._vx_rows_uids(this.live));
    return this.#uids;
  }

  /** The listed position of a task, or -1. */
  indexOf(uid: string): number {
    if (this.#uids) {
      this.#index ??= new Map(this.#uids.map((id, i) => [id, i]));
      return this.#index.get(uid) ?? -1;
    }
    const id = this.live;
    return this.core.withText(uid, (at, size) => this.core.module._vx_rows_index_of(id, at, size));
  }

  /** The core's listed rows [from, from + count). */
  coreRows(from: number, count: number): CoreGanttRow[] {
    return answeredJson(this.core, this.core.module._vx_rows_json(this.live, from, count));
  }

  /** Listed rows [from, from + count) as the chart and the table draw them. */
  rows(from: number, count: number, options: RowOptions = {}): GanttTaskRow[] {
    return this.coreRows(from, count).map((row) => toGanttTaskRow(row, options));
  }

  links(): ListedLinks {
    const address = this.core.module._vx_rows_links(this.live);
    if (address === 0) throw new Error(this.core.errorText());
    const bytes = this.core.resultBytes(address);
    return new ListedLinks(new Int32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4));
  }

  /** Whether `other` lists the same rows in the same outline and open states. */
  sameListing(other: RowViewHandle): boolean {
    return other === this || this.core.module._vx_rows_same(this.live, other.live) === 1;
  }

  /**
   * The edits of a bar drag's final event (or a value changed on the chart):
   * rename, setPercentComplete, setStart and setDuration, each only when it
   * changes something; none while the drag is under way or for a row that
   * is not shown. Dates are snapped to working days of the plan's calendar.
   */
  taskUpdateEdits(event: TaskUpdateEvent, lengthUnit: LengthUnit | string = 'day'): EditOperation[] {
    const id = this.live;
    const json = JSON.stringify({
      uid: event.uid,
      inProgress: event.inProgress ?? false,
      text: event.text,
      progress: event.progress,
      start: event.start && validDate(event.start) ? dayOfLocalDate(event.start) : undefined,
      end: event.end && validDate(event.end) ? dayOfLocalDate(event.end) : undefined,
      diff: event.diff,
    });
    return this.core.withText(json, (at, size) =>
      this.core.withText(lengthUnit, (unitAt, unitSize) =>
        answeredJson<EditOperation[]>(
          this.core,
          this.core.module._vx_rows_task_update(id, at, size, unitAt, unitSize),
        ),
      ),
    );
  }

  /** A listed row's tooltip (null for a row not listed). */
  barTooltip(
    uid: string,
    options: { editable?: boolean; baselineName?: string; why?: string; locale?: string } = {},
  ): TooltipModel | null {
    const request = {
      uid,
      editable: options.editable ?? true,
      baselineName: options.baselineName ?? '',
      why: options.why ?? '',
    };
    return this.#tooltip(request, options.locale);
  }

  /** A link's tooltip: "<source> to <target>" and its kind. */
  linkTooltip(source: string, target: string, type: LinkType): TooltipModel {
    return this.#tooltip({ source, target, type }, undefined)!;
  }

  #tooltip(request: object, locale: string | undefined): TooltipModel | null {
    const id = this.live;
    const tip = this.core.withText(JSON.stringify(request), (at, size) =>
      answeredJson<CoreTooltip | null>(this.core, this.core.module._vx_rows_tooltip(id, at, size)),
    );
    if (!tip) return null;
    return {
      ...tip,
      rows: tip.rows.map((r) => ({ label: r.label, value: formatCoreText(r.value, locale) })),
    };
  }

  /** @internal Takes the uids of a view that lists the same rows. */
  shareListing(from: RowViewHandle): void {
    if (from.#uids) this.#uids = from.#uids;
  }

  #read(): ViewFacts {
    this.#facts ??= answeredJson<ViewFacts>(this.core, this.core.module._vx_rows_facts(this.live));
    return this.#facts;
  }
}

function validDate(date: Date): boolean {
  return Number.isFinite(date.getTime());
}

function viewHandle(core: ScheduleCore): (id: number) => RowViewHandle {
  return (id) => new RowViewHandle(core, id);
}

function adoptView(
  core: ScheduleCore,
  scope: HandleScope,
  id: number,
  previous?: RowViewHandle,
): RowViewHandle {
  if (id === 0) throw new Error(core.errorText());
  const view = core.adopt(id, scope, viewHandle(core));
  if (previous && previous !== view && !previous.released && view.sameListing(previous))
    view.shareListing(previous);
  return view;
}

function queryJson(query: RowQuery): string {
  const { locale, columnFilters, ...rest } = query;
  const filters: Record<string, ColumnFilter> = {};
  for (const [column, filter] of Object.entries(columnFilters ?? {})) if (filter) filters[column] = filter;
  return JSON.stringify({ ...rest, columnFilters: filters, dates: localeDates(locale) });
}

/**
 * The rows a session's model lists under a query, held in `scope`.
 * `previous` (an earlier view of the same document) hands its open states
 * on, and its uids when the listing did not change.
 */
export function buildRowView(
  scope: HandleScope,
  session: EditSessionHandle,
  query: RowQuery = {},
  previous?: RowViewHandle,
): RowViewHandle {
  const core = session.core;
  const before = previous && !previous.released ? previous.live : 0;
  const id = core.withText(queryJson(query), (at, size) =>
    core.module._vx_rows_build(session.live, at, size, before),
  );
  return adoptView(core, scope, id, previous);
}

function opened(
  scope: HandleScope,
  view: RowViewHandle,
  uid: string,
  open: boolean,
  mode: number,
): RowViewHandle {
  const core = view.core;
  const id = core.withText(uid, (at, size) =>
    core.module._vx_rows_open(view.live, at, size, open ? 1 : 0, mode),
  );
  return adoptView(core, scope, id, view);
}

/** The view with one row expanded or collapsed. */
export function withOpen(scope: HandleScope, view: RowViewHandle, uid: string, open: boolean): RowViewHandle {
  return opened(scope, view, uid, open, openModes.one);
}

/** Expand all or collapse all: every row that has an open state. */
export function withAllOpen(scope: HandleScope, view: RowViewHandle, open: boolean): RowViewHandle {
  return opened(scope, view, '', open, openModes.all);
}

/** The ancestors of a task expanded; the same view when they all are. */
export function revealing(scope: HandleScope, view: RowViewHandle, uid: string): RowViewHandle {
  return opened(scope, view, uid, true, openModes.reveal);
}
