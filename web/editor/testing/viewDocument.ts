// The document the view harness edits: an edit session held in the core, and
// the rows the views draw from it (kept in step by SessionRows).
import type { HandleScope, ScheduleCore } from '../../core/bridge';
import type { PlanHandle } from '../../core/plan';
import {
  applySessionEdit,
  createEditSession,
  recheckCriticalPath,
  undoSession,
  type EditSessionHandle,
} from '../../core/session';
import { SessionRows } from '../sessionRows';
import { defaultViewFlags, type EditOperation, type PlanRows } from '../standIns';

export interface ViewDocument {
  rows(): PlanRows;
  /** Applies an edit; answers the session's refusal, or null. */
  apply(edit: EditOperation): string | null;
  undo(): void;
  /** How many steps undo can take back. */
  undoDepth(): number;
  session(): EditSessionHandle;
}

export function openDocument(
  core: ScheduleCore,
  scope: HandleScope,
  plan: PlanHandle,
  today?: string,
): ViewDocument {
  const options = today ? { today } : {};
  let session = createEditSession(scope, recheckCriticalPath(scope, plan, options), options);
  const tracked = new SessionRows({ flags: defaultViewFlags, forceOpen: false, locale: 'en-US' });
  const moveTo = (next: EditSessionHandle) => {
    if (next === session) return;
    tracked.rowsOf(next);
    scope.release(session);
    session = next;
  };
  return {
    rows: () => tracked.rowsOf(session),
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
