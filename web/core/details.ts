// The editing dialogs and the resource sheet in the core: task details with
// the explanation of its dates, bulk edit, the custom fields manager and its
// rights, the date hints after an edit, and the resource sheet with what its
// cells send (core/wasm/details.cpp). Dates and amounts come as parts
// (format.ts); these wrappers write them in the locale the page asks for.
import type { ScheduleCore } from './bridge';
import { answeredJson, callCore } from './calls';
import { dayOfIso, type Day } from './days';
import { formatCoreText, type CoreText } from './format';
import type { FieldType, PlanHandle, ProjectTask } from './plan';
import type { EditOperation, EditSessionHandle } from './session';

declare module './bridge' {
  interface CoreModule {
    _vx_details_call(plan: number, text: number, size: number): number;
    _vx_details_resource_sheet(session: number): number;
  }
}

function planCall<T>(plan: PlanHandle, fn: string, request: Record<string, unknown> = {}): T {
  const core = plan.core;
  const id = plan.live;
  return core.withText(JSON.stringify({ fn, ...request }), (at, size) =>
    answeredJson<T>(core, core.module._vx_details_call(id, at, size)),
  );
}

const written = (text: CoreText | null, locale?: string): string | null =>
  text ? formatCoreText(text, locale) : null;

// Task details.

/** One line of the predecessors list of "Why these dates". */
export interface PredecessorLine {
  phrase: string;
  /** "Sets the start", "Allows <date>" or "No dates". */
  effect: string;
  driving: boolean;
}

/** What the "Why these dates" section shows, in its order. */
export interface WhyTheseDates {
  reason: string;
  predecessors: PredecessorLine[];
  slip: string | null;
  deadline: string | null;
  /** The deadline line shows as a warning. */
  finishesLate: boolean;
  /** "Calendar: <name>". */
  calendar: string | null;
}

/** A custom field as task details edits it, with the task's value. */
export interface DetailsField {
  fieldId: string;
  name: string;
  fieldType: FieldType;
  /** Its options or value list; empty for a field without choices. */
  choices: string[];
  value: string;
  /** A yes-or-no value that reads as checked. */
  checked: boolean;
}

/** What the task details dialog shows of one task. */
export interface TaskDetails {
  task: ProjectTask;
  /** It has subtasks by outline, whatever the file's flag says. */
  summary: boolean;
  /** The assigned resources' names joined with ", ". */
  resourceNames: string;
  why: WhyTheseDates | null;
  customFields: DetailsField[];
}

interface CoreWhy {
  reason: CoreText;
  predecessors: { phrase: string; effect: CoreText; driving: boolean }[];
  slip: string | null;
  deadline: CoreText | null;
  finishesLate: boolean;
  calendar: string | null;
}

/** The task's details and the explanation of its dates; null when the plan has no such task. */
export function taskDetails(plan: PlanHandle, uid: string, locale?: string): TaskDetails | null {
  const answer = planCall<(Omit<TaskDetails, 'why'> & { why: CoreWhy | null }) | null>(plan, 'taskDetails', {
    uid,
  });
  if (!answer) return null;
  const why = answer.why && {
    ...answer.why,
    reason: formatCoreText(answer.why.reason, locale),
    predecessors: answer.why.predecessors.map((line) => ({
      ...line,
      effect: formatCoreText(line.effect, locale),
    })),
    deadline: written(answer.why.deadline, locale),
  };
  return { ...answer, why };
}

/** What committing a field gives: the edit to send, or the problem to show under the field. */
export interface FieldCommit {
  edit: EditOperation | null;
  problem: string | null;
}

/**
 * The field of task details a value was committed in: the constraint type or
 * its date (for the type shown), the deadline, the notes, the resources (with
 * the text the field showed) or a custom field ("cf:<fieldId>").
 */
export type DetailsCommitRequest =
  | { field: 'constraintType' | 'deadline' | 'notes'; value: string }
  | { field: 'constraintDate'; value: string; shownType: string }
  | { field: 'resources'; value: string; shown: string }
  | { field: `cf:${string}`; value: string };

export function detailsCommit(plan: PlanHandle, uid: string, request: DetailsCommitRequest): FieldCommit {
  return planCall(plan, 'detailsCommit', { uid, ...request });
}

/** The one-sentence reason of a task's start, for its tooltip; null for a summary or an undated task. */
export function dateReasonSentence(plan: PlanHandle, uid: string): string | null {
  return planCall(plan, 'dateReason', { uid });
}

/**
 * The Gantt view's why map: every task's one-sentence reason by uid, leaving out
 * the tasks without one (summaries, undated tasks). One call for the whole plan.
 */
export function dateReasons(plan: PlanHandle): ReadonlyMap<string, string> {
  return new Map(planCall<[string, string][]>(plan, 'dateReasons', {}));
}

// Bulk edit.

/** The keys of the bulk edit form's fields; custom fields are "cf:<fieldId>". */
export type BulkFieldKey =
  | 'duration'
  | 'start'
  | 'percent'
  | 'milestone'
  | 'ctype'
  | 'cmode'
  | 'cdate'
  | 'deadline'
  | 'resources'
  | `cf:${string}`;

/** The value of the "Clear constraint" choice. */
export const CLEAR_CONSTRAINT = '__clear';
/** The text a field shows while the selected tasks differ. */
export const MIXED = 'Mixed';

/** What the bulk edit dialog starts from. */
export interface BulkStart {
  /** The selection in plan order, split. */
  tasks: string[];
  summaries: string[];
  summaryNote: string | null;
  /** Each field's shared value; null when mixed. */
  common: Record<string, string | null>;
  /** "one" when the tasks share a constraint date, else "own". */
  cmode: 'one' | 'own';
  /** The plan's custom fields (their shared values are in `common` under "cf:<fieldId>"). */
  customFields: DetailsField[];
}

/** The dialog's state as the core reads it. */
export interface BulkFormState {
  texts: Record<string, string>;
  touched: readonly string[];
}

export function bulkStart(plan: PlanHandle, uids: readonly string[], minutesPerDay: number): BulkStart {
  return planCall(plan, 'bulkForm', { uids, minutesPerDay });
}

/** An apply: the problems by field (the constraint's under "constraint"), or the batch (null: nothing to do). */
export interface BulkApply {
  problems: Record<string, string>;
  edit: EditOperation | null;
}

export function bulkApply(
  plan: PlanHandle,
  uids: readonly string[],
  minutesPerDay: number,
  form: BulkFormState,
): BulkApply {
  return planCall(plan, 'bulkApply', { uids, minutesPerDay, ...form });
}

/** The note on tasks that keep their constraint for want of their own date; null when there are none. */
export function bulkConstraintSkips(
  plan: PlanHandle,
  uids: readonly string[],
  minutesPerDay: number,
  form: BulkFormState,
): string | null {
  return planCall<{ count: number; note: string | null }>(plan, 'bulkSkips', { uids, minutesPerDay, ...form })
    .note;
}

// Custom fields.

/** What a workspace role may do with a linked plan's fields; null for a local plan. */
export interface FieldRights {
  project: boolean;
  shared: boolean;
  sharedFieldIds: string[];
}

/** Why the role may not add a field (no fieldId) or change one; null when it may. */
export function fieldRightsMessage(
  core: ScheduleCore,
  rights: FieldRights | null,
  fieldId?: string,
): string | null {
  return callCore(core, 'fieldRightsMessage', rights, fieldId ?? null);
}

/** The rights with every plan field mapped to a shared workspace field counted as shared. */
export function withSharedFieldIds(
  core: ScheduleCore,
  rights: FieldRights | null,
  fieldMap: Record<string, string>,
): FieldRights | null {
  return callCore(core, 'withSharedFieldIds', rights, fieldMap);
}

/** "Text", "Number", "Date", "Yes or no", "Choice list", or another type in words. */
export function fieldTypeLabel(core: ScheduleCore, type: string): string {
  return callCore(core, 'fieldTypeLabel', type);
}

/** The note on workspace fields a Project XML file cannot hold; null for none. */
export function fieldsLeftOutNote(core: ScheduleCore, names: readonly string[]): string | null {
  return callCore(core, 'fieldsLeftOutNote', names);
}

/** How many tasks have a value in the field. */
export function fieldValueCount(plan: PlanHandle, fieldId: string): number {
  return planCall(plan, 'fieldValueCount', { fieldId });
}

/** The question before a field is removed. */
export function removeFieldQuestion(
  plan: PlanHandle,
  fieldId: string,
  wording: { linked: boolean; wasOpened: boolean; shared: boolean },
): string {
  return planCall(plan, 'removeFieldQuestion', { fieldId, ...wording });
}

/** "Kept in the file as Microsoft Project’s Text3." for a field of the type added now; null when none is left. */
export function keptAsNote(plan: PlanHandle, fieldType: FieldType): string | null {
  return planCall(plan, 'keptAsNote', { fieldType });
}

/** A field edit tried on the plan: the refusal it would meet, or null when it would go through. */
export type FieldEditTrial =
  | { kind: 'add'; name: string; fieldType: FieldType; choices?: string[] }
  | { kind: 'rename'; fieldId: string; name: string }
  | { kind: 'remove'; fieldId: string };

export function fieldEditRefusal(plan: PlanHandle, trial: FieldEditTrial): string | null {
  return planCall(plan, 'fieldRefusal', trial);
}

// Date hints.

/** After a typed start or finish: the day is not a working day, and where the task lands; else null. */
export function nonWorkingDayHint(plan: PlanHandle, edit: EditOperation, locale?: string): string | null {
  return written(planCall<CoreText | null>(plan, 'nonWorkingDayHint', { edit }), locale);
}

/** Once the plan changed after a typed date: a predecessor keeps the task from it; else null. */
export function blockedDateHint(
  plan: PlanHandle,
  uid: string,
  field: 'start' | 'finish',
  typed: string,
  locale?: string,
): string | null {
  return written(planCall<CoreText | null>(plan, 'blockedDateHint', { uid, field, typed }), locale);
}

// The resource sheet.

export type ResourceKind = 'work' | 'material' | 'cost';

/** One row of the resource sheet, its texts written. */
export interface ResourceSheetRow {
  uid: string;
  /** Its position in the plan's list, from 1. */
  id: number;
  /** "Resource <uid>" for a resource without a name. */
  name: string;
  unnamed: boolean;
  type: ResourceKind;
  typeLabel: string;
  materialLabel: string;
  initials: string;
  group: string;
  email: string;
  maxUnits: string;
  /** The Max. units field: a percentage with at most two decimals. */
  maxUnitsPercent: number | null;
  standardRate: string;
  /** The Std. rate field: the rate in its own unit and that unit ("/min", "/day", "/hr", "" for material); null for a cost resource. */
  rateField: { value: number | null; unit: string } | null;
  overtimeRate: string;
  costPerUse: string;
  tasks: number;
  start: Day | null;
  finish: Day | null;
}

export interface ResourceSheet {
  rows: ResourceSheetRow[];
  showMaterialLabel: boolean;
  showInitials: boolean;
  showGroup: boolean;
  showMaxUnits: boolean;
  showStandardRate: boolean;
  showOvertimeRate: boolean;
  showCostPerUse: boolean;
  showEmail: boolean;
}

type CoreSheetRow = Omit<
  ResourceSheetRow,
  'maxUnits' | 'standardRate' | 'overtimeRate' | 'costPerUse' | 'start' | 'finish'
> & {
  maxUnits: CoreText;
  standardRate: CoreText;
  overtimeRate: CoreText;
  costPerUse: CoreText;
  start: string | null;
  finish: string | null;
};

/** The resource sheet of a session's plan, money written in the plan's currency. */
export function resourceSheet(session: EditSessionHandle, locale?: string): ResourceSheet {
  const core = session.core;
  const sheet = answeredJson<Omit<ResourceSheet, 'rows'> & { currency: string | null; rows: CoreSheetRow[] }>(
    core,
    core.module._vx_details_resource_sheet(session.live),
  );
  const { currency, rows, ...flags } = sheet;
  const write = (text: CoreText) => formatCoreText(text, locale, currency);
  return {
    ...flags,
    rows: rows.map((row) => ({
      ...row,
      maxUnits: write(row.maxUnits),
      standardRate: write(row.standardRate),
      overtimeRate: write(row.overtimeRate),
      costPerUse: write(row.costPerUse),
      start: row.start ? dayOfIso(row.start) : null,
      finish: row.finish ? dayOfIso(row.finish) : null,
    })),
  };
}

/** The resource sheet's editable cells. */
export type SheetColumn =
  'name' | 'kind' | 'materialLabel' | 'initials' | 'group' | 'email' | 'maxUnits' | 'standardRate';

/** What a committed cell sends, or the note shown when the cell cannot take the text. */
export interface SheetCommit {
  edit: EditOperation | null;
  notice: string | null;
}

export function resourceCellCommit(
  plan: PlanHandle,
  resourceUid: string,
  column: SheetColumn,
  text: string,
  minutesPerDay: number,
): SheetCommit {
  return planCall(plan, 'resourceCellCommit', { resourceUid, column, text, minutesPerDay });
}

/** The uid a resource added now gets. */
export function nextResourceUid(plan: PlanHandle): string {
  return planCall(plan, 'nextResourceUid');
}

/** "<n> resource" for 1, else "<n> resources". */
export function resourceCountText(core: ScheduleCore, n: number): string {
  return callCore(core, 'resourceCountText', n);
}

/** The types a field can have, with their labels, in the order the app offers them. */
export function customFieldTypes(core: ScheduleCore): { type: FieldType; label: string }[] {
  return callCore(core, 'customFieldTypes');
}
