// A stand-in for the core's edit sessions in unit tests. Plans are small
// objects whose identity is what counts, as the core's handles are; an edit
// makes a new plan unless it is a no-op ("noop") or refused ("refuse").
// Everything a call answers is filed under the scope it was given, so tests
// can see that a document's values stay in its own scope and go with it.
import type {
  ChartModel,
  DocumentScope,
  EditOperation,
  EditSession,
  Plan,
  SessionOps,
  SessionOptions,
} from '../sessionPort';

let nextId = 1;

export class FakePlan implements Plan {
  readonly id = nextId++;
  constructor(
    readonly name: string,
    readonly tasks: number = 3,
  ) {}
}

export class FakeModel implements ChartModel {
  readonly id = nextId++;
  constructor(readonly plan: FakePlan) {}
}

interface Step {
  label: string;
  plan: FakePlan;
  model: FakeModel;
}

export class FakeSession implements EditSession {
  readonly id = nextId++;
  constructor(
    readonly plan: FakePlan,
    readonly model: FakeModel,
    readonly saved: FakePlan | null,
    readonly past: readonly Step[] = [],
    readonly future: readonly Step[] = [],
    readonly focusUid: string | null = null,
    readonly refusal: string | null = null,
  ) {}
  with(fields: Partial<Omit<FakeSession, 'id' | 'with'>>): FakeSession {
    const f = { ...this, ...fields };
    return new FakeSession(f.plan, f.model, f.saved, f.past, f.future, f.focusUid, f.refusal);
  }
}

export class FakeScope implements DocumentScope {
  readonly held = new Set<object>();
  closed = false;
  close(): void {
    this.closed = true;
    this.held.clear();
  }
  release(value: EditSession): void {
    this.held.delete(value);
  }
  take<T extends object>(value: T): T {
    if (this.closed) throw new Error('The plan is no longer open.');
    this.held.add(value);
    return value;
  }
}

function scopeOf(scope: DocumentScope): FakeScope {
  if (!(scope instanceof FakeScope)) throw new Error('not a test scope');
  return scope;
}

function sessionOf(session: EditSession): FakeSession {
  if (!(session instanceof FakeSession)) throw new Error('not a test session');
  return session;
}

const MAX_UNDO = 100;

export class FakeSessions implements SessionOps {
  /** Every edit the sessions were asked to apply, in order. */
  readonly edits: EditOperation[] = [];
  private readonly models = new WeakMap<FakePlan, FakeModel>();

  modelFor(plan: FakePlan): FakeModel {
    let model = this.models.get(plan);
    if (!model) {
      model = new FakeModel(plan);
      this.models.set(plan, model);
    }
    return model;
  }

  buildChartModel(_scope: DocumentScope, plan: Plan): ChartModel {
    return this.modelFor(plan as FakePlan);
  }

  createEditSession(scope: DocumentScope, plan: Plan, options: SessionOptions = {}): EditSession {
    const p = plan as FakePlan;
    const saved = 'saved' in options ? null : p;
    const model = (options.model as FakeModel | undefined) ?? this.modelFor(p);
    return scopeOf(scope).take(new FakeSession(p, model, saved));
  }

  applySessionEdit(scope: DocumentScope, session: EditSession, edit: EditOperation): EditSession {
    this.edits.push(edit);
    const s = sessionOf(session);
    if (edit.type === 'noop') return s.refusal === null ? s : scopeOf(scope).take(s.with({ refusal: null }));
    if (edit.type === 'refuse') return scopeOf(scope).take(s.with({ refusal: String(edit.reason ?? 'No.') }));
    const plan = new FakePlan(String(edit.name ?? s.plan.name), Number(edit.tasks ?? s.plan.tasks));
    const past = [...s.past, { label: String(edit.label ?? edit.type), plan: s.plan, model: s.model }];
    return scopeOf(scope).take(
      s.with({
        plan,
        model: this.modelFor(plan),
        past: past.slice(Math.max(0, past.length - MAX_UNDO)),
        future: [],
        refusal: null,
        focusUid: typeof edit.focus === 'string' ? edit.focus : null,
      }),
    );
  }

  undoSession(scope: DocumentScope, session: EditSession): EditSession {
    const s = sessionOf(session);
    const step = s.past[s.past.length - 1];
    if (!step) return s;
    return scopeOf(scope).take(
      s.with({
        plan: step.plan,
        model: step.model,
        past: s.past.slice(0, -1),
        future: [{ label: step.label, plan: s.plan, model: s.model }, ...s.future],
        refusal: null,
        focusUid: null,
      }),
    );
  }

  redoSession(scope: DocumentScope, session: EditSession): EditSession {
    const s = sessionOf(session);
    const step = s.future[0];
    if (!step) return s;
    return scopeOf(scope).take(
      s.with({
        plan: step.plan,
        model: step.model,
        past: [...s.past, { label: step.label, plan: s.plan, model: s.model }],
        future: s.future.slice(1),
        refusal: null,
        focusUid: null,
      }),
    );
  }

  undoSessionTo(scope: DocumentScope, session: EditSession, plan: Plan): EditSession {
    let s = sessionOf(session);
    if (s.plan === plan || !s.past.some((step) => step.plan === plan)) return s;
    while (s.plan !== plan) s = sessionOf(this.undoSession(scope, s));
    return s;
  }

  markSessionSaved(scope: DocumentScope, session: EditSession, written: Plan): EditSession {
    const s = sessionOf(session);
    return s.saved === written ? s : scopeOf(scope).take(s.with({ saved: written as FakePlan }));
  }

  clearSessionFocus(scope: DocumentScope, session: EditSession): EditSession {
    const s = sessionOf(session);
    return s.focusUid === null ? s : scopeOf(scope).take(s.with({ focusUid: null }));
  }

  isSessionDirty(session: EditSession): boolean {
    const s = sessionOf(session);
    return s.plan !== s.saved;
  }

  hasSavedPlan(session: EditSession): boolean {
    return sessionOf(session).saved !== null;
  }

  planOf(scope: DocumentScope, session: EditSession): Plan {
    return scopeOf(scope).take(sessionOf(session).plan);
  }

  modelOf(scope: DocumentScope, session: EditSession): ChartModel {
    return scopeOf(scope).take(sessionOf(session).model);
  }

  undoLabel(session: EditSession): string | null {
    return sessionOf(session).past.at(-1)?.label ?? null;
  }
}
