// The parse worker: reads Project XML with the core's reader in its own copy
// of the WebAssembly module and answers each request with the plan's snapshot
// (its parts sent while the file is read, the last part with the reply); and
// writes the page's plans, which arrive as snapshots, as Project XML.
// Requests are handled one at a time, in arrival order.
//
// A failure of the module itself (a trap, or a module that cannot load) is a
// failure of the worker, not of one request: it is rethrown outside any
// handler so the page's error handler sees it, fails every pending request
// and starts a fresh worker for the next one. A trap while a file is read is
// answered instead, with the file's bytes (ParseTrapped): the page then reads
// the file once more in a fresh worker, since such a trap has been seen to
// pass. A module that trapped is never used again.
import { CoreRefusal, loadCore, type HandleScope, type ScheduleCore } from '../core/bridge';
import {
  dropReadPlan,
  ReadRefused,
  readProjectXmlSnapshot,
  startPlanAdoption,
  writeProjectXmlChecked,
  type PlanAdoption,
} from '../core/xml';
import { failureOf, messageOf } from './parseError';
import {
  HANDED_CORE_WORKER,
  type ParsePart,
  type ParseRequest,
  type ParseResult,
  type ParseTrapped,
  type WorkerMessage,
  type WorkerRequest,
  type WritePart,
  type WriteRequest,
  type WriteResult,
} from './protocol';

declare const self: DedicatedWorkerGlobalScope;

let queue: Promise<void> = Promise.resolve();
let broken = false;

// The module is loaded as soon as the worker starts, while the page is still
// waiting for a file: the first parse then finds it ready. A worker the page
// hands its compiled module to instantiates that one (its first message);
// any other fetches and compiles its own. A failure to load surfaces at the
// first request.
let handOver: (module: WebAssembly.Module | null) => void = () => {};
const coreReady =
  self.name === HANDED_CORE_WORKER
    ? new Promise<WebAssembly.Module | null>((resolve) => (handOver = resolve)).then((module) =>
        module ? loadCore(undefined, Promise.resolve(module)) : loadCore(),
      )
    : loadCore();
coreReady.catch(() => {});

function failWorker(error: unknown): void {
  broken = true;
  setTimeout(() => {
    throw error;
  });
}

// The read placed a copy of the bytes in the module, so the request's own
// are as they came: they go back for the page's next try. The requests
// queued behind this one are not read; the page ends this worker.
function answerTrap(request: ParseRequest, error: WebAssembly.RuntimeError): void {
  broken = true;
  const reply: ParseTrapped = {
    id: request.id,
    trapped: `${error.name}: ${error.message}`,
    bytes: request.bytes,
  };
  self.postMessage(reply, [request.bytes]);
}

function read(core: ScheduleCore, request: ParseRequest): void {
  let reply: ParseResult;
  try {
    // The snapshot's parts go to the page while the file is read, so that the
    // page adopts them meanwhile.
    const sendPart = (part: ArrayBuffer) =>
      self.postMessage({ id: request.id, part } satisfies ParsePart, [part]);
    const { snapshot, sourceElements } = readProjectXmlSnapshot(
      core,
      new Uint8Array(request.bytes),
      sendPart,
    );
    reply = { id: request.id, ok: true, snapshot, sourceElements };
  } catch (error) {
    if (error instanceof WebAssembly.RuntimeError) return answerTrap(request, error);
    if (!(error instanceof ReadRefused)) throw error;
    reply = { id: request.id, ok: false, message: error.message, failure: failureOf(error) };
  }
  self.postMessage(reply, reply.ok ? [reply.snapshot] : []);
  if (reply.ok) dropReadPlan(core);
}

/** The writes whose snapshot is arriving: the page's plan, adopted part by part. */
interface Write {
  scope: HandleScope;
  adoption: PlanAdoption;
  /** The first refusal met on the way, told with the reply. */
  refused: string | null;
}
const writes = new Map<number, Write>();

function writeFor(core: ScheduleCore, id: number): Write {
  let write = writes.get(id);
  if (!write) {
    write = { scope: core.openScope(), adoption: startPlanAdoption(core), refused: null };
    writes.set(id, write);
  }
  return write;
}

function writePart(core: ScheduleCore, request: WritePart): void {
  const write = writeFor(core, request.id);
  if (write.refused !== null) return;
  try {
    write.adoption.add(request.snapshotPart);
  } catch (error) {
    if (!(error instanceof CoreRefusal)) throw error;
    write.refused = error.message;
  }
}

function writeLast(core: ScheduleCore, request: WriteRequest): void {
  const write = writeFor(core, request.id);
  writes.delete(request.id);
  let reply: WriteResult;
  try {
    if (write.refused !== null) throw new CoreRefusal(write.refused, 'unreadable');
    const plan = write.adoption.finish(request.snapshotLast, write.scope);
    const written = writeProjectXmlChecked(plan, request.sourceElements);
    const xml = written.bytes.buffer as ArrayBuffer;
    reply = {
      id: request.id,
      ok: true,
      xml,
      elementNames: written.elementNames,
      fieldLoss: written.fieldLoss,
    };
  } catch (error) {
    if (!(error instanceof CoreRefusal)) throw error;
    write.adoption.cancel();
    reply = { id: request.id, ok: false, message: messageOf(error) };
  } finally {
    write.scope.close();
  }
  self.postMessage(reply, reply.ok ? [reply.xml] : []);
}

async function handle(request: WorkerRequest): Promise<void> {
  if (broken) return;
  let core;
  try {
    core = await coreReady;
  } catch (error) {
    failWorker(error);
    return;
  }
  try {
    if ('bytes' in request) read(core, request);
    else if ('snapshotPart' in request) writePart(core, request);
    else writeLast(core, request);
  } catch (error) {
    failWorker(error);
  }
}

self.onmessage = (event: MessageEvent<WorkerMessage>) => {
  const request = event.data;
  if ('coreModule' in request) handOver(request.coreModule);
  else queue = queue.then(() => handle(request));
};
