// The task path the chart rings: the date drivers of the plan on show,
// worked out once per plan value and only while a path is asked for, and the
// path around one task. It holds them in a scope of its own and lets go of
// each one it replaced, so a large plan's drivers do not outlive the path.
import { useEffect, useMemo } from 'preact/hooks';
import type { HandleScope, ScheduleCore } from '../core/bridge';
import {
  dateDrivers,
  taskPath,
  type DateDriversHandle,
  type PathRoles,
  type TaskPathHandle,
} from '../core/drivers';
import type { PlanHandle } from '../core/plan';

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
 */
export function useTaskPath(
  document: unknown,
  core: ScheduleCore,
  plan: PlanHandle | null,
  uid: string | null,
): PathRoles | null {
  const keeper = useMemo(() => new TaskPathKeeper(core), [document]);
  useEffect(() => () => keeper.dispose(), [keeper]);
  return useMemo(() => keeper.pathFor(plan, uid), [keeper, plan, uid]);
}
