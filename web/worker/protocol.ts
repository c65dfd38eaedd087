// The messages between the page and the parse worker. The file's bytes go to
// the worker, and the plan's snapshot comes back (in parts, while the worker
// reads, then with the reply), as transferred buffers: neither side copies
// them, and the worker decodes the bytes by their byte-order mark exactly as
// decodeScheduleText would.

export interface ParseRequest {
  id: number;
  bytes: ArrayBuffer;
}

/** The answer to a request. */
export type ParseResult =
  | { id: number; ok: true; snapshot: ArrayBuffer; sourceElements: string[] }
  | { id: number; ok: false; message: string };

/**
 * Before its result, a request may get parts of the plan's snapshot, sent
 * while the worker reads on; the result's snapshot is then the last part.
 */
export interface ParsePart {
  id: number;
  part: ArrayBuffer;
}

export type ParseReply = ParseResult | ParsePart;
