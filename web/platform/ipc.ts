// The page's side of the command channel: every shell command is a POST to the `ipc`
// scheme, answered with JSON, raw bytes or one error text.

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
