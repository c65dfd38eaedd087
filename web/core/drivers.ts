// Why each task starts when it does, held in the core: the date drivers of a
// plan value (worked out once for it), and the task path around one task:
// which tasks drive it, which it drives, and the other tasks linked to it
// before and after. A path is read one task at a time, as the chart draws
// the task's row, so a selection in a large plan reads only the rows in view.
import { CoreHandle, type HandleScope, type ScheduleCore } from './bridge';
import type { PlanHandle } from './plan';
import type { PathRole } from './rowView';

declare module './bridge' {
  interface CoreModule {
    _vx_plan_date_drivers(plan: number): number;
    _vx_drivers_task_path(drivers: number, uid: number, size: number): number;
    _vx_task_path_count(path: number): number;
    _vx_task_path_role(path: number, uid: number, size: number): number;
  }
}

// The core's role numbers, less one.
const ROLES: readonly PathRole[] = ['drivingPredecessor', 'predecessor', 'drivenSuccessor', 'successor'];

/** What the chart asks of a task path: the role of one task, if it has one. */
export interface PathRoles {
  get(uid: string): PathRole | undefined;
}

/** The date drivers of one plan value. */
export class DateDriversHandle extends CoreHandle {}

/** The task path around one task: every task reachable from it over links, by role. */
export class TaskPathHandle extends CoreHandle implements PathRoles {
  #asked = new Map<string, PathRole | undefined>();
  #count: number | null = null;

  /** How many tasks have a role. */
  get size(): number {
    this.#count ??= this.core.module._vx_task_path_count(this.live);
    return this.#count;
  }

  get(uid: string): PathRole | undefined {
    if (this.#asked.has(uid)) return this.#asked.get(uid);
    const id = this.live;
    const code = this.core.withText(uid, (at, size) => this.core.module._vx_task_path_role(id, at, size));
    const role = code > 0 ? ROLES[code - 1] : undefined;
    this.#asked.set(uid, role);
    return role;
  }
}

function adopted<T extends CoreHandle>(
  core: ScheduleCore,
  scope: HandleScope,
  id: number,
  make: (id: number) => T,
): T {
  if (id === 0) throw new Error(core.errorText());
  return core.adopt(id, scope, make);
}

/** The date drivers of a plan, held in `scope`. */
export function dateDrivers(scope: HandleScope, plan: PlanHandle): DateDriversHandle {
  const core = plan.core;
  return adopted(
    core,
    scope,
    core.module._vx_plan_date_drivers(plan.live),
    (id) => new DateDriversHandle(core, id),
  );
}

/** The task path around `uid` (`taskPathRoles`), held in `scope`; empty for a summary or an unknown uid. */
export function taskPath(scope: HandleScope, drivers: DateDriversHandle, uid: string): TaskPathHandle {
  const core = drivers.core;
  const id = core.withText(uid, (at, size) => core.module._vx_drivers_task_path(drivers.live, at, size));
  return adopted(core, scope, id, (held) => new TaskPathHandle(core, held));
}
