// STAND-INS FOR THE CORE. Everything in this file is pure view logic that the
// schedule core will answer through web/core (rows, links, labels, colours,
// columns, filters, the edit builders and the drag arithmetic). The views call
// these names only; when the core's area lands, each function here is
// replaced by a re-export of the core's and its body goes. Nothing else in
// web/editor computes plan logic of its own.
import type { PlanHandle, ProjectInfo, ProjectTask, LinkType } from '../core/plan';

// ---------------------------------------------------------------------------
// Days: whole days since 1970-01-01 (web/core/days.ts is where they meet
// local dates), so daylight-saving days are never 23 or 25 hours long here.

import { dayOfIso as dayOfIsoText, isoOfDay, type Day } from '../core/days';
export { isoOfDay };
export { localDateOfDay as localMidnight, dayOfLocalDate as dayOfDate } from '../core/days';
export type { Day };
const MS_PER_DAY = 86_400_000;

/** The day of a plan date ("YYYY-MM-DD" or a date-time), or null when it does not read. */
export function dayOfIso(text: string | null | undefined): Day | null {
  return text ? dayOfIsoText(text.slice(0, 10)) : null;
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** 0 = Sunday … 6 = Saturday. */
export function weekdayOf(day: Day): number {
  return (((day + 4) % 7) + 7) % 7;
}

/** The calendar parts of a day (month 1…12). */
export function partsOfDay(day: Day): { year: number; month: number; date: number } {
  const d = new Date(day * MS_PER_DAY);
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, date: d.getUTCDate() };
}

/** The same day of month `months` later, clamped to that month's length. */
export function addMonths(day: Day, months: number): Day {
  const { year, month, date } = partsOfDay(day);
  const index = year * 12 + (month - 1) + months;
  const y = Math.floor(index / 12);
  const m = index - y * 12 + 1;
  return Date.UTC(y, m - 1, Math.min(date, daysInMonth(y, m))) / MS_PER_DAY;
}

// ---------------------------------------------------------------------------
// Working days.

export interface WorkCalendar {
  workDays: readonly number[];
  /** Exception runs, both ends included. */
  exceptions: readonly { from: Day; to: Day; working: boolean }[];
}

export function defaultCalendar(): WorkCalendar {
  return { workDays: [1, 2, 3, 4, 5], exceptions: [] };
}

export function calendarOf(info: ProjectInfo): WorkCalendar {
  const cal = info.calendar;
  if (!cal || cal.workDays.length === 0) return defaultCalendar();
  const exceptions: { from: Day; to: Day; working: boolean }[] = [];
  for (const e of cal.exceptions) {
    const from = dayOfIso(e.from);
    const to = dayOfIso(e.to) ?? from;
    if (from !== null && to !== null) exceptions.push({ from, to, working: e.working });
  }
  return { workDays: cal.workDays, exceptions };
}

export function isWorkingDay(day: Day, calendar: WorkCalendar): boolean {
  for (const e of calendar.exceptions) if (day >= e.from && day <= e.to) return e.working;
  return calendar.workDays.includes(weekdayOf(day));
}

export function nextWorkingDay(day: Day, calendar: WorkCalendar): Day {
  let d = day;
  for (let i = 0; i < 3660 && !isWorkingDay(d, calendar); i += 1) d += 1;
  return d;
}

export function previousWorkingDay(day: Day, calendar: WorkCalendar): Day {
  let d = day - 1;
  for (let i = 0; i < 3660 && !isWorkingDay(d, calendar); i += 1) d -= 1;
  return d;
}

/** Working days from start through finish, at least 1; 0 when finish < start. */
export function inclusiveWorkingDays(start: Day, finish: Day, calendar: WorkCalendar): number {
  if (finish < start) return 0;
  let count = 0;
  for (let d = start; d <= finish; d += 1) if (isWorkingDay(d, calendar)) count += 1;
  return Math.max(1, count);
}

/** The day itself when it works; else the working day before (direction < 0) or after. */
export function snapToWorkingDay(day: Day, direction: number, calendar: WorkCalendar): Day {
  if (isWorkingDay(day, calendar)) return day;
  return direction < 0 ? previousWorkingDay(day, calendar) : nextWorkingDay(day, calendar);
}

// ---------------------------------------------------------------------------
// Edits the views send.

export type { EditOperation, Placement } from '../core/session';
import type { EditOperation, Placement } from '../core/session';
import type { PredecessorLink } from '../core/plan';
export type LinkSpec = Required<PredecessorLink>;

// ---------------------------------------------------------------------------
// Rows the chart and table draw.

export const ROW_HEIGHT_PX = 38;
export const SUMMARY_COLOR = '#334155';
export const CRITICAL_COLOR = '#ef4444';
export const NO_FLOAT_COLOR = '#64748b';
export const NON_WORKING_COLOR = '#eaeff5';
export const FLOAT_BANDS = [
  { upTo: 3, color: '#f59e0b', label: '1 to 3 days float' },
  { upTo: 7, color: '#3b82f6', label: '4 to 7 days float' },
  { upTo: Infinity, color: '#22c55e', label: '8 days or more' },
] as const;

export { defaultViewFlags, type ViewFlags } from '../core/rowView';
import type { ViewFlags } from '../core/rowView';

export type RowType = 'task' | 'summary' | 'milestone';

/** One row of the chart and the table. Immutable: an edit makes a new object. */
export interface GanttTaskRow {
  id: string;
  text: string;
  /** First day of the bar. */
  start: Day;
  /** Exclusive end: the day after the finish; a milestone's end is its start. */
  end: Day;
  progress: number;
  /** The shown parent's uid, or '' at the top. */
  parent: string;
  /** Only on rows with shown children: expanded by default? */
  open?: boolean;
  type: RowType;
  depth: number;
  $color: string;
  $critical: boolean;
  $float: number | null;
  $floatLabel: boolean;
  $drift: number | null;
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
  constraintLabel: string;
  constraintSort: string | null;
  /** The task's own links (predecessor uid, type, lag minutes). */
  links: readonly { predecessorUid: string; type: LinkType; lagMinutes: number }[];
}

export interface GanttLink {
  id: string;
  source: string;
  target: string;
  type: LinkType;
}

export const constraintLabels: Record<string, string> = {
  ASAP: 'As soon as possible',
  ALAP: 'As late as possible',
  MSO: 'Must start on',
  MFO: 'Must finish on',
  SNET: 'Start no earlier than',
  SNLT: 'Start no later than',
  FNET: 'Finish no earlier than',
  FNLT: 'Finish no later than',
};
const constraintOrder = ['ALAP', 'MSO', 'MFO', 'SNET', 'SNLT', 'FNET', 'FNLT'];

// Plans repeat their days: each day's label is formatted once per locale.
const dateLabels = new Map<string, { format: Intl.DateTimeFormat; days: Map<Day, string> }>();
export function formatDateLabel(day: Day | null, locale?: string): string {
  if (day === null) return '';
  const key = locale ?? '';
  let entry = dateLabels.get(key);
  if (!entry) {
    const format = new Intl.DateTimeFormat(locale, {
      month: 'short',
      day: 'numeric',
      year: 'numeric',
      timeZone: 'UTC',
    });
    dateLabels.set(key, (entry = { format, days: new Map() }));
  }
  let text = entry.days.get(day);
  if (text === undefined) entry.days.set(day, (text = entry.format.format(new Date(day * MS_PER_DAY))));
  return text;
}

function constraintText(type: string | null, date: string | null, locale?: string): string {
  if (!type || type === 'ASAP') return '';
  const label = constraintLabels[type] ?? type;
  const day = dayOfIso(date);
  return type === 'ALAP' || day === null ? label : `${label}: ${formatDateLabel(day, locale)}`;
}

function formatLag(minutes: number, minutesPerDay: number): string {
  const days = Math.round((Math.abs(minutes) / minutesPerDay) * 100) / 100;
  return `${minutes < 0 ? '-' : '+'}${days}d`;
}

function formatPredecessors(
  links: GanttTaskRow['links'],
  rowNumberOf: Map<string, string>,
  minutesPerDay: number,
): string {
  const items: string[] = [];
  for (const link of links) {
    const row = rowNumberOf.get(link.predecessorUid);
    if (!row) continue;
    const lag = link.lagMinutes;
    let item = row;
    if (link.type !== 'FS' || lag !== 0) item += link.type;
    if (lag !== 0) item += formatLag(lag, minutesPerDay);
    items.push(item);
  }
  return items.join(', ');
}

function durText(days: number | null): string {
  if (days === null) return '';
  return `${Number.isInteger(days) ? days : days.toFixed(1)} d`;
}

export interface RowOptions {
  flags: ViewFlags;
  forceOpen: boolean;
  locale?: string;
}

/** What a plan gives the views: rows in output order and the links between them. */
export interface PlanRows {
  rows: GanttTaskRow[];
  links: GanttLink[];
  calendar: WorkCalendar;
  minutesPerDay: number;
  resources: string[];
  /** Row number text → uid, for the Predecessors cell. */
  rowNumberToUid: Map<string, string>;
  critical: Set<string>;
  parentOf: Map<string, string>;
  hasResources: boolean;
  customFields: ProjectInfo['extendedAttributes'];
  /** Outline level by uid (1 at the top). */
  levelOf: Map<string, number>;
  /**
   * The same rows with these tasks' rows made anew and every other row the
   * very same object; null when a task's row cannot be patched in place
   * (it gained or lost its dates), and the rows must be made again.
   */
  withTasks(changed: readonly ProjectTask[]): PlanRows | null;
}

/** Every row of a plan (the whole plan: reads all tasks once). */
export function planRows(plan: PlanHandle, options: RowOptions, tasks?: ProjectTask[]): PlanRows {
  return rowsOfTasks(plan.info(), tasks ?? plan.tasks(0, plan.taskCount()), options);
}

export function rowsOfTasks(info: ProjectInfo, tasks: ProjectTask[], options: RowOptions): PlanRows {
  const minutesPerDay = info.minutesPerDay && info.minutesPerDay > 0 ? info.minutesPerDay : 480;
  const calendar = calendarOf(info);
  const parentOf = new Map<string, string>();
  const levelOf = new Map<string, number>();
  const stack: { uid: string; level: number }[] = [];
  const rowNumberOf = new Map<string, string>();
  const rowNumberToUid = new Map<string, string>();
  let critical = new Set<string>();
  for (const t of tasks) {
    const level = Number.isFinite(t.outlineLevel) ? t.outlineLevel : 1;
    while (stack.length && stack[stack.length - 1]!.level >= level) stack.pop();
    const top = stack[stack.length - 1];
    if (top) parentOf.set(t.uid, top.uid);
    stack.push({ uid: t.uid, level });
    levelOf.set(t.uid, level);
    if (t.id) {
      rowNumberOf.set(t.uid, t.id);
      rowNumberToUid.set(t.id, t.uid);
    }
    if (t.isCritical) critical.add(t.uid);
  }
  const resourceName = new Map(info.resources.map((r) => [r.uid, r.name || `Resource ${r.uid}`]));
  const namesOf = new Map<string, string[]>();
  for (const a of info.assignments) {
    const name = resourceName.get(a.resourceUid);
    if (!name) continue;
    const list = namesOf.get(a.taskUid) ?? [];
    if (!list.includes(name)) list.push(name);
    namesOf.set(a.taskUid, list);
  }

  // Bar rows: tasks with both dates.
  const shown: ProjectTask[] = [];
  for (const t of tasks) {
    const start = dayOfIso(t.start);
    const finish = dayOfIso(t.finish) ?? (t.isMilestone ? start : null);
    if (start === null || finish === null) continue;
    if (options.flags.hideCompleted && t.percentComplete >= 100) continue;
    shown.push(t);
  }
  const shownSet = new Set(shown.map((t) => t.uid));
  const shownParent = (uid: string) => {
    const p = parentOf.get(uid);
    return p && shownSet.has(p) ? p : '';
  };
  const hasChildren = new Set<string>();
  for (const t of shown) {
    const p = shownParent(t.uid);
    if (p) hasChildren.add(p);
  }
  const depthOf = new Map<string, number>();
  const rows: GanttTaskRow[] = [];
  for (const t of shown) {
    const parent = shownParent(t.uid);
    const depth = parent ? (depthOf.get(parent) ?? 0) + 1 : 0;
    depthOf.set(t.uid, depth);
    rows.push(rowOf(t, parent, depth, hasChildren.has(t.uid)));
  }
  const linksOf = (list: readonly GanttTaskRow[]) => {
    const out: GanttLink[] = [];
    for (const row of list) {
      for (const link of row.links) {
        if (!shownSet.has(link.predecessorUid)) continue;
        out.push({
          id: `${link.predecessorUid}->${row.id}:${link.type}`,
          source: link.predecessorUid,
          target: row.id,
          type: link.type,
        });
      }
    }
    return out;
  };
  const indexOf = new Map(rows.map((r, i) => [r.id, i]));
  const made: Omit<PlanRows, 'rows' | 'links' | 'critical' | 'withTasks'> = {
    calendar,
    minutesPerDay,
    resources: [...resourceName.values()],
    rowNumberToUid,
    parentOf,
    hasResources: info.assignments.length > 0 || info.resources.length > 0,
    customFields: info.extendedAttributes,
    levelOf,
  };
  const withRows = (list: GanttTaskRow[], set: Set<string>, links = linksOf(list)): PlanRows => ({
    ...made,
    rows: list,
    links,
    critical: set,
    withTasks(changed) {
      let sameLinks = true;
      const next = list.slice();
      const nextCritical = new Set(set);
      for (const t of changed) {
        if (t.isCritical) nextCritical.add(t.uid);
        else nextCritical.delete(t.uid);
      }
      critical = nextCritical;
      for (const t of changed) {
        const i = indexOf.get(t.uid);
        const old = i === undefined ? undefined : list[i];
        if (i === undefined || !old || dayOfIso(t.start) === null) return null;
        if (dayOfIso(t.finish) === null && !t.isMilestone) return null;
        const row = rowOf(t, old.parent, old.depth, old.open !== undefined);
        if (old.open !== undefined) row.open = old.open;
        sameLinks &&= sameTaskLinks(old.links, row.links);
        next[i] = row;
      }
      return withRows(next, nextCritical, sameLinks ? links : linksOf(next));
    },
  });
  return withRows(rows, critical);

  function rowOf(t: ProjectTask, parent: string, depth: number, children: boolean): GanttTaskRow {
    const start = dayOfIso(t.start)!;
    const finish = dayOfIso(t.finish) ?? start;
    const milestone = t.isMilestone;
    const isCritical = options.flags.criticalPath && critical.has(t.uid);
    const slack =
      t.totalSlackMinutes === null || critical.has(t.uid)
        ? null
        : Math.round((t.totalSlackMinutes / minutesPerDay) * 10) / 10;
    const durDays = milestone
      ? 0
      : t.estimatedHours === null
        ? null
        : Math.round(((t.estimatedHours * 60) / minutesPerDay) * 10) / 10;
    const progress = Math.max(0, Math.min(100, Math.round(t.percentComplete)));
    const custom: Record<string, string> = {};
    for (const v of t.extendedValues) custom[v.fieldId] = v.value;
    const links = t.predecessorLinks.map((l) => ({
      predecessorUid: l.predecessorUid,
      type: l.type,
      lagMinutes: l.lagMinutes ?? Math.round(l.lagDays * minutesPerDay),
    }));
    const row: GanttTaskRow = {
      id: t.uid,
      text: t.name,
      start,
      end: milestone ? start : finish + 1,
      progress,
      parent,
      type: milestone ? 'milestone' : children ? 'summary' : 'task',
      depth,
      $color: colorOf(children, isCritical, slack),
      $critical: isCritical,
      $float: slack,
      $floatLabel: options.flags.floatLabels,
      $drift: null,
      dur: durText(durDays),
      startLabel: formatDateLabel(start, options.locale),
      endLabel: formatDateLabel(finish, options.locale),
      isSummary: children || t.isSummary,
      durDays,
      startIso: isoOfDay(start),
      endIso: isoOfDay(finish),
      pct: progress,
      preds: formatPredecessors(links, rowNumberOf, minutesPerDay),
      rowNumber: t.id,
      resourceNames: (namesOf.get(t.uid) ?? []).join(', '),
      custom,
      constraintLabel: constraintText(t.constraintType, t.constraintDate, options.locale),
      constraintSort: t.constraintType
        ? `${constraintOrder.indexOf(t.constraintType)}:${t.constraintDate?.slice(0, 10) ?? ''}`
        : null,
      links,
    };
    if (children) row.open = options.forceOpen || depth < 2;
    return row;
  }
}

function sameTaskLinks(a: GanttTaskRow['links'], b: GanttTaskRow['links']): boolean {
  return (
    a.length === b.length &&
    a.every(
      (l, i) =>
        l.predecessorUid === b[i]!.predecessorUid &&
        l.type === b[i]!.type &&
        l.lagMinutes === b[i]!.lagMinutes,
    )
  );
}

function colorOf(children: boolean, critical: boolean, slack: number | null): string {
  if (children) return SUMMARY_COLOR;
  if (critical) return CRITICAL_COLOR;
  if (slack === null || slack <= 0) return NO_FLOAT_COLOR;
  return FLOAT_BANDS.find((b) => slack <= b.upTo)!.color;
}

// ---------------------------------------------------------------------------
// Timeline scales.

export type TimelineScale = 'Day' | 'Week' | 'Month';
export const timelineScales: TimelineScale[] = ['Day', 'Week', 'Month'];
export const ZOOM_MIN_PX = 20;
export const ZOOM_MAX_PX = 300;
export const ZOOM_STEP_PX = 15;

export function stepZoom(width: number, direction: 'in' | 'out'): number {
  const next = width + (direction === 'in' ? ZOOM_STEP_PX : -ZOOM_STEP_PX);
  return Math.min(ZOOM_MAX_PX, Math.max(ZOOM_MIN_PX, next));
}

export type ScaleUnit = 'year' | 'month' | 'week' | 'day';
export interface ScaleRow {
  unit: ScaleUnit;
  format: (day: Day) => string;
}

export function timelineScaleConfig(
  scale: TimelineScale,
  locale?: string,
): { cellWidth: number; scales: ScaleRow[] } {
  const fmt = (options: Intl.DateTimeFormatOptions) => {
    const f = new Intl.DateTimeFormat(locale, { ...options, timeZone: 'UTC' });
    return (day: Day) => f.format(new Date(day * MS_PER_DAY));
  };
  const monthYear = fmt({ month: 'long', year: 'numeric' });
  switch (scale) {
    case 'Day':
      return {
        cellWidth: 40,
        scales: [
          { unit: 'month', format: monthYear },
          { unit: 'day', format: (d) => String(partsOfDay(d).date) },
        ],
      };
    case 'Week':
      return {
        cellWidth: 70,
        scales: [
          { unit: 'month', format: monthYear },
          { unit: 'week', format: fmt({ month: 'short', day: 'numeric' }) },
        ],
      };
    case 'Month':
      return {
        cellWidth: 130,
        scales: [
          { unit: 'year', format: (d) => String(partsOfDay(d).year) },
          { unit: 'month', format: fmt({ month: 'short' }) },
        ],
      };
  }
}

/** Pixels per day for a scale's column width. */
export function pixelsPerDay(scale: TimelineScale, columnWidth: number): number {
  if (scale === 'Week') return columnWidth / 7;
  if (scale === 'Month') return columnWidth / 30.4375;
  return columnWidth;
}

/** Non-working days are shaded at the Day scale only. */
export function nonWorkingDayTest(
  calendar: WorkCalendar,
  scale: TimelineScale,
): ((day: Day) => boolean) | null {
  return scale === 'Day' ? (day) => !isWorkingDay(day, calendar) : null;
}

// ---------------------------------------------------------------------------
// Columns.

export type ColumnKind = 'text' | 'number' | 'date';
export type CellKind =
  | 'rowNumber'
  | 'name'
  | 'duration'
  | 'start'
  | 'finish'
  | 'preds'
  | 'percent'
  | 'resources'
  | 'constraint'
  | 'custom';

export interface TaskColumn {
  id: string;
  header: string;
  width: number;
  align: 'left' | 'center';
  kind: ColumnKind;
  cell: CellKind;
  /** The custom field of a "cf:" column. */
  fieldId?: string;
  fieldType?: string;
  choices?: string[];
}

const builtIn: TaskColumn[] = [
  { id: 'rowNumber', header: 'ID', width: 44, align: 'center', kind: 'number', cell: 'rowNumber' },
  { id: 'text', header: 'Task name', width: 260, align: 'left', kind: 'text', cell: 'name' },
  { id: 'dur', header: 'Days', width: 64, align: 'center', kind: 'number', cell: 'duration' },
  { id: 'startLabel', header: 'Start', width: 132, align: 'center', kind: 'date', cell: 'start' },
  { id: 'endLabel', header: 'Finish', width: 132, align: 'center', kind: 'date', cell: 'finish' },
  { id: 'preds', header: 'Predecessors', width: 116, align: 'left', kind: 'text', cell: 'preds' },
  { id: 'pct', header: '% done', width: 84, align: 'center', kind: 'number', cell: 'percent' },
  {
    id: 'resourceNames',
    header: 'Resource names',
    width: 150,
    align: 'left',
    kind: 'text',
    cell: 'resources',
  },
  { id: 'constraint', header: 'Constraint', width: 210, align: 'left', kind: 'text', cell: 'constraint' },
];
export const hiddenByDefaultColumns = ['constraint'];
export const lockedColumns = ['text'];

export function columnsFor(plan: Pick<PlanRows, 'hasResources' | 'customFields'>): TaskColumn[] {
  const columns = builtIn.filter((c) => c.id !== 'resourceNames' || plan.hasResources);
  for (const f of plan.customFields) {
    columns.push({
      id: `cf:${f.fieldId}`,
      header: f.name,
      width: 130,
      align: f.fieldType === 'NUMBER' ? 'center' : 'left',
      kind: f.fieldType === 'NUMBER' ? 'number' : f.fieldType === 'DATE' ? 'date' : 'text',
      cell: 'custom',
      fieldId: f.fieldId,
      fieldType: f.fieldType,
      choices: f.options ?? f.valueList?.map((v) => v.text),
    });
  }
  return columns;
}

export function orderColumns<T extends { id: string }>(columns: T[], order: readonly string[]): T[] {
  const named = order.map((id) => columns.find((c) => c.id === id)).filter((c): c is T => !!c);
  return [...named, ...columns.filter((c) => !order.includes(c.id))];
}

export function shownColumns(
  columns: TaskColumn[],
  widths: Readonly<Record<string, number>>,
  hidden: readonly string[],
  order: readonly string[],
): TaskColumn[] {
  return orderColumns(columns, order)
    .filter((c) => !hidden.includes(c.id) || lockedColumns.includes(c.id))
    .map((c) => (widths[c.id] ? { ...c, width: widths[c.id]! } : c));
}

export function moveColumn(ids: readonly string[], id: string, delta: -1 | 1): string[] {
  const i = ids.indexOf(id);
  const j = i + delta;
  if (i < 0 || j < 0 || j >= ids.length) return [...ids];
  const next = [...ids];
  [next[i], next[j]] = [next[j]!, next[i]!];
  return next;
}

export function paneWidthFor(width: number, available: number | null): number {
  if (!available) return width;
  return Math.min(width, Math.max(available - 280, 240));
}

export type ColumnFilter =
  | { kind: 'text'; contains: string }
  | { kind: 'number'; min: number | null; max: number | null }
  | { kind: 'date'; from: string | null; to: string | null };

export type SortState = { key: string; order: 'asc' | 'desc' } | null;

export function isColumnFilterActive(filter: ColumnFilter | null | undefined): boolean {
  if (!filter) return false;
  if (filter.kind === 'text') return filter.contains.trim() !== '';
  if (filter.kind === 'number') return filter.min !== null || filter.max !== null;
  return !!filter.from || !!filter.to;
}

export function nextSortState(state: SortState, key: string): SortState {
  if (!state || state.key !== key) return { key, order: 'asc' };
  return state.order === 'asc' ? { key, order: 'desc' } : null;
}

export function cellValue(row: GanttTaskRow, columnId: string): string | number | null {
  const blank = (v: string) => (v === '' ? null : v);
  switch (columnId) {
    case 'rowNumber': {
      const n = Number(row.rowNumber);
      return row.rowNumber === '' || Number.isNaN(n) ? null : n;
    }
    case 'text':
      return blank(row.text);
    case 'dur':
      return row.durDays;
    case 'startLabel':
      return blank(row.startIso);
    case 'endLabel':
      return blank(row.endIso);
    case 'preds':
      return blank(row.preds);
    case 'pct':
      return row.pct;
    case 'resourceNames':
      return blank(row.resourceNames);
    case 'constraint':
      return blank(row.constraintLabel);
    default:
      return columnId.startsWith('cf:') ? blank(row.custom[columnId.slice(3)] ?? '') : null;
  }
}

function matchesColumnFilter(value: string | number | null, filter: ColumnFilter): boolean {
  if (filter.kind === 'text') {
    return value !== null && String(value).toLowerCase().includes(filter.contains.trim().toLowerCase());
  }
  if (filter.kind === 'number') {
    const n = typeof value === 'number' ? value : Number(value);
    if (value === null || Number.isNaN(n)) return false;
    return (filter.min === null || n >= filter.min) && (filter.max === null || n <= filter.max);
  }
  if (value === null) return false;
  const d = String(value).slice(0, 10);
  return (!filter.from || d >= filter.from) && (!filter.to || d <= filter.to);
}

/** Rows that match (with their shown ancestors), the outline kept. */
export function keepMatchesWithAncestors(
  rows: readonly GanttTaskRow[],
  test: (row: GanttTaskRow) => boolean,
): { rows: GanttTaskRow[]; matchCount: number } {
  const byId = new Map(rows.map((r) => [r.id, r]));
  const kept = new Set<string>();
  let matchCount = 0;
  for (const row of rows) {
    if (!test(row)) continue;
    matchCount += 1;
    for (let r: GanttTaskRow | undefined = row; r && !kept.has(r.id); r = byId.get(r.parent)) kept.add(r.id);
  }
  return { rows: rows.filter((r) => kept.has(r.id)), matchCount };
}

export function applyColumnFilters(
  rows: readonly GanttTaskRow[],
  filters: Readonly<Record<string, ColumnFilter>>,
): { rows: GanttTaskRow[]; matchCount: number } {
  const active = Object.entries(filters).filter(([, f]) => isColumnFilterActive(f));
  if (!active.length) return { rows: rows as GanttTaskRow[], matchCount: rows.length };
  return keepMatchesWithAncestors(rows, (row) =>
    active.every(([id, f]) => matchesColumnFilter(cellValue(row, id), f)),
  );
}

/** Sorts rows among their siblings; blanks last either way. */
export function sortRows(rows: readonly GanttTaskRow[], sort: SortState): readonly GanttTaskRow[] {
  if (!sort) return rows;
  const children = new Map<string, GanttTaskRow[]>();
  for (const r of rows) {
    const list = children.get(r.parent) ?? [];
    list.push(r);
    children.set(r.parent, list);
  }
  const sign = sort.order === 'asc' ? 1 : -1;
  const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
  const key = (r: GanttTaskRow) => (sort.key === 'constraint' ? r.constraintSort : cellValue(r, sort.key));
  const compare = (a: GanttTaskRow, b: GanttTaskRow) => {
    const x = key(a);
    const y = key(b);
    if (x === null || y === null) return x === y ? 0 : x === null ? 1 : -1;
    if (typeof x === 'number' && typeof y === 'number') return sign * (x - y);
    return sign * collator.compare(String(x), String(y));
  };
  const out: GanttTaskRow[] = [];
  const ids = new Set(rows.map((r) => r.id));
  const walk = (parent: string) => {
    for (const r of [...(children.get(parent) ?? [])].sort(compare)) {
      out.push(r);
      walk(r.id);
    }
  };
  walk('');
  // Rows whose parent is not among the rows stand at the top.
  for (const [parent] of children) if (parent && !ids.has(parent)) walk(parent);
  return out;
}

// ---------------------------------------------------------------------------
// Task filter.

export { emptyTaskFilter, type TaskFilter } from '../core/chartModel';
import type { TaskFilter } from '../core/chartModel';

export function isTaskFilterActive(f: TaskFilter): boolean {
  return f.criticalOnly || f.phaseId !== '' || f.maxLevel > 0 || f.from !== '' || f.to !== '';
}

export function phaseChoices(plan: PlanRows): { id: string; name: string; level: number }[] {
  return plan.rows
    .filter((r) => r.isSummary)
    .map((r) => ({ id: r.id, name: r.text || `Task ${r.rowNumber}`, level: plan.levelOf.get(r.id) ?? 1 }));
}

export function applyTaskFilter(
  rows: readonly GanttTaskRow[],
  plan: PlanRows,
  filter: TaskFilter,
): { rows: GanttTaskRow[]; matchCount: number } {
  if (!isTaskFilterActive(filter)) return { rows: rows as GanttTaskRow[], matchCount: rows.length };
  let from = filter.from.slice(0, 10);
  let to = filter.to.slice(0, 10);
  if (from && to && from > to) [from, to] = [to, from];
  const insidePhase = (uid: string) => {
    for (let u: string | undefined = uid; u; u = plan.parentOf.get(u)) if (u === filter.phaseId) return true;
    return false;
  };
  return keepMatchesWithAncestors(
    rows,
    (row) =>
      (!filter.criticalOnly || plan.critical.has(row.id)) &&
      (!filter.phaseId || insidePhase(row.id)) &&
      (filter.maxLevel === 0 || (plan.levelOf.get(row.id) ?? 1) <= filter.maxLevel) &&
      (!(from || to) || (!(to && row.startIso > to) && !(from && row.endIso < from))),
  );
}

// ---------------------------------------------------------------------------
// Edit builders for the chart's actions.

const linkTypes: LinkType[] = ['FS', 'SS', 'FF', 'SF'];

export function addLinkEdit(event: {
  source?: string;
  target?: string;
  type?: string;
}): EditOperation | null {
  if (!event.source || !event.target || event.source === event.target) return null;
  const linkType = linkTypes.includes(event.type as LinkType) ? (event.type as LinkType) : 'FS';
  return { type: 'addLink', predecessorUid: event.source, successorUid: event.target, linkType };
}

export function removeLinkEdit(event: { id?: string }, links: readonly GanttLink[]): EditOperation | null {
  if (!event.id || !links.some((l) => l.id === event.id)) return null;
  const m = /^(.+)->(.+):(FS|SS|FF|SF)$/.exec(event.id);
  if (!m) return null;
  return { type: 'removeLink', predecessorUid: m[1]!, successorUid: m[2]!, linkType: m[3] as LinkType };
}

export function moveTaskEdit(event: {
  id?: string;
  target?: string;
  mode?: string;
  inProgress?: boolean;
}): EditOperation | null {
  if (event.inProgress || !event.id || !event.target || event.id === event.target) return null;
  if (event.mode !== 'before' && event.mode !== 'after' && event.mode !== 'child') return null;
  return { type: 'move', uid: event.id, targetUid: event.target, mode: event.mode };
}

export interface TaskUpdateEvent {
  id?: string;
  inProgress?: boolean;
  /** Units moved (a drag reports the old dates with this count). */
  diff?: number;
  task: { text?: string; progress?: number; start?: Day | null; end?: Day | null };
}

function shiftByUnits(day: Day, diff: number, unit: string): Day | null {
  switch (unit) {
    case 'day':
      return day + diff;
    case 'week':
      return day + 7 * diff;
    case 'month':
      return addMonths(day, diff);
    case 'quarter':
      return addMonths(day, 3 * diff);
    case 'year':
      return addMonths(day, 12 * diff);
    default:
      return null;
  }
}

/** The edits one finished update of a bar or row asks for, in order. */
export function taskUpdateEdits(
  event: TaskUpdateEvent,
  rowsById: ReadonlyMap<string, GanttTaskRow>,
  calendar: WorkCalendar,
  lengthUnit = 'day',
): EditOperation[] {
  const row = event.id ? rowsById.get(event.id) : undefined;
  if (!row || event.inProgress) return [];
  const uid = row.id;
  const edits: EditOperation[] = [];
  const name = event.task.text?.trim();
  if (name && name !== row.text) edits.push({ type: 'rename', uid, name });
  const p = event.task.progress;
  if (typeof p === 'number' && Number.isFinite(p) && Math.round(p) !== row.pct && !row.isSummary) {
    edits.push({ type: 'setPercentComplete', uid, percent: Math.max(0, Math.min(100, Math.round(p))) });
  }
  if (row.isSummary) return edits;

  const diff = event.diff ?? 0;
  const report = (day: Day | null | undefined) =>
    typeof day !== 'number' || !Number.isFinite(day)
      ? null
      : diff
        ? shiftByUnits(day, diff, lengthUnit)
        : day;
  const newStart = report(event.task.start);
  const newEnd = report(event.task.end);
  const milestone = row.type === 'milestone';
  const finishOf = (end: Day) => (milestone ? end : end - 1);
  const startChanged = newStart !== null && isoOfDay(newStart) !== row.startIso;
  const finishChanged = newEnd !== null && isoOfDay(finishOf(newEnd)) !== row.endIso;
  if (!startChanged && !finishChanged) return edits;
  const direction = (a: Day, b: Day) => (diff !== 0 ? Math.sign(diff) : Math.sign(a - b));

  if (startChanged && finishChanged && newStart - row.start === newEnd! - row.end) {
    const snapped = isoOfDay(snapToWorkingDay(newStart, direction(newStart, row.start), calendar));
    if (snapped !== row.startIso) edits.push({ type: 'setStart', uid, date: snapped });
    return edits;
  }
  const rowFinish = finishOf(row.end);
  const n = startChanged ? snapToWorkingDay(newStart, direction(newStart, row.start), calendar) : row.start;
  const t = finishChanged
    ? snapToWorkingDay(finishOf(newEnd!), direction(newEnd!, row.end), calendar)
    : rowFinish;
  if (startChanged && isoOfDay(n) !== row.startIso) edits.push({ type: 'setStart', uid, date: isoOfDay(n) });
  if (!milestone && t >= n) {
    const d = inclusiveWorkingDays(n, t, calendar);
    if (d !== row.durDays) edits.push({ type: 'setDuration', uid, days: d });
  }
  return edits;
}

export function taskCountText(n: number): string {
  return `${n} task${n === 1 ? '' : 's'}`;
}

/** The tasks of `uids` not inside another selected task, in plan order. */
export function topLevelSelection(rows: readonly GanttTaskRow[], uids: readonly string[]): string[] {
  const set = new Set(uids);
  const byId = new Map(rows.map((r) => [r.id, r]));
  const inside = (row: GanttTaskRow) => {
    for (let p = byId.get(row.parent); p; p = byId.get(p.parent)) if (set.has(p.id)) return true;
    return false;
  };
  return rows.filter((r) => set.has(r.id) && !inside(r)).map((r) => r.id);
}

export function indentOutdentEdit(
  rows: readonly GanttTaskRow[],
  kind: 'indent' | 'outdent',
  uids: readonly string[],
): EditOperation | null {
  const top = topLevelSelection(rows, uids);
  if (!top.length) return null;
  if (top.length === 1) return { type: kind, uid: top[0]! };
  const label = `${kind === 'indent' ? 'Indent' : 'Outdent'} ${taskCountText(top.length)}`;
  return { type: 'batch', label, edits: top.map((uid) => ({ type: kind, uid })) };
}

export function deleteTasksEdit(
  rows: readonly GanttTaskRow[],
  uids: readonly string[],
): EditOperation | null {
  const top = topLevelSelection(rows, uids);
  if (!top.length) return null;
  if (top.length === 1) return { type: 'delete', uid: top[0]! };
  return {
    type: 'batch',
    label: `Delete ${taskCountText(top.length)}`,
    edits: top.map((uid) => ({ type: 'delete', uid })),
  };
}

// ---------------------------------------------------------------------------
// Cell texts.

/** "1,5" → "1.5"; null when the text is not a plain decimal number. */
export function parseCellNumber(text: string): string | null {
  const t = text.trim();
  if (t === '') return '';
  const dotted = t.replace(/(\d),(\d)/g, '$1.$2');
  if (!/^-?(\d+\.?\d*|\.\d+)$/.test(dotted)) return null;
  return String(Number(dotted));
}

export function keepNumberChars(text: string): string {
  return text.replace(/[^0-9.,-]/g, '');
}

const LAG_UNITS: Record<string, number> = { d: 1, h: 1 / 8, w: 5, m: 1 / 480 };

/** Reads a Predecessors cell: the links, or the sentence refusing the text. */
export function parsePredecessorText(
  text: string,
  rowNumberToUid: ReadonlyMap<string, string>,
  minutesPerDay: number,
): { links: LinkSpec[] } | { refusal: string } {
  const links: LinkSpec[] = [];
  for (const raw of text.split(/[,;]/)) {
    const piece = raw.trim();
    if (!piece) continue;
    const m = /^(\d+)\s*(FS|SS|FF|SF)?\s*(?:([+-])\s*(\d+(?:\.\d+)?)\s*([a-z]*))?$/i.exec(piece);
    if (!m) {
      return {
        refusal: `"${piece}" is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an optional lag, like 3FS+2d.`,
      };
    }
    const uid = rowNumberToUid.get(m[1]!);
    if (!uid) return { refusal: `No task has the row number ${m[1]}.` };
    const type = (m[2]?.toUpperCase() ?? 'FS') as LinkType;
    let lagMinutes = 0;
    if (m[3]) {
      const unit = (m[5] || 'd').toLowerCase().charAt(0);
      const perUnit = LAG_UNITS[unit];
      if (perUnit === undefined) return { refusal: `"${m[5]}" is not a lag unit. Use d, h, w or m.` };
      const minutes = unit === 'm' ? Number(m[4]) : Number(m[4]) * perUnit * minutesPerDay;
      lagMinutes = (m[3] === '-' ? -1 : 1) * Math.round(minutes);
    }
    if (links.some((l) => l.predecessorUid === uid && l.type === type)) continue;
    links.push({ predecessorUid: uid, type, lagMinutes, lagDays: lagMinutes / minutesPerDay });
  }
  return { links };
}

/** Resource names of a cell text: split at commas and semicolons, trimmed. */
export function splitResourceNames(text: string): string[] {
  return text
    .split(/[,;]/)
    .map((s) => s.trim())
    .filter(Boolean);
}

export type PickerOption =
  { kind: 'resource'; name: string; assigned: boolean } | { kind: 'create'; name: string };

export function resourcePickerOptions(
  names: readonly string[],
  chosenNames: readonly string[],
  typed: string,
  locale?: string,
): PickerOption[] {
  const t = typed.trim().toLowerCase();
  const chosen = chosenNames.map((n) => n.trim().toLowerCase());
  const collator = new Intl.Collator(locale, { sensitivity: 'base', numeric: true });
  const seen = new Set<string>();
  const options: PickerOption[] = [];
  for (const name of [...names].sort(collator.compare)) {
    const key = name.trim().toLowerCase();
    if (!key || seen.has(key) || (t && !key.includes(t))) continue;
    seen.add(key);
    options.push({ kind: 'resource', name, assigned: chosen.includes(key) });
  }
  if (t && !names.some((n) => n.trim().toLowerCase() === t))
    options.push({ kind: 'create', name: typed.trim() });
  return options;
}

// ---------------------------------------------------------------------------
// Tooltip texts.

export interface TooltipModel {
  title: string;
  rows: { label: string; value: string }[];
  float: { color: string; headline: string; detail: string } | null;
  note: string | null;
}

const daysText = (n: number) => `${n} day${n === 1 ? '' : 's'}`;
const linkNames: Record<string, string> = {
  FS: 'Finish to start',
  SS: 'Start to start',
  FF: 'Finish to finish',
  SF: 'Start to finish',
};

export function tooltipContent(
  target: { task: GanttTaskRow } | { link: GanttLink },
  nameOfTask: (uid: string) => string | undefined,
  editable: boolean,
): TooltipModel | null {
  if ('link' in target) {
    const { link } = target;
    return {
      title: `${nameOfTask(link.source) ?? 'A task'} to ${nameOfTask(link.target) ?? 'a task'}`,
      rows: [{ label: 'Link', value: linkNames[link.type] ?? linkNames.FS! }],
      float: null,
      note: null,
    };
  }
  const t = target.task;
  const rows = (pairs: [string, string][]) =>
    pairs.filter(([, v]) => v !== '').map(([label, value]) => ({ label, value }));
  if (t.type === 'milestone') {
    return {
      title: t.text,
      rows: rows([
        ['Date', t.startLabel],
        ['Constraint', t.constraintLabel],
      ]),
      float: floatCard(t),
      note: null,
    };
  }
  const base: [string, string][] = [
    ['Start', t.startLabel],
    ['Finish', t.endLabel],
    ['Duration', t.dur],
    ['Constraint', t.constraintLabel],
  ];
  if (t.type === 'summary' || t.isSummary) {
    return {
      title: t.text,
      rows: rows(base),
      float: null,
      note: editable
        ? 'A summary spans the tasks inside it, so it moves when they do. Drag those tasks instead.'
        : null,
    };
  }
  return {
    title: t.text,
    rows: rows([...base, ['Complete', t.pct > 0 ? `${t.pct}%` : ''], ['Resources', t.resourceNames]]),
    float: floatCard(t),
    note: null,
  };
}

function floatCard(t: GanttTaskRow): TooltipModel['float'] {
  const f = t.$float;
  if (f !== null && f < 0) {
    return {
      color: CRITICAL_COLOR,
      headline: `${daysText(-f)} over-committed`,
      detail: 'A constraint or deadline asks for more than the plan allows.',
    };
  }
  if (t.$critical || f === 0) {
    return {
      color: CRITICAL_COLOR,
      headline: 'Critical: no float',
      detail: 'Any slip moves the project finish.',
    };
  }
  if (f === null) return null;
  const band = FLOAT_BANDS.find((b) => f <= b.upTo)!;
  return {
    color: band.color,
    headline: `${daysText(f)} of float`,
    detail: `Can slip ${daysText(f)} before the project finish moves.`,
  };
}

export const chartMenuOptions = [
  { id: 'details', text: 'Task details' },
  { id: 'insert', text: 'Insert task above' },
  { id: 'delete', text: 'Delete task' },
  { id: 'indent', text: 'Indent' },
  { id: 'outdent', text: 'Outdent' },
] as const;

const singleLabels: Partial<Record<EditOperation['type'], string>> = {
  rename: 'Rename',
  setPercentComplete: 'Change percent complete',
  setStart: 'Change start',
  setDuration: 'Change duration',
};

/**
 * One user change is one undo step: the edits of one bar update go as a
 * single edit, or as one batch named after the date edit that led them.
 */
export function asOneStep(edits: EditOperation[]): EditOperation | null {
  if (edits.length <= 1) return edits[0] ?? null;
  const lead =
    edits.find((e) => e.type === 'setStart') ?? edits.find((e) => e.type === 'setDuration') ?? edits[0]!;
  return { type: 'batch', label: singleLabels[lead.type] ?? 'Change task', edits };
}

export function insertTaskEdit(event: {
  target?: string | null;
  mode?: string;
  text?: string;
}): EditOperation {
  const mode: Placement = event.mode === 'child' || event.mode === 'before' ? event.mode : 'after';
  const name = event.text?.trim();
  return { type: 'insert', anchorUid: event.target ?? null, mode, ...(name ? { name } : {}) };
}

/** The Week scale starts on the Sunday on or before the earliest start; null without rows. */
export function sundayOfRows(rows: readonly GanttTaskRow[]): Day | null {
  let min = Infinity;
  for (const r of rows) if (r.start < min) min = r.start;
  return Number.isFinite(min) ? min - weekdayOf(min) : null;
}
