// What the document flows need of the schedule core: reading a file in the
// parse worker, the critical-path check of a plan as read, the edit session,
// and writing a plan with the field-loss check. The flows reach the core only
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
   * check fell back (the links form a cycle) or the core does not tell.
   */
  counts: { worked: number; file: number } | null;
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
  taskCount(plan: Plan): number;
  /** The notes a document opens with: the reader's on the plan, then its chart model's. */
  openingWarnings(plan: Plan, model: ChartModel): string[];
  /** Project XML of a plan, as the bytes a save writes. */
  writeProjectXml(plan: Plan): Uint8Array;
  elementNamesOf(xml: Uint8Array): string[];
  /** The sentence a save over a file with these elements asks with, or null when it loses nothing. */
  fieldLossSentence(sourceElements: string[], xml: Uint8Array): string | null;
  /** Ends the parse worker. */
  dispose(): void;
}
