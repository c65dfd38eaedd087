// Edit sessions held in the core: the open plan with its chart model, undo and
// redo, the refusal of the last edit and the plan as last saved. A session is
// a value like a plan: every function answers a session (the very same
// `EditSessionHandle` object when nothing changed), held in the caller's
// scope. A session keeps its plan and model handles: they stay usable while
// the session is held, and go with it. Replace a session by releasing the old
// one (`scope.release(old)`) once nothing reads it any more.
import { CoreHandle, type HandleScope, type ScheduleCore } from './bridge';
import { answeredJson } from './calls';
import { ChartModelHandle } from './chartModel';
import { dayOfIso } from './days';
import { planHandle, type LinkType, type PlanHandle, type PredecessorLink } from './plan';

declare module './bridge' {
  interface CoreModule {
    _vx_session_create(
      plan: number,
      model: number,
      savedKind: number,
      saved: number,
      hasToday: number,
      today: number,
    ): number;
    _vx_session_apply(session: number, text: number, size: number): number;
    _vx_session_undo(session: number): number;
    _vx_session_redo(session: number): number;
    _vx_session_undo_to(session: number, plan: number): number;
    _vx_session_mark_saved(session: number, plan: number): number;
    _vx_session_clear_focus(session: number): number;
    _vx_session_clear_refusal(session: number): number;
    _vx_session_plan(session: number): number;
    _vx_session_model(session: number): number;
    _vx_session_facts(session: number): number;
    _vx_session_schedule(session: number): number;
    _vx_session_moved(session: number): number;
    _vx_session_changes(before: number, after: number): number;
    _vx_plan_critical_recheck(plan: number, hasToday: number, today: number): number;
    _vx_plan_critical_recheck_read(plan: number, hasToday: number, today: number): number;
    _vx_model_build(plan: number): number;
  }
}

/** Where an inserted or moved task goes relative to its anchor. */
export type Placement = 'before' | 'after' | 'child';

/** A resource change; an absent field leaves the resource's value alone. */
export interface ResourcePatch {
  name?: string;
  kind?: 'work' | 'material' | 'cost';
  materialLabel?: string;
  initials?: string;
  group?: string;
  email?: string;
  /** A fraction (1 = 100 %); null removes it. */
  maxUnits?: number | null;
  /** null or 0 removes it. */
  standardRate?: number | null;
}

/** One edit of a plan, as the views build it. */
export type EditOperation =
  | { type: 'rename'; uid: string; name: string }
  | { type: 'setDuration'; uid: string; days: number }
  | { type: 'setStart'; uid: string; date: string }
  | { type: 'setFinish'; uid: string; date: string }
  | { type: 'setPercentComplete'; uid: string; percent: number }
  | { type: 'setPredecessors'; uid: string; links: PredecessorLink[] }
  | { type: 'addLink'; predecessorUid: string; successorUid: string; linkType: LinkType; lagMinutes?: number }
  | { type: 'removeLink'; predecessorUid: string; successorUid: string; linkType: LinkType }
  | { type: 'setConstraint'; uid: string; constraintType: string | null; constraintDate: string | null }
  | { type: 'setDeadline'; uid: string; date: string | null }
  | { type: 'setMilestone'; uid: string; isMilestone: boolean }
  | { type: 'setNotes'; uid: string; notes: string }
  | { type: 'setCustomValue'; uid: string; fieldId: string; value: string }
  | { type: 'addCustomField'; name: string; fieldType: string; choices?: string[] }
  | { type: 'renameCustomField'; fieldId: string; name: string }
  | { type: 'removeCustomField'; fieldId: string }
  | { type: 'insert'; anchorUid: string | null; mode: Placement; name?: string }
  | { type: 'delete'; uid: string }
  | { type: 'indent'; uid: string }
  | { type: 'outdent'; uid: string }
  | { type: 'move'; uid: string; targetUid: string; mode: Placement }
  | { type: 'addResource'; name?: string }
  | { type: 'updateResource'; resourceUid: string; patch: ResourcePatch }
  | { type: 'deleteResource'; resourceUid: string }
  | { type: 'setTaskResources'; uid: string; names: string[] }
  | { type: 'batch'; label: string; edits: EditOperation[] };

/** A leaf task the last edit's reschedule moved (days as YYYY-MM-DD). */
export interface MovedTask {
  uid: string;
  name: string;
  fromStart: string | null;
  toStart: string | null;
  fromFinish: string | null;
  toFinish: string | null;
}

/** The last reschedule's summary. */
export interface RescheduleSummary {
  projectStart: string;
  projectFinish: string;
  cyclic: boolean;
  criticalCount: number;
  warnings: string[];
  constraintViolations: { taskUid: string; message: string }[];
  deadlineMisses: { taskUid: string; deadline: string; computedFinish: string; daysLate: number }[];
}

/** What a session tells besides its plan and model; read once per session value. */
export interface SessionFacts {
  undoLabel: string | null;
  redoLabel: string | null;
  /** The sentence of the last refused edit, for the views to show. */
  refusal: string | null;
  /** A task the views should select and scroll to (set by an insert). */
  focusUid: string | null;
  /** The plan is not the saved plan value. */
  dirty: boolean;
  /** Some plan of the session was saved; false for a plan never saved (recovered, or opened as unsaved). */
  hasSavedPlan: boolean;
  movedCount: number;
  /** The session's day length, fixed when it started. */
  minutesPerDay: number;
}

/**
 * What changed between the plans of two sessions: a view draws again only
 * the rows named in `uids`, unless the rows themselves changed (`structure`:
 * added, removed, moved or indented), when it lists them again.
 */
export interface RowChanges {
  /** The very same plan: nothing to draw again. */
  same: boolean;
  structure: boolean;
  /** The plan's custom fields changed (its columns). */
  fields: boolean;
  /** Its resources changed (the names cells show). */
  resources: boolean;
  /** Its own fields changed (name, dates, calendar, ...). */
  plan: boolean;
  /** Its calendar or day length changed: every row's working days may read differently. */
  calendar: boolean;
  /** Rows whose values changed; empty when `structure`. */
  uids: string[];
}

/** A session held in the core. The same session value is always the same object. */
export class EditSessionHandle extends CoreHandle {
  readonly plan: PlanHandle;
  readonly model: ChartModelHandle;
  #facts: SessionFacts | null = null;
  #schedule: RescheduleSummary | null | undefined = undefined;

  constructor(core: ScheduleCore, id: number) {
    super(core, id);
    const m = core.module;
    this.plan = core.adoptKept(m._vx_session_plan(id), this, planHandle(core));
    this.model = core.adoptKept(
      m._vx_session_model(id),
      this,
      (modelId) => new ChartModelHandle(core, modelId),
    );
  }

  /** The session's facts; a session never changes, so they are read once. */
  facts(): SessionFacts {
    this.#facts ??= JSON.parse(this.#json(this.core.module._vx_session_facts(this.live))) as SessionFacts;
    return this.#facts;
  }

  /** The last reschedule's summary (null before any), read once, when asked. */
  schedule(): RescheduleSummary | null {
    if (this.#schedule === undefined)
      this.#schedule = JSON.parse(
        this.#json(this.core.module._vx_session_schedule(this.live)),
      ) as RescheduleSummary | null;
    return this.#schedule;
  }

  movedTasks(): MovedTask[] {
    if (this.facts().movedCount === 0) return [];
    return JSON.parse(this.#json(this.core.module._vx_session_moved(this.live))) as MovedTask[];
  }

  /** The rows that differ from `previous` (an earlier session of the same document). */
  changesFrom(previous: EditSessionHandle): RowChanges {
    if (previous.plan === this.plan) return { ...noChange };
    const address = this.core.module._vx_session_changes(previous.live, this.live);
    return JSON.parse(this.#json(address)) as RowChanges;
  }

  #json(address: number): string {
    if (address === 0) throw new Error(this.core.errorText());
    return this.core.resultText(address);
  }
}

const noChange: RowChanges = {
  same: true,
  structure: false,
  fields: false,
  resources: false,
  plan: false,
  calendar: false,
  uids: [],
};

function sessionHandle(core: ScheduleCore): (id: number) => EditSessionHandle {
  return (id) => new EditSessionHandle(core, id);
}

function adoptSession(core: ScheduleCore, scope: HandleScope, id: number): EditSessionHandle {
  if (id === 0) throw new Error(core.errorText());
  return core.adopt(id, scope, sessionHandle(core));
}

export interface SessionOptions {
  /**
   * The plan last saved: absent, the plan itself; null, none (a recovery
   * copy, or a plan opened as unsaved: dirty from the start).
   */
  saved?: PlanHandle | null;
  /** A fixed current day as YYYY-MM-DD (tests); else the clock's. */
  today?: string;
  /** The chart model `buildChartModel` built of this same plan; absent, the session builds it. */
  model?: ChartModelHandle;
}

/**
 * The chart model of `plan` (held in `scope`), built as a call of its own:
 * on a large plan it is most of a new session's work, and a page that opens
 * one takes its turn between the two.
 */
export function buildChartModel(scope: HandleScope, plan: PlanHandle): ChartModelHandle {
  const core = plan.core;
  const id = core.module._vx_model_build(plan.live);
  if (id === 0) throw new Error(core.errorText());
  return core.adopt(id, scope, (modelId) => new ChartModelHandle(core, modelId));
}

/** A new session over `plan` (held in `scope` with its plan and model). */
export function createEditSession(
  scope: HandleScope,
  plan: PlanHandle,
  options: SessionOptions = {},
): EditSessionHandle {
  const core = plan.core;
  const savedKind = !('saved' in options) || options.saved === undefined ? 0 : options.saved === null ? 1 : 2;
  const saved = savedKind === 2 ? (options.saved as PlanHandle).live : 0;
  const today = options.today === undefined ? null : dayOfIso(options.today);
  if (options.today !== undefined && today === null) throw new Error(`${options.today} is not a day.`);
  const model = options.model?.live ?? 0;
  const id = core.module._vx_session_create(
    plan.live,
    model,
    savedKind,
    saved,
    today === null ? 0 : 1,
    today ?? 0,
  );
  return adoptSession(core, scope, id);
}

/**
 * Applies one edit: the session after it, rescheduled when the edit can move
 * dates. A refused edit answers a session whose facts carry the refusal; only
 * a value that is no edit at all throws.
 */
export function applySessionEdit(
  scope: HandleScope,
  session: EditSessionHandle,
  edit: EditOperation,
): EditSessionHandle {
  const core = session.core;
  const id = core.withText(JSON.stringify(edit), (address, size) =>
    core.module._vx_session_apply(session.live, address, size),
  );
  return adoptSession(core, scope, id);
}

/** One step back; the same session when there is none. */
export function undoSession(scope: HandleScope, session: EditSessionHandle): EditSessionHandle {
  return adoptSession(session.core, scope, session.core.module._vx_session_undo(session.live));
}

/** One step forward; the same session when there is none. */
export function redoSession(scope: HandleScope, session: EditSessionHandle): EditSessionHandle {
  return adoptSession(session.core, scope, session.core.module._vx_session_redo(session.live));
}

/** Steps back until `plan` is current; the same session when it is, or when no step holds it. */
export function undoSessionTo(
  scope: HandleScope,
  session: EditSessionHandle,
  plan: PlanHandle,
): EditSessionHandle {
  return adoptSession(session.core, scope, session.core.module._vx_session_undo_to(session.live, plan.live));
}

/**
 * Marks saved the plan that was written, which may be older than the
 * session's plan: an edit made while the save was under way stays unsaved.
 */
export function markSessionSaved(
  scope: HandleScope,
  session: EditSessionHandle,
  written: PlanHandle,
): EditSessionHandle {
  return adoptSession(
    session.core,
    scope,
    session.core.module._vx_session_mark_saved(session.live, written.live),
  );
}

export function clearSessionFocus(scope: HandleScope, session: EditSessionHandle): EditSessionHandle {
  return adoptSession(session.core, scope, session.core.module._vx_session_clear_focus(session.live));
}

export function clearSessionRefusal(scope: HandleScope, session: EditSessionHandle): EditSessionHandle {
  return adoptSession(session.core, scope, session.core.module._vx_session_clear_refusal(session.live));
}

/** Dirty is identity: the plan is not the saved plan value. */
export function isSessionDirty(session: EditSessionHandle): boolean {
  return session.facts().dirty;
}

/** Whether the session has a saved plan: one it was opened or marked saved with. */
export function hasSavedPlan(session: EditSessionHandle): boolean {
  return session.facts().hasSavedPlan;
}

export function undoLabel(session: EditSessionHandle): string | null {
  return session.facts().undoLabel;
}

export function redoLabel(session: EditSessionHandle): string | null {
  return session.facts().redoLabel;
}

export function movedTasks(session: EditSessionHandle): MovedTask[] {
  return session.movedTasks();
}

/** The plan as a document opens it, and how its critical tasks compare with the file's. */
export interface CriticalRecheck {
  plan: PlanHandle;
  /** Critical leaves as worked out and as the file marked them; null when the check fell back (a cycle). */
  counts: { worked: number; file: number } | null;
}

type RecheckAnswer = { plan: number; criticalCount: number; fileCriticalCount: number; fellBack: boolean };

function recheckWith(
  scope: HandleScope,
  plan: PlanHandle,
  options: { today?: string },
  call: (plan: number, hasToday: number, today: number) => number,
): CriticalRecheck {
  const core = plan.core;
  const today = options.today === undefined ? null : dayOfIso(options.today);
  const answer = answeredJson<RecheckAnswer>(core, call(plan.live, today === null ? 0 : 1, today ?? 0));
  return {
    plan: core.adopt(answer.plan, scope, planHandle(core)),
    counts: answer.fellBack ? null : { worked: answer.criticalCount, file: answer.fileCriticalCount },
  };
}

/**
 * The plan as a document opens it: critical flags and slack recomputed,
 * every dated task left on its dates (the same plan when nothing changed).
 */
export function criticalRecheck(
  scope: HandleScope,
  plan: PlanHandle,
  options: { today?: string } = {},
): CriticalRecheck {
  const m = plan.core.module;
  return recheckWith(scope, plan, options, (p, has, day) => m._vx_plan_critical_recheck(p, has, day));
}

/**
 * The same for a plan just read, which `scope` lets go of: held nowhere else,
 * it takes its new flags where it lies instead of in a copy of every record
 * the flags change, which spares a large plan a second set of records.
 */
export function criticalRecheckOfRead(
  scope: HandleScope,
  plan: PlanHandle,
  options: { today?: string } = {},
): CriticalRecheck {
  const m = plan.core.module;
  const checked = recheckWith(scope, plan, options, (p, has, day) =>
    m._vx_plan_critical_recheck_read(p, has, day),
  );
  // Held once, the plan's handle died in the call, and the release only tells the page so.
  if (checked.plan !== plan) scope.release(plan);
  return checked;
}

/** The plan of `criticalRecheck`. */
export function recheckCriticalPath(
  scope: HandleScope,
  plan: PlanHandle,
  options: { today?: string } = {},
): PlanHandle {
  return criticalRecheck(scope, plan, options).plan;
}
