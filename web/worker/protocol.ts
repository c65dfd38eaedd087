// The messages between the page and the parse worker. The file's bytes go to
// the worker, and the plan's snapshot comes back (in parts, while the worker
// reads, then with the reply), as transferred buffers: neither side copies
// them, and the worker decodes the bytes by their byte-order mark exactly as
// decodeScheduleText would.
import type { ParseFailure } from './parseError';

export interface ParseRequest {
  id: number;
  bytes: ArrayBuffer;
}

/**
 * The answer to a request. A refusal tells whether the file is no plan
 * ("refused") or the reading failed for a passing reason ("failed": the
 * worker's memory could not hold it).
 */
export type ParseResult =
  | { id: number; ok: true; snapshot: ArrayBuffer; sourceElements: string[] }
  | { id: number; ok: false; message: string; failure: ParseFailure };

/**
 * Before its result, a request may get parts of the plan's snapshot, sent
 * while the worker reads on; the result's snapshot is then the last part.
 */
export interface ParsePart {
  id: number;
  part: ArrayBuffer;
}

export type ParseReply = ParseResult | ParsePart;
