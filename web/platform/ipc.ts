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

/**
 * One command asked for as `parts` requests at once, each naming its part in
 * the header `partHeader`; the shell runs the command once and answers each
 * request with its slice of the raw bytes, joined here in order. An answer
 * that is not raw bytes comes whole with every part; the first is taken.
 */
export async function ipcValueInParts(
  send: IpcFetch,
  command: string,
  init: RequestInit & { headers: Record<string, string> },
  parts: number,
  partHeader: string,
): Promise<unknown> {
  const answer = crypto.randomUUID();
  const values = await Promise.all(
    Array.from({ length: parts }, async (_, index) => {
      const headers = { ...init.headers, [partHeader]: `${answer} ${index} ${parts}` };
      return ipcValue(await ipcSend(send, command, { ...init, headers }));
    }),
  );
  if (!values.every((value) => value instanceof ArrayBuffer)) return values[0];
  const slices = values as ArrayBuffer[];
  const whole = new Uint8Array(slices.reduce((size, slice) => size + slice.byteLength, 0));
  let at = 0;
  for (const slice of slices) {
    whole.set(new Uint8Array(slice), at);
    at += slice.byteLength;
  }
  return whole.buffer;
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
  if (parts > 1) return ipcValueInParts(send, command, init, parts, ANSWER_PART_HEADER);
  return ipcValue(await ipcSend(send, command, init));
}
