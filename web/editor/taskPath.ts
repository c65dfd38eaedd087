// The task path the chart rings: the date drivers of the plan on show,
// worked out once per plan value and only while a path is asked for, and the
// path around one task. It holds them in a scope of its own and lets go of
// each one it replaced, so a large plan's drivers do not outlive the path.
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { HandleScope, ScheduleCore } from '../core/bridge';
import {
  dateDrivers,
  taskPath,
  type DateDriversHandle,
  type PathRoles,
  type TaskPathHandle,
} from '../core/drivers';
import type { PlanHandle } from '../core/plan';
import { afterPaint } from '../widgets/afterPaint';

export class TaskPathKeeper {
  readonly #scope: HandleScope;
  #plan: PlanHandle | null = null;
  #drivers: DateDriversHandle | null = null;
  #uid = '';
  #path: TaskPathHandle | null = null;

  constructor(core: ScheduleCore) {
    this.#scope = core.openScope();
  }

  /**
   * The path around `uid` in `plan` (the same object while neither changed);
   * null when no task is chosen. No plan: the drivers go too.
   */
  pathFor(plan: PlanHandle | null, uid: string | null): TaskPathHandle | null {
    if (plan !== this.#plan) this.#dropDrivers();
    if (!plan || uid === null) {
      this.#dropPath();
      return null;
    }
    if (!this.#drivers) {
      this.#drivers = dateDrivers(this.#scope, plan);
      this.#plan = plan;
    }
    if (!this.#path || uid !== this.#uid) {
      this.#dropPath();
      this.#path = taskPath(this.#scope, this.#drivers, uid);
      this.#uid = uid;
    }
    return this.#path;
  }

  /**
   * The path shown around `uid` in an earlier plan, while `plan` (an edit's
   * new plan) has none yet: the view may keep it on show until the new one is
   * worked out after the edit's paint. Null when there is none to keep.
   */
  earlierPath(plan: PlanHandle | null, uid: string | null): TaskPathHandle | null {
    const earlier = plan !== null && this.#plan !== null && plan !== this.#plan && uid === this.#uid;
    return earlier ? this.#path : null;
  }

  dispose(): void {
    this.#scope.close();
    this.#path = null;
    this.#drivers = null;
    this.#plan = null;
  }

  #dropPath(): void {
    if (this.#path) this.#scope.release(this.#path);
    this.#path = null;
  }

  #dropDrivers(): void {
    this.#dropPath();
    if (this.#drivers) this.#scope.release(this.#drivers);
    this.#drivers = null;
    this.#plan = null;
  }
}

/**
 * The task path around `uid` while `plan` is given (null: no path is shown,
 * and nothing is worked out). `document` names the open document.
 *
 * After an edit the path of the plan before stays on show for the edit's own
 * frame: the new plan's drivers (a tenth of a second on a large plan) are
 * worked out once that frame is painted, and the path follows a frame later.
 */
export function useTaskPath(
  document: unknown,
  core: ScheduleCore,
  plan: PlanHandle | null,
  uid: string | null,
): PathRoles | null {
  const keeper = useMemo(() => new TaskPathKeeper(core), [document]);
  useEffect(() => () => keeper.dispose(), [keeper]);
  const [due, setDue] = useState<PlanHandle | null>(null);
  const earlier = plan === due ? null : keeper.earlierPath(plan, uid);
  useEffect(() => {
    if (!earlier) return;
    return afterPaint(() => setDue(plan));
  }, [earlier, plan]);
  return useMemo(() => earlier ?? keeper.pathFor(plan, uid), [keeper, plan, uid, earlier]);
}
