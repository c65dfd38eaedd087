// What the document state needs of the edit session and its plans. Plans,
// chart models and sessions are values held in the core: the same value is
// always the same object while it is held, so `===` tells change and nothing
// here ever compares a serialization. Every value a call answers is held in
// the scope of the document it belongs to; closing the scope lets go of them.

/** A plan value. Identity is the object. */
export interface Plan {
  readonly id: number;
}

/** The chart model of a plan. */
export interface ChartModel {
  readonly id: number;
}

/** An edit session value: the plan, its model, undo history and the saved plan. */
export interface EditSession {
  readonly id: number;
}

/** One edit, as the views make it (`{type, …}`); the core reads it. */
export interface EditOperation {
  type: string;
  [field: string]: unknown;
}

/** Where one document's values are held. */
export interface DocumentScope {
  readonly closed: boolean;
  /** Lets go of one value early (a session an edit replaced). */
  release(value: EditSession): void;
  close(): void;
}

export interface SessionOptions {
  /** null: the plan was never saved, so the session starts dirty. */
  saved?: null;
  /** The chart model `buildChartModel` built of this same plan; absent, the session builds it. */
  model?: ChartModel;
}

/** The edit session's functions, each answering a session held in `scope`. */
export interface SessionOps {
  /** A plan's chart model on its own: most of a new session's work on a large plan. */
  buildChartModel(scope: DocumentScope, plan: Plan): ChartModel;
  createEditSession(scope: DocumentScope, plan: Plan, options?: SessionOptions): EditSession;
  applySessionEdit(scope: DocumentScope, session: EditSession, edit: EditOperation): EditSession;
  undoSession(scope: DocumentScope, session: EditSession): EditSession;
  redoSession(scope: DocumentScope, session: EditSession): EditSession;
  undoSessionTo(scope: DocumentScope, session: EditSession, plan: Plan): EditSession;
  /**
   * The session with `written` as its saved plan: the plan a save wrote, which
   * is older than the session's own when an edit came while it was written.
   */
  markSessionSaved(scope: DocumentScope, session: EditSession, written: Plan): EditSession;
  clearSessionFocus(scope: DocumentScope, session: EditSession): EditSession;
  isSessionDirty(session: EditSession): boolean;
  /** Whether the session's plan was ever saved (a recovered plan never was). */
  hasSavedPlan(session: EditSession): boolean;
  planOf(scope: DocumentScope, session: EditSession): Plan;
  modelOf(scope: DocumentScope, session: EditSession): ChartModel;
  /** The label of the step undo takes back next, or null when there is none. */
  undoLabel(session: EditSession): string | null;
}
