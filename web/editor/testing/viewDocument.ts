// The document the view harness edits: a plan with its undo history, and the
// rows the views draw from it.
import type { HandleScope, ScheduleCore } from '../../core/bridge';
import type { PlanHandle } from '../../core/plan';
import { defaultViewFlags, planRows, type EditOperation, type PlanRows } from '../standIns';

export interface ViewDocument {
  rows(): PlanRows;
  apply(edit: EditOperation): void;
  undo(): void;
  undoDepth(): number;
}

export function openDocument(_core: ScheduleCore, _scope: HandleScope, plan: PlanHandle): ViewDocument {
  let rows: PlanRows | null = null;
  const history: EditOperation[] = [];
  return {
    rows: () => (rows ??= planRows(plan, { flags: defaultViewFlags, forceOpen: false, locale: 'en-US' })),
    apply: (edit) => void history.push(edit),
    undo: () => void history.pop(),
    undoDepth: () => history.length,
  };
}
