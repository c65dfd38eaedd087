// The low-level calls into the shell. Everything the page asks of the native side goes
// through one `ShellBridge`; tests hand the host a double of it instead.
import { createShellFetch, type ShellFetch } from './httpClient';
import { workerAnswerReader, type AnswerReader } from './answerReader';
import { OFF_PAGE_ANSWER_BYTES } from './config';
import { ipcInvoke, ipcSend, ipcValue, type InvokeOptions, type IpcFetch } from './ipc';
import { shellEventHub, type ShellEventHandler, type ShellEventHub, type StopListening } from './shellEvents';

export type { ShellEvent, ShellEventHandler, StopListening } from './shellEvents';
export type { ShellFetch } from './httpClient';

/** Raw bytes as the shell answers them (a buffer) or as the page holds them. */
export type Bytes = Uint8Array | ArrayBuffer;
export type ClipboardImage = Bytes | Blob;

export interface ShellBridge {
  /** Runs a command with JSON arguments; rejects with the shell's error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<T>;
  /** Runs a command that takes raw bytes as its body, with request headers. */
  invokeBytes<T = unknown>(command: string, body: Bytes, headers?: Record<string, string>): Promise<T>;
  /** Listens to a shell event; resolves with the function that stops listening. */
  listen<T = unknown>(event: string, handler: ShellEventHandler<T>): Promise<StopListening>;
  /** Opens an address with the system's handler, within the opener's scope. */
  openUrl(url: string): Promise<void>;
  /** A web request performed by the shell's HTTP client. */
  fetch: ShellFetch;
  randomId(): string;
  /** Puts an image (encoded bytes, e.g. PNG) on the system clipboard. */
  writeImage(image: ClipboardImage): Promise<void>;
  writeText(text: string): Promise<void>;
}

export const OPEN_URL_COMMAND = 'plugin:opener|open_url';
export const WRITE_TEXT_COMMAND = 'plugin:clipboard-manager|write_text';
export const WRITE_IMAGE_COMMAND = 'plugin:clipboard-manager|write_image';

export interface IpcShellBridgeOptions {
  /** The request function that reaches the `ipc` scheme (the page's own fetch). */
  send?: IpcFetch;
  /** Where the shell's event entry point is installed (the page's global object). */
  events?: ShellEventHub;
  /**
   * Who fetches raw-byte answers expected above OFF_PAGE_ANSWER_BYTES (default:
   * the bundled worker, where the page has one); null: the page itself.
   */
  answers?: AnswerReader | null;
}

function asUint8Array(bytes: Bytes): Uint8Array {
  return bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
}

export function createIpcShellBridge(options: IpcShellBridgeOptions = {}): ShellBridge {
  const send: IpcFetch = options.send ?? ((url, init) => globalThis.fetch(url, init));
  const events = options.events ?? shellEventHub();

  const onPage = (command: string, args: Record<string, unknown>, options: InvokeOptions) =>
    ipcInvoke(send, command, args, options);
  const answers = options.answers === undefined ? workerAnswerReader(onPage) : options.answers;

  const invoke = async <T>(
    command: string,
    args: Record<string, unknown> = {},
    options: InvokeOptions = {},
  ): Promise<T> => {
    const offPage = answers !== null && (options.expectedBytes ?? 0) > OFF_PAGE_ANSWER_BYTES;
    return (await (offPage ? answers.invoke : onPage)(command, args, options)) as T;
  };

  const invokeBytes = async <T>(
    command: string,
    body: Bytes,
    headers: Record<string, string> = {},
  ): Promise<T> => {
    const response = await ipcSend(send, command, {
      headers: { ...headers, 'content-type': 'application/octet-stream' },
      body: asUint8Array(body) as BodyInit,
    });
    return (await ipcValue(response)) as T;
  };

  return {
    invoke,
    invokeBytes,
    listen: async <T>(event: string, handler: ShellEventHandler<T>) =>
      events.listen(event, handler as ShellEventHandler),
    openUrl: async (url) => {
      await invoke(OPEN_URL_COMMAND, { url });
    },
    fetch: createShellFetch(send),
    randomId: () => crypto.randomUUID(),
    writeImage: async (image) => {
      const bytes = image instanceof Blob ? new Uint8Array(await image.arrayBuffer()) : asUint8Array(image);
      await invokeBytes(WRITE_IMAGE_COMMAND, bytes);
    },
    writeText: async (text) => {
      await invoke(WRITE_TEXT_COMMAND, { text });
    },
  };
}

let defaultBridge: ShellBridge | null = null;

/** The page's bridge into the shell, made at first use. */
export function defaultShellBridge(): ShellBridge {
  defaultBridge ??= createIpcShellBridge();
  return defaultBridge;
}

/** The web request function of the shell's HTTP client, as the cloud clients use it. */
export const shellFetch: ShellFetch = (input, init) => defaultShellBridge().fetch(input, init);
