// What the document flows need of the schedule core: reading a file in the
// parse worker, the critical-path check of a plan as read, the edit session,
// and writing a plan (in the parse worker too) with the field-loss check. The flows reach the core only
// through this, so that their tests can run them over a stand-in.
import type { ChartModel, DocumentScope, Plan, SessionOps } from './sessionPort';

export interface ReadFile {
  plan: Plan;
  /** The file's element names in order of first appearance (the field-loss check's base). */
  sourceElements: string[];
}

/** The critical flags and slack of a plan as read, worked out anew without moving a date. */
export interface CriticalRecheck {
  plan: Plan;
  /**
   * Critical tasks as worked out and as the file marked them; null when the
   * check fell back (the links form a cycle).
   */
  counts: { worked: number; file: number } | null;
}

/** A plan written as Project XML. */
export interface WrittenXml {
  bytes: Uint8Array;
  /** The written text's element names; null when no source inventory was given. */
  elementNames: string[] | null;
  /** What writing over the source file would lose; null when nothing (or no source inventory). */
  fieldLoss: string | null;
}

export interface DocumentCore {
  readonly sessions: SessionOps;
  /** Where one document's values are held (once the core has loaded). */
  openScope(): Promise<DocumentScope>;
  /** Holds a plan on its own until the answered function is called (a plan a save in flight writes). */
  pin(plan: Plan): () => void;
  /**
   * Reads the bytes of a Project XML file (any byte-order mark) off the page's
   * thread into a plan held in `scope`. Rejects with a ParseError. The bytes
   * may be handed over: the caller must not use them afterwards.
   */
  read(bytes: Uint8Array, scope: DocumentScope): Promise<ReadFile>;
  /**
   * Why the page has no memory left to open this plan (work out its critical
   * path, build its session and chart model), or null when it fits. Running
   * out inside the core would stop it for good, with every document in it.
   */
  roomToOpen(plan: Plan): string | null;
  recheckCriticalPath(scope: DocumentScope, plan: Plan): CriticalRecheck;
  /**
   * The same for a plan just read, which `scope` holds and lets go of with
   * the call (the plan answered is the one to use).
   */
  recheckReadPlan(scope: DocumentScope, plan: Plan): CriticalRecheck;
  /**
   * The page's turn between the long steps of an open (the critical recheck,
   * the session with its chart model): whatever waits for the page (input,
   * painting, timers) runs before the next step starts.
   */
  pause(): Promise<void>;
  /** The page's clock in milliseconds, for how long an open has held the page. */
  clock(): number;
  /**
   * Resolves once the page has painted what the last change drew (or after a
   * short wait where it paints nothing): an open's errands (Recent, usage,
   * the recovery probe) wait for it, so that none of them, nor the shell's
   * work on them, stands between a file and its first painted editor.
   */
  afterPaint(): Promise<void>;
  taskCount(plan: Plan): number;
  /** The notes a document opens with: the reader's on the plan, then its chart model's. */
  openingWarnings(plan: Plan, model: ChartModel): string[];
  /**
   * Project XML of a plan, as the bytes a save writes, written off the page's
   * thread. Given the element inventory of the file the plan was read from,
   * also the written text's inventory and the sentence a save over that file
   * asks with. The caller keeps the plan held while this runs.
   */
  writeProjectXml(plan: Plan, sourceElements: string[] | null): Promise<WrittenXml>;
  /** Ends the parse worker. */
  dispose(): void;
}
