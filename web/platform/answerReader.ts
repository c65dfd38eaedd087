// Large raw-byte answers of the shell (a file's bytes) are fetched by a worker
// of their own. The web view hands an answer over 8 KiB a turn of the thread
// that asked for it: asked for by the page, a 9 MB file held the page's thread
// in turns for a tenth of a second and a 90 MB one for over a second, time the
// page needs for the open's other work. The worker's requests belong to the
// page (the same web view, the page's own origin), so the shell checks them
// exactly as it checks the page's own; the bytes come back to the page as one
// transferred buffer, without a copy.
import { ipcInvoke, type InvokeOptions, type IpcFetch } from './ipc';

/** One command the worker runs, matched to its reply by id. */
export interface AnswerRequest {
  id: number;
  command: string;
  args: Record<string, unknown>;
  options: InvokeOptions;
}

/**
 * The command's value (raw bytes are transferred), the shell's refusal as its
 * own text, or a failure of the request itself (the channel could not be reached).
 */
export type AnswerReply =
  | { id: number; ok: true; value: unknown }
  | { id: number; ok: false; refusal: string }
  | { id: number; ok: false; failure: string };

/** What the worker answers to one request, whose commands it sends with `send`. */
export async function replyTo(
  send: IpcFetch,
  { id, command, args, options }: AnswerRequest,
): Promise<AnswerReply> {
  try {
    return { id, ok: true, value: await ipcInvoke(send, command, args, options) };
  } catch (error) {
    // The channel rejects with the shell's own text; anything else is a failure of the request.
    if (typeof error === 'string') return { id, ok: false, refusal: error };
    return { id, ok: false, failure: error instanceof Error ? error.message : String(error) };
  }
}

/** The part of a Worker the reader uses. */
export interface AnswerWorker {
  postMessage(message: AnswerRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<AnswerReply>) => void) | null;
  onerror: ((event: Event) => void) | null;
}

export type Invoke = (
  command: string,
  args: Record<string, unknown>,
  options: InvokeOptions,
) => Promise<unknown>;

export interface AnswerReader {
  /** As the bridge's invoke: rejects with the shell's text when the shell refuses. */
  invoke: Invoke;
}

interface Waiting {
  request: AnswerRequest;
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

/**
 * A reader over one worker, started with the reader. A worker that fails
 * (its script would not load, say) is not used again: what it had pending, and
 * every later request, is asked for on the page by `onPage` instead.
 */
export function createAnswerReader(makeWorker: () => AnswerWorker, onPage: Invoke): AnswerReader {
  const pending = new Map<number, Waiting>();
  let worker: AnswerWorker | null = null;
  let failed = false;
  let nextId = 0;

  function settle({ data: reply }: MessageEvent<AnswerReply>): void {
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.ok) waiting.resolve(reply.value);
    else if ('refusal' in reply) waiting.reject(reply.refusal);
    else waiting.reject(new Error(reply.failure));
  }

  function giveUpWorker(event: Event): void {
    event.preventDefault();
    failed = true;
    worker?.terminate();
    worker = null;
    const left = [...pending.values()];
    pending.clear();
    for (const { request, resolve, reject } of left) {
      onPage(request.command, request.args, request.options).then(resolve, reject);
    }
  }

  function running(): AnswerWorker | null {
    if (worker || failed) return worker;
    try {
      worker = makeWorker();
    } catch {
      failed = true;
      return null;
    }
    worker.onmessage = settle;
    worker.onerror = giveUpWorker;
    return worker;
  }

  // Started with the reader, so that its script has loaded by the first file,
  // which at launch is asked for while the page is still starting.
  running();

  return {
    invoke(command, args, options) {
      const to = running();
      if (!to) return onPage(command, args, options);
      const request: AnswerRequest = { id: ++nextId, command, args, options };
      return new Promise((resolve, reject) => {
        pending.set(request.id, { request, resolve, reject });
        to.postMessage(request);
      });
    },
  };
}

declare const __ANSWER_WORKER_URL__: string | undefined;

/** The page's reader over the bundled worker; null where the page has none (tests' pages). */
export function workerAnswerReader(onPage: Invoke): AnswerReader | null {
  const url = typeof __ANSWER_WORKER_URL__ === 'string' ? __ANSWER_WORKER_URL__ : '';
  if (!url || typeof Worker === 'undefined') return null;
  return createAnswerReader(() => new Worker(url, { type: 'module' }) as unknown as AnswerWorker, onPage);
}
