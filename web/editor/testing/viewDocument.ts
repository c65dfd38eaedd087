// The document the view harness edits: an edit session held in the core, and
// the rows the views draw from its plan. After an edit only the rows the core
// names as changed are read again and made anew; every other row stays the
// very same object, so the view redraws only those.
import type { HandleScope, ScheduleCore } from '../../core/bridge';
import type { PlanHandle, ProjectTask } from '../../core/plan';
import {
  applySessionEdit,
  createEditSession,
  recheckCriticalPath,
  undoSession,
  type EditSessionHandle,
} from '../../core/session';
import { defaultViewFlags, planRows, type EditOperation, type PlanRows } from '../standIns';

export interface ViewDocument {
  rows(): PlanRows;
  /** Applies an edit; answers the session's refusal, or null. */
  apply(edit: EditOperation): string | null;
  undo(): void;
  /** How many steps undo can take back. */
  undoDepth(): number;
  session(): EditSessionHandle;
}

const rowOptions = { flags: defaultViewFlags, forceOpen: false, locale: 'en-US' };

export function openDocument(
  core: ScheduleCore,
  scope: HandleScope,
  plan: PlanHandle,
  today?: string,
): ViewDocument {
  const options = today ? { today } : {};
  let session = createEditSession(scope, recheckCriticalPath(scope, plan, options), options);
  let rows: PlanRows | null = null;
  let taskIndex = new Map<string, number>();

  const readAll = (): PlanRows => {
    const p = session.plan;
    const tasks = p.tasks(0, p.taskCount());
    taskIndex = new Map(tasks.map((t, i) => [t.uid, i]));
    return planRows(p, rowOptions, tasks);
  };
  // Changed rows are read in runs: rows a few apart come in one call.
  const readTasks = (uids: readonly string[]): ProjectTask[] | null => {
    const at: number[] = [];
    for (const u of uids) {
      const i = taskIndex.get(u);
      if (i === undefined) return null;
      at.push(i);
    }
    at.sort((a, b) => a - b);
    const out: ProjectTask[] = [];
    for (let k = 0; k < at.length;) {
      let end = k;
      while (end + 1 < at.length && at[end + 1]! - at[end]! <= 16) end += 1;
      const from = at[k]!;
      const run = session.plan.tasks(from, at[end]! - from + 1);
      for (let j = k; j <= end; j += 1) out.push(run[at[j]! - from]!);
      k = end + 1;
    }
    return out;
  };
  // A plan's own fields (its name, its finish) change when dates move; rows
  // only need making again when its calendar or day length changed.
  const rowsStillHold = (previous: EditSessionHandle) => {
    const a = previous.plan.info();
    const b = session.plan.info();
    return a.minutesPerDay === b.minutesPerDay && JSON.stringify(a.calendar) === JSON.stringify(b.calendar);
  };
  const moveTo = (next: EditSessionHandle) => {
    if (next === session) return;
    const changes = next.changesFrom(session);
    const previous = session;
    session = next;
    if (!changes.same && rows) {
      const simple =
        !changes.structure &&
        !changes.fields &&
        !changes.resources &&
        (!changes.plan || rowsStillHold(previous));
      const changed = simple ? readTasks(changes.uids) : null;
      rows = (changed && rows.withTasks(changed)) ?? readAll();
    }
    scope.release(previous);
  };

  return {
    rows: () => (rows ??= readAll()),
    apply(edit) {
      const next = applySessionEdit(scope, session, edit);
      const refusal = next.facts().refusal;
      moveTo(next);
      return refusal;
    },
    undo() {
      moveTo(undoSession(scope, session));
    },
    undoDepth() {
      const probe = core.openScope();
      try {
        let depth = 0;
        for (let s = probe.hold(session); s.facts().undoLabel !== null; depth += 1) s = undoSession(probe, s);
        return depth;
      } finally {
        probe.close();
      }
    },
    session: () => session,
  };
}
