// The two messages between the page and the parse worker. The file's bytes go
// to the worker, and the plan's snapshot comes back, as transferred buffers:
// neither side copies them, and the worker decodes the bytes by their
// byte-order mark exactly as decodeScheduleText would.

export interface ParseRequest {
  id: number;
  bytes: ArrayBuffer;
}

export type ParseReply =
  | { id: number; ok: true; snapshot: ArrayBuffer; sourceElements: string[] }
  | { id: number; ok: false; message: string };
