// The views' pure functions in the core, for the page: the chart's look and
// zoom, the timeline's scale cells, the legend, the task table's columns and
// stored preferences, the edits the chart builds, the selection's edits, the
// readings of typed numbers, and the calendar days that shade the chart.
import type { ScheduleCore } from './bridge';
import { answeredJson, callCore } from './calls';
import type { ColumnDef, TaskFilter, TimelineScale } from './chartModel';
import { dayOfLocalDate, localDateOfDay, type Day } from './days';
import { formatCoreText, type CoreText, type DateStyle } from './format';
import type { PlanHandle } from './plan';
import type { ColumnFilter, PathRole, SortState, ViewFlags } from './rowView';
import type { EditOperation, EditSessionHandle } from './session';

declare module './bridge' {
  interface CoreModule {
    _vx_plan_calendar_days(plan: number, from: number, to: number): number;
    _vx_plan_has_work_calendar(plan: number): number;
    _vx_plan_snap_day(plan: number, day: number, direction: number): number;
    _vx_plan_selection(plan: number, text: number, size: number, kind: number): number;
    _vx_plan_link_refusal(plan: number, text: number, size: number): number;
    _vx_session_moved_note(session: number, limit: number): number;
  }
}

export type ScaleUnit = 'day' | 'week' | 'month' | 'year';

/** The chart's fixed look, as the core defines it. */
export interface ChartLook {
  /** Height of one row in the table and the chart (38). */
  rowHeight: number;
  criticalColor: string;
  noFloatColor: string;
  summaryColor: string;
  fallbackColor: string;
  nonWorkingColor: string;
  /** Up to 3 days, up to 7, then unbounded (null). */
  floatBands: { upToDays: number | null; color: string; label: string }[];
  taskPathStyles: Record<PathRole, { color: string; ring: number; label: string }>;
  zoom: { min: number; max: number; step: number };
  /** Per scale: the column width at the default zoom, and its header rows (upper first). */
  scales: Record<
    TimelineScale,
    { columnWidth: number; showsDays: boolean; rows: { unit: ScaleUnit; style: DateStyle }[] }
  >;
  /** Labels by constraint code ("MSO": "Must start on"), in the order of the codes. */
  constraintLabels: Record<string, string>;
  /** The codes that carry a date (MSO … FNLT), and of those the ones that pin a finish. */
  datedConstraints: string[];
  finishConstraints: string[];
  chartMenu: { label: string; command: TaskCommand }[];
}

export type TaskCommand =
  'details' | 'insert' | 'insertBelow' | 'delete' | 'indent' | 'outdent' | 'clearConstraint';

const looks = new WeakMap<ScheduleCore, ChartLook>();

export function chartLook(core: ScheduleCore): ChartLook {
  let look = looks.get(core);
  if (!look) {
    look = callCore<ChartLook>(core, 'look');
    looks.set(core, look);
  }
  return look;
}

/** The next zoom width: ±15 px within 20 to 300. */
export function stepZoom(core: ScheduleCore, width: number, direction: 'in' | 'out'): number {
  return callCore(core, 'stepZoom', width, direction);
}

/** Pixels per day at a scale and column width (time is linear in days at every scale). */
export function pixelsPerDay(core: ScheduleCore, scale: TimelineScale, columnWidth: number): number {
  return callCore(core, 'pixelsPerDay', scale, columnWidth);
}

/** A cell of a timeline header row: the days [start, end) and its text. */
export interface ScaleCell {
  start: Day;
  end: Day;
  label: string;
}

/**
 * The cells of one header row that meet the days [from, to), with their
 * texts written in the locale (weeks start on Sundays).
 */
export function scaleCells(
  core: ScheduleCore,
  row: { unit: ScaleUnit; style: DateStyle },
  from: Day,
  to: Day,
  locale?: string,
): ScaleCell[] {
  const flat = callCore<number[]>(core, 'scaleCells', row.unit, from, to);
  const cells: ScaleCell[] = [];
  for (let i = 0; i + 1 < flat.length; i += 2) {
    const start = flat[i]!;
    cells.push({
      start,
      end: flat[i + 1]!,
      label: formatCoreText([{ day: start, style: row.style }], locale),
    });
  }
  return cells;
}

export interface LegendEntry {
  color: string;
  label: string;
}

export function legendEntries(
  core: ScheduleCore,
  hasFloat: boolean,
  flags: ViewFlags,
  offPathZeroFloat: boolean,
): LegendEntry[] {
  return callCore(core, 'legendEntries', hasFloat, flags, offPathZeroFloat);
}

export function nonWorkingLegendEntry(core: ScheduleCore, hasWorkCalendar: boolean): LegendEntry {
  return callCore<LegendEntry[]>(core, 'nonWorkingLegendEntry', hasWorkCalendar)[0]!;
}

export function isTaskFilterActive(core: ScheduleCore, filter: TaskFilter): boolean {
  return callCore(core, 'isTaskFilterActive', filter);
}

export function isColumnFilterActive(core: ScheduleCore, filter: ColumnFilter): boolean {
  return callCore(core, 'isColumnFilterActive', filter);
}

/** After a click on a column's header: ascending, then descending, then no sort. */
export function nextSortState(
  core: ScheduleCore,
  state: SortState | null,
  columnKey: string,
): SortState | null {
  return callCore(core, 'nextSortState', state, columnKey);
}

// Edits the chart builds.

/** A link drawn from one bar to another (FS when the type is missing or unknown); null for none. */
export function addLinkEdit(
  core: ScheduleCore,
  event: { source?: string | null; target?: string | null; type?: string | null },
): EditOperation | null {
  return callCore(core, 'addLinkEdit', event.source ?? '', event.target ?? '', event.type ?? '');
}

/** A link deleted by its id, only when it is one of the links shown. */
export function removeLinkEdit(
  core: ScheduleCore,
  event: { id: string },
  shownLinkIds: string[],
): EditOperation | null {
  return callCore(core, 'removeLinkEdit', event.id, shownLinkIds);
}

/** A row dragged onto another ("before", "after" or "child"); null while the drag is under way. */
export function moveTaskEdit(
  core: ScheduleCore,
  event: { uid?: string | null; targetUid?: string | null; mode?: string | null; inProgress?: boolean },
): EditOperation | null {
  return callCore(
    core,
    'moveTaskEdit',
    event.uid ?? '',
    event.targetUid ?? '',
    event.mode ?? '',
    !!event.inProgress,
  );
}

/** A task added next to (or under) a row, or at the end without one. */
export function insertTaskEdit(
  core: ScheduleCore,
  event: { targetUid?: string | null; mode?: string | null; text?: string | null },
): EditOperation {
  return callCore(core, 'insertTaskEdit', event.targetUid ?? null, event.mode ?? '', event.text ?? '');
}

/** An edit's undo label ("Change start", a batch's own label); null for a value that is no edit. */
export function editLabel(core: ScheduleCore, edit: EditOperation): string | null {
  return callCore(core, 'editLabel', edit);
}

// The selection.

const selectionKinds = { planOrder: 0, topLevel: 1, indent: 2, outdent: 3, delete: 4 } as const;

function selection<T>(plan: PlanHandle, uids: readonly string[], kind: number): T {
  const core = plan.core;
  const id = plan.live;
  return core.withText(JSON.stringify(uids), (at, size) =>
    answeredJson<T>(core, core.module._vx_plan_selection(id, at, size, kind)),
  );
}

/** The selected tasks in plan order; unknown uids dropped. */
export function selectedInPlanOrder(plan: PlanHandle, uids: readonly string[]): string[] {
  return selection(plan, uids, selectionKinds.planOrder);
}

/** Of those, each one not inside the subtree of one kept before it. */
export function topLevelSelection(plan: PlanHandle, uids: readonly string[]): string[] {
  return selection(plan, uids, selectionKinds.topLevel);
}

/** One indent or outdent, or a batch "Indent <n> tasks"; null when nothing is selected. */
export function indentOutdentEdit(
  plan: PlanHandle,
  kind: 'indent' | 'outdent',
  uids: readonly string[],
): EditOperation | null {
  return selection(plan, uids, kind === 'indent' ? selectionKinds.indent : selectionKinds.outdent);
}

/** One delete, or a batch "Delete <n> tasks"; null when nothing is selected. */
export function deleteTasksEdit(plan: PlanHandle, uids: readonly string[]): EditOperation | null {
  return selection(plan, uids, selectionKinds.delete);
}

/** "<n> task" for 1, else "<n> tasks". */
export function taskCountText(core: ScheduleCore, n: number): string {
  return callCore(core, 'taskCountText', n);
}

/** Both lists hold the same uids in the same order. */
export function sameOrder(core: ScheduleCore, a: readonly string[], b: readonly string[]): boolean {
  return callCore(core, 'sameOrder', a, b);
}

// Cells.

/**
 * A number typed into a cell: "" stays "", "1,5" reads 1.5, and the text
 * must be an optional minus and digits with at most one point; its shortest
 * text, or null when it is no number.
 */
export function parseCellNumber(core: ScheduleCore, text: string): string | null {
  return callCore(core, 'parseCellNumber', text);
}

/** The text without any character but digits, ".", "," and "-". */
export function keepNumberChars(core: ScheduleCore, text: string): string {
  return callCore(core, 'keepNumberChars', text);
}

/** The lag part of a predecessor text: "+2d", "-0.5d", "+0.33d". */
export function formatLag(core: ScheduleCore, lagMinutes: number, minutesPerDay: number): string {
  return callCore(core, 'formatLag', lagMinutes, minutesPerDay);
}

/** Why a new link from one task to another would be refused, or null. */
export function linkRefusal(plan: PlanHandle, predecessorUid: string, successorUid: string): string | null {
  const core = plan.core;
  const id = plan.live;
  return core.withText(JSON.stringify({ predecessorUid, successorUid }), (at, size) =>
    answeredJson<string | null>(core, core.module._vx_plan_link_refusal(id, at, size)),
  );
}

// The calendar on the chart.

/**
 * The date itself when its day works in the plan's calendar; else the
 * working day before it (direction below 0) or after it, at the same time
 * of day.
 */
export function snapToWorkingDay(plan: PlanHandle, date: Date, direction: number): Date {
  const day = dayOfLocalDate(date);
  const snapped = plan.core.module._vx_plan_snap_day(plan.live, day, Math.sign(direction));
  if (snapped === day) return date;
  const out = localDateOfDay(snapped);
  out.setHours(date.getHours(), date.getMinutes(), date.getSeconds(), date.getMilliseconds());
  return out;
}

/** The plan has a calendar with at least one working weekday. */
export function hasWorkCalendar(plan: PlanHandle): boolean {
  return plan.core.module._vx_plan_has_work_calendar(plan.live) === 1;
}

/**
 * What shades the chart between two days: the working weekdays (0 Sunday …
 * 6 Saturday), and the days of [from, to) that an exception makes differ
 * from the week (a holiday, a working Saturday).
 */
export interface CalendarShading {
  workDays: number[];
  exceptions: { day: Day; working: boolean }[];
}

export function calendarShading(plan: PlanHandle, from: Day, to: Day): CalendarShading {
  const core = plan.core;
  const address = core.module._vx_plan_calendar_days(plan.live, from, to);
  if (address === 0) throw new Error(core.errorText());
  const bytes = core.resultBytes(address);
  const numbers = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
  const mask = numbers[0] ?? 0;
  const workDays = [0, 1, 2, 3, 4, 5, 6].filter((w) => (mask >> w) & 1);
  const exceptions: CalendarShading['exceptions'] = [];
  for (let i = 1; i + 1 < numbers.length; i += 2)
    exceptions.push({ day: numbers[i]!, working: numbers[i + 1] === 1 });
  return { workDays, exceptions };
}

// The editor's status bar.

export interface MovedNote {
  label: string;
  /** The title, line by line. */
  lines: string[];
}

/** "3 tasks moved" with the tasks the last edit moved (at most `limit` named); null when none. */
export function movedTasksNote(session: EditSessionHandle, locale?: string, limit = 20): MovedNote | null {
  const core = session.core;
  const note = answeredJson<{ label: string; lines: CoreText[] } | null>(
    core,
    core.module._vx_session_moved_note(session.live, limit),
  );
  return note && { label: note.label, lines: note.lines.map((line) => formatCoreText(line, locale)) };
}

// The task table's columns and their stored preferences.

export type ColumnWidths = Record<string, number>;

/** The ten built-in column ids, in the order the preferences know them. */
export function columnIds(core: ScheduleCore): string[] {
  return callCore(core, 'columnIds');
}

export function hiddenByDefaultColumns(core: ScheduleCore): string[] {
  return callCore(core, 'hiddenByDefaultColumns');
}

export function lockedColumns(core: ScheduleCore): string[] {
  return callCore(core, 'lockedColumns');
}

/** A stored JSON list: the known ids, not excluded, in order, without repeats; anything unreadable is []. */
export function parseColumnList(
  core: ScheduleCore,
  stored: string,
  known: string[],
  excluded: string[] = [],
): string[] {
  return callCore(core, 'parseColumnList', stored, known, excluded);
}

/** The id removed when present, appended when absent; a locked id is only ever removed. */
export function toggleColumn(core: ScheduleCore, list: string[], id: string, locked: string[]): string[] {
  return callCore(core, 'toggleColumn', list, id, locked);
}

/** Stored widths of the known ids: finite numbers from 24 to 900, rounded; others dropped. */
export function parseColumnWidths(core: ScheduleCore, stored: string, known: string[]): ColumnWidths {
  return callCore(core, 'parseColumnWidths', stored, known);
}

/** The same rule over the chart component's columns ({id, width}). */
export function columnWidthsFromKit(core: ScheduleCore, columns: readonly unknown[]): ColumnWidths {
  return callCore(core, 'columnWidthsFromKit', columns);
}

export function sameColumnWidths(core: ScheduleCore, a: ColumnWidths, b: ColumnWidths): boolean {
  return callCore(core, 'sameColumnWidths', a, b);
}

/** "gridHiddenColumns" and "gridSeenColumns" (null when not stored) read as the hidden ids. */
export function readHiddenColumns(
  core: ScheduleCore,
  hiddenText: string | null,
  seenText: string | null,
): string[] {
  return callCore(core, 'readHiddenColumns', hiddenText, seenText);
}

/** "gridPaneWidth": null (automatic) when empty, not a number, or below 240; else rounded. */
export function parsePaneWidth(core: ScheduleCore, stored: string): number | null {
  return callCore(core, 'parsePaneWidth', stored);
}

/** "gridColumnOrder": the given ids only, without repeats. */
export function parseColumnOrder(core: ScheduleCore, stored: string, ids: string[]): string[] {
  return callCore(core, 'parseColumnOrder', stored, ids);
}

/** The table pane's width: the chart keeps 280 px unless the table would fall below 240 px. */
export function paneWidthFor(core: ScheduleCore, width: number, available: number | null): number {
  return callCore(core, 'paneWidthFor', width, available);
}

/** The ids with `id` swapped with its neighbour at `delta` (−1 or +1). */
export function moveColumn(core: ScheduleCore, ids: string[], id: string, delta: -1 | 1): string[] {
  return callCore(core, 'moveColumn', ids, id, delta);
}

/** The columns named in `order` first, in that order, then the others. */
export function orderColumns(core: ScheduleCore, columns: ColumnDef[], order: string[]): ColumnDef[] {
  return callCore(core, 'orderColumns', columns, order);
}

/** Ordered, hidden ones left out, each with its stored width (else its own). */
export function shownColumns(
  core: ScheduleCore,
  columns: ColumnDef[],
  widths: ColumnWidths,
  hidden: string[],
  order: string[],
): ColumnDef[] {
  return callCore(core, 'shownColumns', columns, widths, hidden, order);
}

/** Whether a local date's day does not work in the plan's calendar. */
export function isNonWorkingDate(plan: PlanHandle, date: Date): boolean {
  const day = dayOfLocalDate(date);
  return plan.core.module._vx_plan_snap_day(plan.live, day, 1) !== day;
}

// The cell editors.

export type PickerOption =
  { kind: 'resource'; name: string; assigned: boolean } | { kind: 'create'; name: string };

/**
 * What the resources cell offers: the plan's resource names in name order
 * (case, accents and numbers read as a person reads them), each once, those
 * the cell names marked assigned, narrowed by the typed text, and an entry to
 * create the typed name when no resource is called so.
 */
export function resourcePickerOptions(
  core: ScheduleCore,
  names: readonly string[],
  chosenNames: readonly string[],
  typed: string,
): PickerOption[] {
  return callCore(core, 'resourcePickerOptions', names, chosenNames, typed);
}

/** The names of a resources cell: split at commas and semicolons, trimmed, blanks dropped. */
export function splitResourceNames(core: ScheduleCore, text: string): string[] {
  return callCore(core, 'splitResourceNames', text);
}

export interface YearMonth {
  year: number;
  /** 1 to 12. */
  month: number;
}

export interface MonthCell {
  ymd: string;
  day: number;
  inMonth: boolean;
}

/** The date picker's 42 days, from the Sunday on or before the 1st. */
export function monthGrid(core: ScheduleCore, ym: YearMonth): MonthCell[] {
  return callCore(core, 'monthGrid', ym.year, ym.month);
}

/** A YYYY-MM-DD moved by n months, its day held to the month's last; an unreadable text unchanged. */
export function addMonthsClamped(core: ScheduleCore, ymd: string, n: number): string {
  return callCore(core, 'addMonthsClamped', ymd, n);
}

/** The year and month of a text, else of the fallback, else January 1970. */
export function yearMonthOf(core: ScheduleCore, text: string, fallback: string): YearMonth {
  return callCore(core, 'yearMonthOf', text, fallback);
}

export function addMonthsToYearMonth(core: ScheduleCore, ym: YearMonth, n: number): YearMonth {
  return callCore(core, 'addMonthsToYearMonth', ym, n);
}

/** "March 2024". */
export function monthLabel(core: ScheduleCore, ym: YearMonth): string {
  return callCore(core, 'monthLabel', ym);
}
