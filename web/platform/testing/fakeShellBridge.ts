// A stand-in for the shell in unit tests: commands answer from handlers the test sets,
// every call is recorded in the order it left the page, and events can be sent at will.
import type { Bytes, ClipboardImage, ShellBridge, ShellEventHandler, StopListening } from '../shellBridge';

export type CallKind =
  'invoke' | 'invokeBytes' | 'listen' | 'unlisten' | 'fetch' | 'openUrl' | 'writeText' | 'writeImage';

export interface RecordedCall {
  kind: CallKind;
  /** The command, event name or URL. */
  name: string;
  args?: Record<string, unknown>;
  body?: Uint8Array;
  headers?: Record<string, string>;
  init?: RequestInit;
}

export type CommandHandler = (args: Record<string, unknown>, call: RecordedCall) => unknown;
export type FetchHandler = (request: Request) => Response | Promise<Response>;

export class FakeShellBridge implements ShellBridge {
  readonly calls: RecordedCall[] = [];
  private readonly commands = new Map<string, CommandHandler>();
  private readonly listeners = new Map<string, Set<ShellEventHandler>>();
  private fetchHandler: FetchHandler = () => new Response(null, { status: 204 });
  private ids = 0;
  /** Listening completes only once this settles, as a round trip to a real shell would. */
  listenGate: Promise<unknown> = Promise.resolve();

  /** Answers `command` with the handler's value; a thrown value becomes the rejection. */
  on(command: string, handler: CommandHandler): this {
    this.commands.set(command, handler);
    return this;
  }

  answer(command: string, value: unknown): this {
    return this.on(command, () => value);
  }

  fail(command: string, text: string): this {
    return this.on(command, () => {
      throw text;
    });
  }

  onFetch(handler: FetchHandler): this {
    this.fetchHandler = handler;
    return this;
  }

  /** Sends a shell event to the current listeners, as the shell does. */
  emit(event: string, payload: unknown = null): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler({ payload });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  /** The recorded calls as short texts ("invoke app_version"), for order checks. */
  log(): string[] {
    return this.calls.map((call) => `${call.kind} ${call.name}`);
  }

  invocations(command: string): RecordedCall[] {
    return this.calls.filter(
      (call) => (call.kind === 'invoke' || call.kind === 'invokeBytes') && call.name === command,
    );
  }

  fetches(): RecordedCall[] {
    return this.calls.filter((call) => call.kind === 'fetch');
  }

  private async run(call: RecordedCall): Promise<unknown> {
    this.calls.push(call);
    const handler = this.commands.get(call.name);
    if (!handler) throw `Command ${call.name} not found`;
    return handler(call.args ?? {}, call);
  }

  invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.run({ kind: 'invoke', name: command, args }) as Promise<T>;
  }

  invokeBytes<T = unknown>(command: string, body: Bytes, headers: Record<string, string> = {}): Promise<T> {
    const bytes = body instanceof Uint8Array ? body : new Uint8Array(body);
    return this.run({ kind: 'invokeBytes', name: command, body: bytes, headers }) as Promise<T>;
  }

  async listen<T = unknown>(event: string, handler: ShellEventHandler<T>): Promise<StopListening> {
    this.calls.push({ kind: 'listen', name: event });
    await this.listenGate;
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    const entry = handler as ShellEventHandler;
    set.add(entry);
    return () => {
      this.calls.push({ kind: 'unlisten', name: event });
      set.delete(entry);
    };
  }

  async openUrl(url: string): Promise<void> {
    await this.run({ kind: 'openUrl', name: 'plugin:opener|open_url', args: { url } });
  }

  fetch = async (input: string | URL | Request, init?: RequestInit): Promise<Response> => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    this.calls.push({ kind: 'fetch', name: url, init: init ?? {} });
    // Built after recording, so that an address the web cannot parse is still seen.
    return this.fetchHandler(new Request(input, init));
  };

  randomId(): string {
    this.ids += 1;
    return `00000000-0000-4000-8000-${String(this.ids).padStart(12, '0')}`;
  }

  async writeImage(image: ClipboardImage): Promise<void> {
    const bytes =
      image instanceof Blob
        ? new Uint8Array(await image.arrayBuffer())
        : new Uint8Array(image as ArrayBuffer);
    await this.run({ kind: 'writeImage', name: 'plugin:clipboard-manager|write_image', body: bytes });
  }

  async writeText(text: string): Promise<void> {
    await this.run({ kind: 'writeText', name: 'plugin:clipboard-manager|write_text', args: { text } });
  }
}

/** A settings store kept in memory behind `store_get` and `store_set`. */
export function withMemoryStore(
  bridge: FakeShellBridge,
  initial: Record<string, string> = {},
): Map<string, string> {
  const store = new Map(Object.entries(initial));
  bridge.on('store_get', (args) => store.get(String(args.key)) ?? null);
  bridge.on('store_set', (args) => {
    store.set(String(args.key), String(args.value));
    return null;
  });
  return store;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets every queued promise callback run (a timer turn runs after all microtasks). */
export async function settle(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
}
