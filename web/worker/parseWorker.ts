// The parse worker: reads Project XML with the core's reader in its own copy
// of the WebAssembly module and answers each request with the plan's snapshot
// (its parts sent while the file is read, the last part with the reply).
// Requests are handled one at a time, in arrival order.
//
// A failure of the module itself (a trap, or a module that cannot load) is a
// failure of the worker, not of one parse: it is rethrown outside any handler
// so the page's error handler sees it, fails every pending parse and starts a
// fresh worker for the next one. A module that trapped is never used again.
import { loadCore } from '../core/bridge';
import { dropReadPlan, ReadRefused, readProjectXmlSnapshot } from '../core/xml';
import { failureOf } from './parseError';
import type { ParsePart, ParseRequest, ParseResult } from './protocol';

declare const self: DedicatedWorkerGlobalScope;

let queue: Promise<void> = Promise.resolve();
let broken = false;

// The module is fetched, compiled and instantiated as soon as the worker
// starts, while the page is still waiting for a file: the first parse then
// finds it ready. A failure to load surfaces at the first request.
const coreReady = loadCore();
coreReady.catch(() => {});

function failWorker(error: unknown): void {
  broken = true;
  setTimeout(() => {
    throw error;
  });
}

async function handle(request: ParseRequest): Promise<void> {
  if (broken) return;
  let core;
  try {
    core = await coreReady;
  } catch (error) {
    failWorker(error);
    return;
  }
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
    if (!(error instanceof ReadRefused)) {
      failWorker(error);
      return;
    }
    reply = { id: request.id, ok: false, message: error.message, failure: failureOf(error) };
  }
  self.postMessage(reply, reply.ok ? [reply.snapshot] : []);
  if (!reply.ok) return;
  try {
    dropReadPlan(core);
  } catch (error) {
    failWorker(error);
  }
}

self.onmessage = (event: MessageEvent<ParseRequest>) => {
  const request = event.data;
  queue = queue.then(() => handle(request));
};
