// The page's Project XML parser: sends each file to one background worker
// that runs the core's reader, and adopts the plan the worker answers into the
// page's core without parsing the XML again. Requests and replies are matched
// by id, so several parses may be in flight and settle in any order.
import { loadCore, type HandleScope, type ScheduleCore } from '../core/bridge';
import type { PlanHandle } from '../core/plan';
import {
  adoptPlanSnapshot,
  readProjectXml,
  ReadRefused,
  startPlanAdoption,
  type PlanAdoption,
  type ReadPlan,
} from '../core/xml';
import { messageOf, ParseError } from './parseError';
import type { ParseReply, ParseRequest, ParseResult } from './protocol';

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
  dispose(): void;
}

/** The part of a Worker the parser uses. */
export interface ParseWorker {
  postMessage(message: ParseRequest, transfer: Transferable[]): void;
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
}

function pageCore(): Promise<ParserCore> {
  return loadCore().then((core: ScheduleCore) => ({
    adopt: (snapshot, scope) => adoptPlanSnapshot(core, snapshot, scope),
    read: (bytes, scope) => readProjectXml(core, bytes, scope),
    startAdoption: () => startPlanAdoption(core),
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
}

interface Pending {
  resolve(parsed: ParsedPlan): void;
  reject(error: ParseError): void;
  scope: HandleScope;
  /** The adoption of the snapshot's parts so far, once the first part came. */
  adoption?: Promise<PlanAdoption>;
}

/** Gives up the adoption of a parse that will not finish. */
function cancelAdoption(waiting: Pending): void {
  waiting.adoption?.then(
    (adoption) => adoption.cancel(),
    () => {},
  );
}

function defaultWorkerFactory(): (() => ParseWorker) | null {
  const url = typeof __PARSE_WORKER_URL__ === 'string' ? __PARSE_WORKER_URL__ : '';
  if (typeof Worker === 'undefined' || !url) return null;
  return () => new Worker(url, { type: 'module' }) as unknown as ParseWorker;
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
  const createWorker = options.createWorker === undefined ? defaultWorkerFactory() : options.createWorker;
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
  function takePart(part: ArrayBuffer, waiting: Pending): void {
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

  async function settle(reply: ParseResult, waiting: Pending): Promise<void> {
    if (!reply.ok) {
      cancelAdoption(waiting);
      waiting.reject(new ParseError(reply.message));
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
      if ('part' in reply) {
        takePart(reply.part, waiting);
        return;
      }
      pending.delete(reply.id);
      void settle(reply, waiting);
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

  async function parseInPage(input: ParseInput, scope: HandleScope): Promise<ParsedPlan> {
    let read: ReadPlan;
    try {
      read = (await core()).read(toBytes(input), scope);
    } catch (error) {
      if (error instanceof ReadRefused) throw new ParseError(error.message);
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
      const id = ++nextId;
      const running = worker;
      return new Promise<ParsedPlan>((resolve, reject) => {
        pending.set(id, { resolve, reject, scope });
        const bytes = toBuffer(input);
        running.postMessage({ id, bytes }, [bytes]);
      });
    },
    dispose() {
      failAll('The parser was closed.');
      stopWorker();
    },
  };
}
