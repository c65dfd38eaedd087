// The page's side of the command channel: every shell command is a POST to the `ipc`
// scheme, answered with JSON, raw bytes or one error text. Used from the page
// and from the answer reader's worker alike, so it touches no page global.
import { ANSWER_MOST_PARTS, ANSWER_PART_BYTES, ANSWER_PART_HEADER } from './config';

export const IPC_BASE = 'ipc://localhost/';

export type IpcFetch = (url: string, init: RequestInit) => Promise<Response>;

export function ipcUrl(command: string): string {
  return IPC_BASE + encodeURIComponent(command);
}

function mediaType(response: Response): string {
  return (response.headers.get('content-type') ?? '').split(';')[0]!.trim().toLowerCase();
}

/**
 * Sends one command and answers the shell's successful response; a refusal rejects with
 * the shell's error text as a plain string, which is what every caller shows or matches.
 */
export async function ipcSend(send: IpcFetch, command: string, init: RequestInit): Promise<Response> {
  const response = await send(ipcUrl(command), { ...init, method: 'POST' });
  if (response.status === 200) return response;
  const text = await response.text().catch(() => '');
  throw text !== '' ? text : `The shell refused ${command} (status ${response.status})`;
}

/** The value of a successful answer: JSON (null for nothing) or the raw bytes. */
export async function ipcValue(response: Response): Promise<unknown> {
  const type = mediaType(response);
  if (type === 'application/octet-stream') return response.arrayBuffer();
  if (type === 'application/json') {
    const text = await response.text();
    return text === '' ? null : JSON.parse(text);
  }
  throw `The shell answered with an unexpected content type "${type}"`;
}

/** The bytes of `whole` the shell answers to one part: its cut of an answer of whole's size. */
function partSlot(whole: Uint8Array, parts: number, index: number): Uint8Array {
  const each = Math.ceil(whole.length / parts);
  const start = Math.min(whole.length, index * each);
  return whole.subarray(start, Math.min(whole.length, start + each));
}

/**
 * Reads a raw answer into `slot` as it arrives, so the bytes are copied once,
 * into the room they end in; false when they do not fill it exactly.
 */
async function readInto(response: Response, slot: Uint8Array): Promise<boolean> {
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length === slot.length) slot.set(bytes);
    return bytes.length === slot.length;
  }
  const reader = response.body.getReader();
  let at = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return at === slot.length;
    if (at + value.length > slot.length) {
      await reader.cancel();
      return false;
    }
    slot.set(value, at);
    at += value.length;
  }
}

/** What ipcValueInParts answers when the bytes were not of the size expected. */
const OTHER_SIZE = Symbol('other size');

/**
 * One command asked for as `parts` requests at once, each naming its part in
 * the header `partHeader`; the shell runs the command once and answers each
 * request with its slice of the raw bytes, read here into one buffer of
 * `expectedBytes` (fresh memory is slow to touch first: one buffer, not a
 * slice each and then their join). An answer that is not raw bytes comes
 * whole with every part; the first is taken. Bytes of another size (the file
 * changed since its size was told) answer OTHER_SIZE.
 */
async function ipcValueInParts(
  send: IpcFetch,
  command: string,
  init: RequestInit & { headers: Record<string, string> },
  parts: number,
  expectedBytes: number,
): Promise<unknown> {
  const answer = crypto.randomUUID();
  const whole = new Uint8Array(expectedBytes);
  const placed = await Promise.all(
    Array.from({ length: parts }, async (_, index) => {
      const headers = { ...init.headers, [ANSWER_PART_HEADER]: `${answer} ${index} ${parts}` };
      const response = await ipcSend(send, command, { ...init, headers });
      if (mediaType(response) !== 'application/octet-stream') return { value: await ipcValue(response) };
      return { fits: await readInto(response, partSlot(whole, parts, index)) };
    }),
  );
  const other = placed.find((part) => 'value' in part);
  if (other) return other.value;
  return placed.every((part) => part.fits) ? whole.buffer : OTHER_SIZE;
}

export interface InvokeOptions {
  /**
   * A raw-byte answer of about this many bytes (a file's size as the shell
   * told it): a large one is asked for in parts side by side.
   */
  expectedBytes?: number;
}

/** How many parts an answer of `bytes` is asked for in. */
export function answerPartsFor(bytes: number | undefined): number {
  if (!bytes || bytes <= ANSWER_PART_BYTES) return 1;
  return Math.min(ANSWER_MOST_PARTS, Math.ceil(bytes / ANSWER_PART_BYTES));
}

/** Runs a command with JSON arguments: its value, or a rejection with the shell's text. */
export async function ipcInvoke(
  send: IpcFetch,
  command: string,
  args: Record<string, unknown> = {},
  options: InvokeOptions = {},
): Promise<unknown> {
  const init = { headers: { 'content-type': 'application/json' }, body: JSON.stringify(args) };
  const parts = answerPartsFor(options.expectedBytes);
  if (parts > 1) {
    const value = await ipcValueInParts(send, command, init, parts, options.expectedBytes!);
    // Asked for again as one answer, whatever its size now.
    if (value !== OTHER_SIZE) return value;
  }
  return ipcValue(await ipcSend(send, command, init));
}
