// The rows the views draw, kept in step with an edit session without reading
// the plan again: after an edit only the rows the core names as changed are
// read (in runs) and made anew; every other row stays the very same object,
// so a view redraws only those. A change of outline, fields or resources, or
// of the calendar or day length, makes the rows again from the whole plan.
import type { ProjectTask } from '../core/plan';
import type { EditSessionHandle } from '../core/session';
import { planRows, type PlanRows, type RowOptions } from './standIns';

// Rows a few apart are read in one call rather than one call each.
const RUN_GAP = 16;

export class SessionRows {
  #session: EditSessionHandle | null = null;
  #rows: PlanRows | null = null;
  #taskIndex = new Map<string, number>();

  constructor(private readonly options: RowOptions) {}

  /** The rows of the session's plan; patched from the last session asked about when possible. */
  rowsOf(session: EditSessionHandle): PlanRows {
    const previous = this.#session;
    const rows = this.#rows;
    this.#session = session;
    if (!previous || !rows || previous.released) return (this.#rows = this.#readAll(session));
    if (previous === session || previous.plan === session.plan) return rows;
    const changes = session.changesFrom(previous);
    if (changes.same) return rows;
    const simple =
      !changes.structure &&
      !changes.fields &&
      !changes.resources &&
      (!changes.plan || sameCalendar(previous, session));
    const changed = simple ? this.#read(session, changes.uids) : null;
    return (this.#rows = (changed && rows.withTasks(changed)) ?? this.#readAll(session));
  }

  #readAll(session: EditSessionHandle): PlanRows {
    const plan = session.plan;
    const tasks = plan.tasks(0, plan.taskCount());
    this.#taskIndex = new Map(tasks.map((t, i) => [t.uid, i]));
    return planRows(plan, this.options, tasks);
  }

  #read(session: EditSessionHandle, uids: readonly string[]): ProjectTask[] | null {
    const at: number[] = [];
    for (const uid of uids) {
      const i = this.#taskIndex.get(uid);
      if (i === undefined) return null;
      at.push(i);
    }
    at.sort((a, b) => a - b);
    const out: ProjectTask[] = [];
    for (let k = 0; k < at.length;) {
      let end = k;
      while (end + 1 < at.length && at[end + 1]! - at[end]! <= RUN_GAP) end += 1;
      const from = at[k]!;
      const run = session.plan.tasks(from, at[end]! - from + 1);
      for (let j = k; j <= end; j += 1) out.push(run[at[j]! - from]!);
      k = end + 1;
    }
    return out;
  }
}

// A plan's own fields (its name, its finish) change when dates move; rows
// depend only on its calendar and day length among them.
function sameCalendar(a: EditSessionHandle, b: EditSessionHandle): boolean {
  const x = a.plan.info();
  const y = b.plan.info();
  return x.minutesPerDay === y.minutesPerDay && JSON.stringify(x.calendar) === JSON.stringify(y.calendar);
}
