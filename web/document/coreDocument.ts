// The document flows over the real schedule core: files read and plans
// written in the parse worker, sessions, plans and models held as handles in
// each document's scope.
import { loadCore, type HandleScope, type ScheduleCore } from '../core/bridge';
import type { ChartModelHandle } from '../core/chartModel';
import type { PlanHandle } from '../core/plan';
import {
  applySessionEdit,
  buildChartModel,
  clearSessionFocus,
  createEditSession,
  criticalRecheck,
  criticalRecheckOfRead,
  hasSavedPlan,
  isSessionDirty,
  markSessionSaved,
  redoSession,
  undoLabel,
  undoSession,
  undoSessionTo,
  type EditOperation as CoreEdit,
  type EditSessionHandle,
} from '../core/session';
import { ParseError } from '../worker/parseError';
import { createProjectXmlParser, type ProjectXmlParser } from '../worker/projectXmlParser';
import { nextPaint } from '../widgets/afterPaint';
import type { DocumentCore } from './documentCore';
import type { ChartModel, DocumentScope, EditSession, Plan, SessionOps } from './sessionPort';

const handleScope = (scope: DocumentScope) => scope as HandleScope;
const planHandleOf = (plan: Plan) => plan as PlanHandle;
const sessionHandleOf = (session: EditSession) => session as EditSessionHandle;

/** The sessions of the core, each held in the scope of its document. */
function coreSessions(): SessionOps {
  const derive = (change: (scope: HandleScope, session: EditSessionHandle) => EditSessionHandle) => {
    return (scope: DocumentScope, session: EditSession) =>
      change(handleScope(scope), sessionHandleOf(session));
  };
  return {
    buildChartModel: (scope, plan) => buildChartModel(handleScope(scope), planHandleOf(plan)),
    createEditSession: (scope, plan, options = {}) =>
      createEditSession(handleScope(scope), planHandleOf(plan), {
        ...('saved' in options ? { saved: null } : {}),
        ...(options.model ? { model: options.model as ChartModelHandle } : {}),
      }),
    applySessionEdit: (scope, session, edit) =>
      applySessionEdit(handleScope(scope), sessionHandleOf(session), edit as unknown as CoreEdit),
    undoSession: derive(undoSession),
    redoSession: derive(redoSession),
    undoSessionTo: (scope, session, plan) =>
      undoSessionTo(handleScope(scope), sessionHandleOf(session), planHandleOf(plan)),
    markSessionSaved: (scope, session, written) =>
      markSessionSaved(handleScope(scope), sessionHandleOf(session), planHandleOf(written)),
    clearSessionFocus: derive(clearSessionFocus),
    isSessionDirty: (session) => isSessionDirty(sessionHandleOf(session)),
    hasSavedPlan: (session) => hasSavedPlan(sessionHandleOf(session)),
    planOf: (_scope, session) => sessionHandleOf(session).plan,
    modelOf: (_scope, session): ChartModel => sessionHandleOf(session).model as ChartModelHandle,
    undoLabel: (session) => undoLabel(sessionHandleOf(session)),
  };
}

/** A typed array as the buffer the parse worker takes over, without a copy when it spans its buffer. */
function transferable(bytes: Uint8Array): ArrayBuffer | Uint8Array {
  const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  return whole && bytes.buffer instanceof ArrayBuffer ? bytes.buffer : bytes;
}

// An open's errands wait for its first paint, or this long at most.
const PAINT_WAIT_MS = 250;

/** How much memory the page's core may grow to, and what opening a plan takes of it. */
export interface MemoryBudget {
  ceiling: number;
  bytesPerTask: number;
}

// The core's module grows its memory up to 2 GiB. Opening a plan (its
// critical path worked out, its session and chart model built) takes about
// 1.2 KB a task beyond the plan as read: a million linked tasks took 1.24 GB.
export const PAGE_MEMORY: MemoryBudget = { ceiling: 2 ** 31, bytesPerTask: 1536 };

/**
 * The document flows' core: the page's module, loaded once, and one parse
 * worker. Everything but opening a scope and reading a file works on values
 * that exist only once the module has loaded.
 */
export interface CoreDocumentOptions {
  load?: () => Promise<ScheduleCore>;
  parser?: ProjectXmlParser;
  memory?: MemoryBudget;
}

export function createCoreDocument(options: CoreDocumentOptions = {}): DocumentCore {
  const load = options.load ?? loadCore;
  const parser = options.parser ?? createProjectXmlParser();
  const memory = options.memory ?? PAGE_MEMORY;
  let loaded: ScheduleCore | null = null;
  const loading = load().then((core) => (loaded = core));
  // A failed load is told by the first open that needs the core.
  loading.catch(() => undefined);
  const core = () => {
    if (!loaded) throw new Error('The schedule core has not loaded.');
    return loaded;
  };
  return {
    sessions: coreSessions(),
    openScope: async () => (await loading).openScope(),
    pin(plan) {
      const pins = core().openScope();
      pins.hold(planHandleOf(plan));
      return () => pins.close();
    },
    read(bytes, scope) {
      // The reader's module cannot make room for a file as large as its whole
      // memory: it would be handed a room too small and write past it.
      if (bytes.length >= memory.ceiling) {
        const size = (bytes.length / 1e9).toFixed(1);
        return Promise.reject(
          new ParseError(`It is ${size} GB, more than the reader has memory for.`, 'failed'),
        );
      }
      return parser.parse(transferable(bytes), handleScope(scope));
    },
    roomToOpen(plan) {
      const tasks = planHandleOf(plan).taskCount();
      // The memory grown so far stands for the memory in use: the core's own
      // free space is not told, so this errs on the side of refusing.
      const left = memory.ceiling - core().module.HEAPU8.buffer.byteLength;
      if (tasks * memory.bytesPerTask <= left) return null;
      return `It has ${tasks.toLocaleString('en-US')} tasks: opening it needs more memory than is left.`;
    },
    recheckCriticalPath: (scope, plan) => criticalRecheck(handleScope(scope), planHandleOf(plan)),
    recheckReadPlan: (scope, plan) => criticalRecheckOfRead(handleScope(scope), planHandleOf(plan)),
    // A timer, not a message to itself: the browser runs a posted message
    // ahead of timers already due, so the page's own timers would not run.
    pause: () => new Promise((resolve) => setTimeout(resolve, 1)),
    clock: () => performance.now(),
    afterPaint: () => nextPaint(PAINT_WAIT_MS),
    taskCount: (plan) => planHandleOf(plan).taskCount(),
    // The model's notes hold the reader's notes on the plan, then its own.
    openingWarnings: (_plan, model) => (model as ChartModelHandle).facts().warnings,
    writeProjectXml: (plan, sourceElements) => parser.write(planHandleOf(plan), sourceElements),
    dispose: () => parser.dispose(),
  };
}
