// The page's only way into the schedule core's WebAssembly module.
//
// Values (plans, and later sessions and models) live in the core's memory.
// The page holds them through handle objects: the same core value always comes
// back as the same object while it is held, so `===` tells change. Every
// handle belongs to a `HandleScope` (one per open document); closing the scope
// releases what it holds. Views read the rows they show through the handle;
// nothing copies a whole plan across on every change. docs/bridge.md has the
// full picture and the pattern for adding an area.
import createScheduleCore from '../gen/schedule-core.mjs';

declare const __CORE_WASM_URL__: string;

/**
 * The module's raw exports: plain C functions over integers and addresses.
 * Each area's module declares its own exports into this interface (see
 * plan.ts and xml.ts), beside the functions that wrap them.
 */
export interface CoreModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(address: number): void;
  UTF8ToString(address: number, maxBytes?: number): string;
  _vx_core_version(): number;
  _vx_release(handle: number): void;
  _vx_hold(handle: number): number;
  _vx_held_count(): number;
  _vx_result_size(): number;
  _vx_error_text(): number;
  _vx_error_code(): number;
  _vx_no_room(bytes: number): number;
}

/**
 * Why the core refused a call: the rules refused it, the text is not a plan,
 * text read where it lay was not well formed, or the memory cannot hold what
 * the work needs (nothing is wrong with the input then: it may pass another
 * time).
 */
export type RefusalCode = 'refused' | 'unreadable' | 'spoiled' | 'noRoom';

// In the order of the core's RefusalCode (core/src/base/result.h).
const refusalCodes: readonly RefusalCode[] = ['refused', 'unreadable', 'spoiled', 'noRoom'];

/** A refusal of the core, with its sentence as the message. */
export class CoreRefusal extends Error {
  constructor(
    message: string,
    readonly code: RefusalCode,
  ) {
    super(message);
  }
}

/** Raised when a handle is used after its scope was closed. */
export class ReleasedHandleError extends Error {
  constructor() {
    super('The plan is no longer open.');
    this.name = 'ReleasedHandleError';
  }
}

/**
 * A value the page holds in the core. Areas derive their handles from it. A
 * handle may keep other values (a session keeps its plan and chart model):
 * those holds go when the handle itself is released.
 */
export class CoreHandle {
  #released = false;
  #kept: number[] = [];
  constructor(
    readonly core: ScheduleCore,
    readonly id: number,
  ) {}
  get released(): boolean {
    return this.#released;
  }
  /**
   * The handle number for a call into the core; throws ReleasedHandleError
   * once the value was released. Every use of a handle goes through it.
   */
  get live(): number {
    if (this.#released) throw new ReleasedHandleError();
    return this.id;
  }
  /** @internal Files a hold this handle keeps for another value. */
  keep(id: number): void {
    this.#kept.push(id);
  }
  /** @internal Marks the handle released; answers the holds it kept. */
  markReleased(): number[] {
    this.#released = true;
    const kept = this.#kept;
    this.#kept = [];
    return kept;
  }
}

/** What one document holds in the core; `close` releases all of it. */
export class HandleScope {
  readonly #held = new Set<number>();
  #closed = false;
  constructor(private readonly core: ScheduleCore) {}

  get closed(): boolean {
    return this.#closed;
  }
  get size(): number {
    return this.#held.size;
  }

  /**
   * @internal Files a hold the core just answered for `id`: 'added' when the
   * scope keeps it; 'duplicate' when the scope already held the value, and
   * 'closed' when the scope is closed; in both of those the caller undoes the
   * hold in the core.
   */
  take(id: number): 'added' | 'duplicate' | 'closed' {
    if (this.#closed) return 'closed';
    if (this.#held.has(id)) return 'duplicate';
    this.#held.add(id);
    return 'added';
  }

  /** Holds a value another scope holds too (a plan two documents show, say). */
  hold<T extends CoreHandle>(handle: T): T {
    if (handle.released) throw new ReleasedHandleError();
    return this.core.adopt(this.core.module._vx_hold(handle.id), this, () => handle);
  }

  /** Releases one value early (a plan dropped from the redo list, say). */
  release(handle: CoreHandle): void {
    if (this.#held.delete(handle.id)) this.core.releaseHold(handle.id);
  }

  close(): void {
    if (this.#closed) return;
    this.#closed = true;
    for (const id of this.#held) this.core.releaseHold(id);
    this.#held.clear();
  }
}

/** The loaded core: memory helpers, errors and handle identity. */
export class ScheduleCore {
  readonly #objects = new Map<number, { handle: CoreHandle; holds: number }>();
  readonly #decoder = new TextDecoder();
  readonly #encoder = new TextEncoder();

  constructor(readonly module: CoreModule) {}

  openScope(): HandleScope {
    return new HandleScope(this);
  }

  /** How many values the page holds in the core (for tests and diagnostics). */
  heldCount(): number {
    return this.module._vx_held_count();
  }

  /**
   * The handle object for a hold the core just answered: the existing object
   * when the value is already held, else a new one made by `make`.
   */
  adopt<T extends CoreHandle>(id: number, scope: HandleScope, make: (id: number) => T): T {
    let entry = this.#objects.get(id);
    const taken = scope.take(id);
    if (taken !== 'added') {
      // One hold per scope: the core's extra hold is undone at once.
      this.module._vx_release(id);
      if (entry) return entry.handle as T;
      const stillborn = make(id);
      this.#releaseKept(stillborn);
      return stillborn;
    }
    if (!entry) {
      entry = { handle: make(id), holds: 0 };
      this.#objects.set(id, entry);
    }
    entry.holds += 1;
    return entry.handle as T;
  }

  /**
   * The handle object for a hold the core just answered for a value that
   * `keeper` keeps (a session's plan): released when the keeper is.
   */
  adoptKept<T extends CoreHandle>(id: number, keeper: CoreHandle, make: (id: number) => T): T {
    if (id === 0) throw new Error(this.errorText());
    let entry = this.#objects.get(id);
    if (!entry) {
      entry = { handle: make(id), holds: 0 };
      this.#objects.set(id, entry);
    }
    entry.holds += 1;
    keeper.keep(id);
    return entry.handle as T;
  }

  /** @internal One scope (or keeping handle) lets go of `id`. */
  releaseHold(id: number): void {
    this.module._vx_release(id);
    const entry = this.#objects.get(id);
    if (!entry) return;
    entry.holds -= 1;
    if (entry.holds <= 0) this.#forget(id);
  }

  #forget(id: number): void {
    const entry = this.#objects.get(id);
    this.#objects.delete(id);
    if (entry) this.#releaseKept(entry.handle);
  }

  #releaseKept(handle: CoreHandle): void {
    for (const kept of handle.markReleased()) this.releaseHold(kept);
  }

  /**
   * Calls `fn` with input bytes placed in the core's memory. Throws a
   * CoreRefusal (noRoom) when the memory cannot hold them: nothing is placed.
   */
  withBytes<T>(bytes: Uint8Array, fn: (address: number, size: number) => T): T {
    // A length past 32 bits would wrap into a small allocation.
    const address = bytes.length > 0xffff_ffff ? 0 : this.module._malloc(Math.max(1, bytes.length));
    if (address === 0) {
      this.module._vx_no_room(bytes.length);
      throw this.refusal();
    }
    try {
      this.module.HEAPU8.set(bytes, address);
      return fn(address, bytes.length);
    } finally {
      this.module._free(address);
    }
  }

  withText<T>(text: string, fn: (address: number, size: number) => T): T {
    return this.withBytes(this.#encoder.encode(text), fn);
  }

  /** The bytes a call answered at `address`, in place: valid until the next call. */
  resultView(address: number): Uint8Array {
    return this.module.HEAPU8.subarray(address, address + this.module._vx_result_size());
  }

  /** A copy of the bytes a call answered at `address`. */
  resultBytes(address: number): Uint8Array {
    return this.resultView(address).slice();
  }

  /** The text a call answered at `address`. */
  resultText(address: number): string {
    return this.#decoder.decode(this.resultView(address));
  }

  /** The sentence of the last refused call. */
  errorText(): string {
    return this.module.UTF8ToString(this.module._vx_error_text());
  }

  /** The last refused call's sentence and code. */
  refusal(): CoreRefusal {
    return new CoreRefusal(this.errorText(), refusalCodes[this.module._vx_error_code()] ?? 'refused');
  }
}

let loading: Promise<ScheduleCore> | null = null;
let fetching: Promise<ArrayBuffer> | null = null;
let compiling: Promise<WebAssembly.Module> | null = null;

/** The bytes of the core's module, fetched once per page. */
export function fetchCoreBytes(wasmUrl: string = __CORE_WASM_URL__): Promise<ArrayBuffer> {
  fetching ??= fetch(wasmUrl).then((response) => {
    if (!response.ok) throw new Error(`The core's module could not be loaded (status ${response.status}).`);
    return response.arrayBuffer();
  });
  return fetching;
}

/**
 * The core's module compiled once per page: the page's core is made from it,
 * and so is the parse worker's, which then neither fetches nor compiles it
 * again while a file is on its way to it.
 */
export function compileCore(bytes: Promise<ArrayBuffer> = fetchCoreBytes()): Promise<WebAssembly.Module> {
  // From the bytes, not the response: the shell's asset scheme does not give
  // the response the media type a streaming compile insists on.
  compiling ??= bytes.then((module) => WebAssembly.compile(module));
  return compiling;
}

type ReceiveInstance = (instance: WebAssembly.Instance) => void;

/**
 * Loads the core once per page (or worker); from `compiled` when given, else
 * from the module at `wasmUrl`.
 */
export function loadCore(
  wasmUrl: string = __CORE_WASM_URL__,
  compiled?: Promise<WebAssembly.Module>,
): Promise<ScheduleCore> {
  if (loading) return loading;
  let failed: (error: unknown) => void = () => {};
  const failure = new Promise<never>((_, reject) => (failed = reject));
  const instantiateWasm = (imports: WebAssembly.Imports, receive: ReceiveInstance) => {
    compiled!
      .then((module) => WebAssembly.instantiate(module, imports))
      .then(receive)
      .catch(failed);
    return {};
  };
  const created = createScheduleCore({
    locateFile: () => wasmUrl,
    ...(compiled ? { instantiateWasm } : {}),
  }) as Promise<CoreModule>;
  loading = Promise.race([created, failure]).then((module) => new ScheduleCore(module));
  return loading;
}

export function coreVersion(core: ScheduleCore): string {
  return core.module.UTF8ToString(core.module._vx_core_version());
}
