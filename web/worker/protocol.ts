// The messages between the page and the parse worker, matched by id, with
// transferred buffers so that neither side copies them.
//
// Reading: the file's bytes go to the worker, and the plan's snapshot comes
// back (in parts, while the worker reads, then with the reply). The worker
// decodes the bytes by their byte-order mark exactly as decodeScheduleText
// would.
//
// Writing: the page's plan goes to the worker as its snapshot, in parts the
// page writes a step at a time, and the plan's Project XML comes back with
// what a save needs to know of it, so that neither the writing nor the scan
// of the text holds the page.
import type { ParseFailure } from './parseError';

export interface ParseRequest {
  id: number;
  bytes: ArrayBuffer;
}

/** A part of a plan's snapshot before the last, for a write. */
export interface WritePart {
  id: number;
  snapshotPart: ArrayBuffer;
}

/**
 * The last part of a plan's snapshot, and the write asked for: with the
 * inventory of the file the plan was read from, the written text's inventory
 * and field-loss sentence come back too.
 */
export interface WriteRequest {
  id: number;
  snapshotLast: ArrayBuffer;
  sourceElements: string[] | null;
}

/**
 * The page's compiled core, handed to a worker started with the name
 * HANDED_CORE_WORKER, which waits for it instead of fetching and compiling
 * its own; null when the page has none (the worker then loads its own).
 */
export interface CoreHandOver {
  coreModule: WebAssembly.Module | null;
}

/** The name of a parse worker that is handed its core (CoreHandOver). */
export const HANDED_CORE_WORKER = 'parse-handed-core';

export type WorkerRequest = ParseRequest | WritePart | WriteRequest;

/** What reaches the worker: the requests, and its core when it is handed one. */
export type WorkerMessage = WorkerRequest | CoreHandOver;

/**
 * The answer to a read. A refusal tells whether the file is no plan
 * ("refused") or the reading failed for a passing reason ("failed": the
 * worker's memory could not hold it).
 */
export type ParseResult =
  | { id: number; ok: true; snapshot: ArrayBuffer; sourceElements: string[] }
  | { id: number; ok: false; message: string; failure: ParseFailure };

/**
 * Before its result, a read may get parts of the plan's snapshot, sent
 * while the worker reads on; the result's snapshot is then the last part.
 */
export interface ParsePart {
  id: number;
  part: ArrayBuffer;
}

/**
 * A read the worker's module trapped in: the worker reads nothing more (its
 * memory may be corrupt), and the file's bytes, which the read copied into
 * the module and never changed, come back with the trap's words, so that a
 * fresh worker can read them again without the page keeping a copy.
 */
export interface ParseTrapped {
  id: number;
  trapped: string;
  bytes: ArrayBuffer;
}

/** The answer to a write; a failure is always a passing one. */
export type WriteResult =
  | { id: number; ok: true; xml: ArrayBuffer; elementNames: string[] | null; fieldLoss: string | null }
  | { id: number; ok: false; message: string };

export type ParseReply = ParseResult | ParsePart | ParseTrapped | WriteResult;
