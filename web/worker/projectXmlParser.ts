// The page's Project XML parser: sends each file to one background worker
// that runs the core's reader, and adopts the plan the worker answers into the
// page's core without parsing the XML again. It also writes plans there: the
// page hands the worker a plan's snapshot a step at a time, and the worker
// answers its Project XML, so that writing a large plan never holds the page.
// Requests and replies are matched by id, so several may be in flight and
// settle in any order. A read whose worker trapped is read once more in a
// fresh worker before the open is told it failed.
import { loadCore, type HandleScope, type ScheduleCore } from '../core/bridge';
import type { PlanHandle } from '../core/plan';
import {
  adoptPlanSnapshot,
  readProjectXml,
  ReadRefused,
  startPlanAdoption,
  startPlanSnapshot,
  writeProjectXmlChecked,
  type PlanAdoption,
  type PlanSnapshotWriting,
  type ReadPlan,
  type WrittenXml,
} from '../core/xml';
import { markOpenStep } from '../platform/openMarks';
import { failureOf, messageOf, ParseError } from './parseError';
import {
  HANDED_CORE_WORKER,
  type CoreHandOver,
  type ParseReply,
  type ParseResult,
  type ParseTrapped,
  type WorkerRequest,
  type WriteResult,
} from './protocol';

declare const __PARSE_WORKER_URL__: string;

/** What a parse answers: the plan, held in the caller's scope, and the file's element inventory. */
export interface ParsedPlan {
  plan: PlanHandle;
  sourceElements: string[];
}

/**
 * The file to parse: its raw bytes (an ArrayBuffer is transferred to the
 * worker and detached; a Uint8Array is copied) or its text.
 */
export type ParseInput = ArrayBuffer | Uint8Array | string;

export interface ProjectXmlParser {
  parse(input: ParseInput, scope: HandleScope): Promise<ParsedPlan>;
  /**
   * The Project XML of a plan as a save writes it; given the inventory of the
   * file the plan was read from, with the written text's inventory and the
   * field-loss sentence. The caller keeps the plan held until the first
   * step is taken (at once). Rejects with a ParseError ("failed").
   */
  write(plan: PlanHandle, sourceElements: string[] | null): Promise<WrittenXml>;
  dispose(): void;
}

/** Tasks of a plan's snapshot written in one step of the page: a few milliseconds' work. */
export const SNAPSHOT_STEP_TASKS = 20_000;

/** The part of a Worker the parser uses. */
export interface ParseWorker {
  postMessage(message: WorkerRequest, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ParseReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
}

/** What the parser needs of the page's core. */
export interface ParserCore {
  /** The plan of a snapshot the worker answered, held in `scope`. */
  adopt(snapshot: ArrayBuffer, scope: HandleScope): PlanHandle;
  /** Reads a file in the page itself (no worker). */
  read(bytes: Uint8Array, scope: HandleScope): ReadPlan;
  /**
   * Adopts a snapshot part by part as the worker sends its parts. Without
   * it, the parts are kept and the whole snapshot is adopted at the end.
   */
  startAdoption?(): PlanAdoption;
  /** A plan's snapshot written in steps, for the worker to write. */
  startSnapshot(plan: PlanHandle): PlanSnapshotWriting;
  /** Writes a plan in the page itself (no worker). */
  write(plan: PlanHandle, sourceElements: string[] | null): WrittenXml;
}

function pageCore(): Promise<ParserCore> {
  return loadCore().then((core: ScheduleCore) => ({
    adopt: (snapshot, scope) => adoptPlanSnapshot(core, snapshot, scope),
    read: (bytes, scope) => readProjectXml(core, bytes, scope),
    startAdoption: () => startPlanAdoption(core),
    startSnapshot: (plan) => startPlanSnapshot(plan),
    write: (plan, sourceElements) => writeProjectXmlChecked(plan, sourceElements),
  }));
}

/** A core without part-by-part adoption: the parts wait for the last one. */
function keptParts(core: ParserCore): PlanAdoption {
  const parts: Uint8Array[] = [];
  return {
    add: (part) => void parts.push(new Uint8Array(part)),
    finish(last, scope) {
      const all = [...parts, new Uint8Array(last)];
      const whole = new Uint8Array(all.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const p of all) {
        whole.set(p, at);
        at += p.length;
      }
      return core.adopt(whole.buffer, scope);
    },
    cancel: () => void (parts.length = 0),
  };
}

export interface ParserOptions {
  /** The page's core (default: the page's module). */
  core?: () => Promise<ParserCore>;
  /** Starts a worker; null when the page cannot run one (the parse then runs in the page). */
  createWorker?: (() => ParseWorker) | null;
  /** The page's compiled core, handed to each worker the default factory starts. */
  coreModule?: Promise<WebAssembly.Module>;
}

interface PendingParse {
  kind: 'parse';
  resolve(parsed: ParsedPlan): void;
  reject(error: ParseError): void;
  scope: HandleScope;
  /** The adoption of the snapshot's parts so far, once the first part came. */
  adoption?: Promise<PlanAdoption>;
  /** Whether this is the read's second try, after its first worker trapped. */
  again?: boolean;
}

interface PendingWrite {
  kind: 'write';
  resolve(written: WrittenXml): void;
  reject(error: ParseError): void;
}

type Pending = PendingParse | PendingWrite;

/** Gives up the adoption of a parse that will not finish. */
function cancelAdoption(waiting: Pending): void {
  if (waiting.kind !== 'parse') return;
  waiting.adoption?.then(
    (adoption) => adoption.cancel(),
    () => {},
  );
}

function defaultWorkerFactory(coreModule?: Promise<WebAssembly.Module>): (() => ParseWorker) | null {
  const url = typeof __PARSE_WORKER_URL__ === 'string' ? __PARSE_WORKER_URL__ : '';
  if (typeof Worker === 'undefined' || !url) return null;
  if (!coreModule) return () => new Worker(url, { type: 'module' }) as unknown as ParseWorker;
  return () => {
    const worker = new Worker(url, { type: 'module', name: HANDED_CORE_WORKER });
    // A request posted meanwhile waits in the worker for its core.
    coreModule.then(
      (module) => worker.postMessage({ coreModule: module } satisfies CoreHandOver),
      () => worker.postMessage({ coreModule: null } satisfies CoreHandOver),
    );
    return worker as unknown as ParseWorker;
  };
}

/** The next turn of the page's event loop: whatever waits for the page runs first. */
function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function toBuffer(input: ParseInput): ArrayBuffer {
  if (typeof input === 'string') return new TextEncoder().encode(input).buffer as ArrayBuffer;
  if (input instanceof ArrayBuffer) return input;
  return input.slice().buffer as ArrayBuffer;
}

function toBytes(input: ParseInput): Uint8Array {
  if (typeof input === 'string') return new TextEncoder().encode(input);
  return input instanceof ArrayBuffer ? new Uint8Array(input) : input;
}

export function createProjectXmlParser(options: ParserOptions = {}): ProjectXmlParser {
  const core = options.core ?? pageCore;
  const createWorker =
    options.createWorker === undefined ? defaultWorkerFactory(options.coreModule) : options.createWorker;
  const pending = new Map<number, Pending>();
  let nextId = 0;
  let worker: ParseWorker | null = null;

  function failAll(message: string): void {
    const waiting = [...pending.values()];
    pending.clear();
    for (const p of waiting) {
      cancelAdoption(p);
      p.reject(new ParseError(message, 'failed'));
    }
  }

  function stopWorker(): void {
    worker?.terminate();
    worker = null;
  }

  // A part of the snapshot, adopted at once while the worker reads on. The
  // parts of one parse are chained, so they are adopted in order and before
  // the last one.
  function takePart(part: ArrayBuffer, waiting: PendingParse): void {
    const started =
      waiting.adoption ?? core().then((c) => (c.startAdoption ? c.startAdoption() : keptParts(c)));
    waiting.adoption = started.then((adoption) => {
      try {
        adoption.add(part);
      } catch (error) {
        adoption.cancel();
        throw error;
      }
      return adoption;
    });
    // A damaged part is told when the parse settles.
    waiting.adoption.catch(() => {});
  }

  async function settle(reply: ParseResult, waiting: PendingParse): Promise<void> {
    if (!reply.ok) {
      cancelAdoption(waiting);
      waiting.reject(new ParseError(reply.message, reply.failure));
      return;
    }
    try {
      const plan = waiting.adoption
        ? (await waiting.adoption).finish(reply.snapshot, waiting.scope)
        : (await core()).adopt(reply.snapshot, waiting.scope);
      waiting.resolve({ plan, sourceElements: reply.sourceElements });
    } catch (error) {
      cancelAdoption(waiting);
      // The reader took the file; the page could not take its plan.
      waiting.reject(new ParseError(messageOf(error), 'failed'));
    }
  }

  function startWorker(make: () => ParseWorker): ParseWorker {
    const started = make();
    started.onmessage = (event) => {
      const reply = event.data;
      const waiting = pending.get(reply.id);
      if (!waiting) return;
      if (waiting.kind === 'write') {
        pending.delete(reply.id);
        settleWrite(reply as WriteResult, waiting);
        return;
      }
      if ('trapped' in reply) {
        pending.delete(reply.id);
        readAgain(reply, waiting);
        return;
      }
      if ('part' in reply) {
        if (!waiting.adoption) markOpenStep('first-part');
        takePart(reply.part, waiting);
        return;
      }
      pending.delete(reply.id);
      markOpenStep('last-part');
      void settle(reply as ParseResult, waiting);
    };
    const onFailure = (event: Event) => {
      if (started !== worker) return;
      event.preventDefault();
      const message = (event as Partial<ErrorEvent>).message;
      failAll(typeof message === 'string' && message ? message : 'The parser stopped unexpectedly.');
      stopWorker();
    };
    started.onerror = onFailure;
    started.onmessageerror = onFailure;
    return started;
  }

  // The trapped worker is ended (whatever else it held fails as a failed
  // worker's requests do), and the read goes once to a fresh one, under a new
  // id so that nothing late of the first try is taken for the second.
  function readAgain(reply: ParseTrapped, waiting: PendingParse): void {
    stopWorker();
    failAll(reply.trapped);
    cancelAdoption(waiting);
    if (waiting.again) {
      waiting.reject(new ParseError(reply.trapped, 'failed'));
      return;
    }
    markOpenStep('read-again');
    const retry: PendingParse = { ...waiting, adoption: undefined, again: true };
    ensureWorker();
    if (!worker) {
      parseInPage(reply.bytes, waiting.scope).then(waiting.resolve, waiting.reject);
      return;
    }
    send(worker, retry, reply.bytes);
  }

  function send(running: ParseWorker, waiting: PendingParse, bytes: ArrayBuffer): void {
    const id = ++nextId;
    pending.set(id, waiting);
    running.postMessage({ id, bytes }, [bytes]);
  }

  function settleWrite(reply: WriteResult, waiting: PendingWrite): void {
    if (!reply.ok) {
      waiting.reject(new ParseError(reply.message, 'failed'));
      return;
    }
    const { xml, elementNames, fieldLoss } = reply;
    waiting.resolve({ bytes: new Uint8Array(xml), elementNames, fieldLoss });
  }

  // The plan's snapshot goes to the worker a step at a time, each step a
  // turn of the page of its own; a worker that failed meanwhile (its pending
  // write already rejected) gets no more.
  async function sendSnapshot(
    id: number,
    running: ParseWorker,
    snapshot: PlanSnapshotWriting,
    sourceElements: string[] | null,
  ): Promise<void> {
    try {
      for (;;) {
        if (worker !== running || !pending.has(id)) {
          snapshot.cancel();
          return;
        }
        const part = snapshot.next(SNAPSHOT_STEP_TASKS);
        if (snapshot.done) {
          running.postMessage({ id, snapshotLast: part, sourceElements }, [part]);
          return;
        }
        running.postMessage({ id, snapshotPart: part }, [part]);
        await nextTurn();
      }
    } catch (error) {
      snapshot.cancel();
      const waiting = pending.get(id);
      pending.delete(id);
      waiting?.reject(new ParseError(messageOf(error), 'failed'));
    }
  }

  async function writeInPage(plan: PlanHandle, sourceElements: string[] | null): Promise<WrittenXml> {
    try {
      return (await core()).write(plan, sourceElements);
    } catch (error) {
      throw new ParseError(messageOf(error), 'failed');
    }
  }

  async function parseInPage(input: ParseInput, scope: HandleScope): Promise<ParsedPlan> {
    let read: ReadPlan;
    try {
      read = (await core()).read(toBytes(input), scope);
    } catch (error) {
      if (error instanceof ReadRefused) throw new ParseError(error.message, failureOf(error));
      throw new ParseError(messageOf(error), 'failed');
    }
    return read;
  }

  let makeWorker = createWorker;

  function ensureWorker(): void {
    if (worker || !makeWorker) return;
    try {
      worker = startWorker(makeWorker);
    } catch {
      // The page cannot start workers after all (a policy, say): read here.
      makeWorker = null;
    }
  }

  // The worker starts with the parser, not with the first file: loading and
  // compiling its module then overlaps whatever the page does before the
  // user picks a file. After a failure the next one starts at the next parse.
  ensureWorker();

  return {
    parse(input, scope) {
      ensureWorker();
      if (!worker) return parseInPage(input, scope);
      const running = worker;
      return new Promise<ParsedPlan>((resolve, reject) => {
        send(running, { kind: 'parse', resolve, reject, scope }, toBuffer(input));
      });
    },
    async write(plan, sourceElements) {
      ensureWorker();
      if (!worker) return writeInPage(plan, sourceElements);
      const id = ++nextId;
      const running = worker;
      const written = new Promise<WrittenXml>((resolve, reject) => {
        pending.set(id, { kind: 'write', resolve, reject });
      });
      // Failed before it is handed back (the worker failed meanwhile): told when awaited.
      written.catch(() => {});
      let snapshot: PlanSnapshotWriting;
      try {
        snapshot = (await core()).startSnapshot(plan);
      } catch (error) {
        pending.delete(id);
        throw new ParseError(messageOf(error), 'failed');
      }
      void sendSnapshot(id, running, snapshot, sourceElements);
      return written;
    },
    dispose() {
      failAll('The parser was closed.');
      stopWorker();
    },
  };
}
