// The page side of the document flows' browser tests: the controller over the
// real host adapter, the real core and its parse worker. Commands go to the
// test's stand-in shell; files under "/files/" are read from the disk where
// they lie, served by the test's page server.
import { loadCore } from '../../core/bridge';
import type { PlanHandle } from '../../core/plan';
import { createDesktopHost } from '../../platform/desktopHost';
import { createIpcShellBridge, type ShellBridge } from '../../platform/shellBridge';
import type { OpenDocument } from '../appState';
import { createScheduleController, type ScheduleController } from '../controller';
import { createCoreDocument, PAGE_MEMORY, type MemoryBudget } from '../coreDocument';
import type { DocumentCore } from '../documentCore';

function readingFromDisk(bridge: ShellBridge): ShellBridge {
  return {
    ...bridge,
    invoke: async <T>(command: string, args: Record<string, unknown> = {}) => {
      const path = String(args.path ?? '');
      if (command !== 'read_schedule_file' || !path.startsWith('/files/'))
        return bridge.invoke<T>(command, args);
      const response = await fetch(path);
      if (!response.ok) throw `It is no longer at ${path}. It may have been moved, renamed or deleted.`;
      return (await response.arrayBuffer()) as T;
    },
  };
}

export interface Summary {
  status: string;
  file: string | null;
  step: string | null;
  message: string | null;
  /** The document behind a loading or error screen. */
  previous: string | null;
  tasks: number | null;
  dirty: boolean;
  warnings: string[];
  /** The file marked other tasks critical than the ones worked out on open. */
  criticalDiffersFromFile: boolean;
}

let ctl: ScheduleController;
let documents: DocumentCore;
/** Every loading step shown, in order, and how many page turns ran while loading. */
const seen = { steps: [] as string[], turnsWhileLoading: 0, longestStallMs: 0 };

let marked: OpenDocument | null = null;
const budget: MemoryBudget = { ...PAGE_MEMORY };

const harness = {
  async start(): Promise<void> {
    const host = await createDesktopHost(readingFromDisk(createIpcShellBridge()));
    documents = createCoreDocument({ memory: budget });
    ctl = createScheduleController({ host, core: documents });
    ctl.subscribe(() => {
      const state = ctl.state;
      if (state.status === 'loading' && seen.steps.at(-1) !== state.step) seen.steps.push(state.step);
    });
    await loadCore();
  },
  /** Opens a file and answers once the open has settled. */
  async open(path: string): Promise<void> {
    seen.steps.length = 0;
    seen.turnsWhileLoading = 0;
    seen.longestStallMs = 0;
    let loading = true;
    // A timer that keeps running while the file loads shows the page never froze;
    // the longest wait between its turns is how long the page stood still.
    let last = performance.now();
    let lastTurn: () => void = () => {};
    const ended = new Promise<void>((resolve) => (lastTurn = resolve));
    const tick = () => {
      const now = performance.now();
      seen.longestStallMs = Math.max(seen.longestStallMs, now - last);
      last = now;
      if (!loading) return lastTurn();
      if (ctl.state.status === 'loading') seen.turnsWhileLoading += 1;
      setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    await ctl.openFile({ path, name: path.slice(path.lastIndexOf('/') + 1) }, { force: true });
    // The timer's own next turn measures the stretch that ended the open: a
    // timer of our own may run ahead of it and miss that stretch.
    loading = false;
    await ended;
  },
  /**
   * The bytes of a save (with the field-loss check's inventory) or of a
   * recovery copy of the open document, made as the flows make them: the
   * plan's snapshot sent a step at a time, its text written in the parse
   * worker. With `watch`, a timer of the page's own keeps running meanwhile:
   * the longest wait between its turns is how long the page stood still.
   */
  async writeOpenPlan(kind: 'save' | 'copy', watch: boolean): Promise<{ readyMs: number; stallMs: number }> {
    const state = ctl.state;
    if (state.status !== 'open') throw new Error('nothing is open');
    const sourceElements = kind === 'save' ? (state.doc.sourceElements ?? []) : null;
    let stallMs = 0;
    let running = watch;
    let last = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      stallMs = Math.max(stallMs, now - last);
      last = now;
      if (running) channel.port2.postMessage(null);
    };
    if (watch) channel.port2.postMessage(null);
    const start = performance.now();
    const written = await documents.writeProjectXml(state.doc.project, sourceElements);
    const readyMs = performance.now() - start;
    running = false;
    channel.port1.close();
    if (written.bytes.length === 0) throw new Error('nothing was written');
    return { readyMs, stallMs };
  },
  summary(): Summary {
    const state = ctl.state;
    const doc = state.status === 'open' ? state.doc : null;
    const previous = state.status === 'loading' || state.status === 'error' ? state.previous : null;
    return {
      status: state.status,
      file: 'file' in state ? state.file.name : (doc?.file.name ?? null),
      step: state.status === 'loading' ? state.step : null,
      message: state.status === 'error' ? state.message : null,
      previous: previous?.file.name ?? null,
      tasks: doc ? (doc.project as PlanHandle).taskCount() : null,
      dirty: ctl.hasUnsavedChanges,
      warnings: doc?.warnings ?? [],
      criticalDiffersFromFile: doc?.criticalDiffersFromFile === true,
    };
  },
  seen: () => ({ ...seen, steps: [...seen.steps] }),
  /** Notes the open document, for `stillMarked`. */
  mark(): void {
    marked = ctl.state.status === 'open' ? ctl.state.doc : null;
  },
  /** The document behind the screen now (or open now) is the very one marked. */
  stillMarked(): boolean {
    const state = ctl.state;
    const doc = state.status === 'open' ? state.doc : 'previous' in state ? state.previous : null;
    return doc !== null && doc === marked;
  },
  controller: () => ctl,
  /**
   * Whether each session of a line that starts never saved has a saved plan,
   * and is dirty: made unsaved, edited, undone, then marked saved.
   */
  async neverSavedLine(path: string): Promise<{ saved: boolean[]; dirty: boolean[] }> {
    const documents = createCoreDocument();
    const scope = await documents.openScope();
    try {
      const { plan } = await documents.read(new Uint8Array(await (await fetch(path)).arrayBuffer()), scope);
      const s = documents.sessions;
      const [first] = (plan as PlanHandle).tasks(0, 1);
      const unsaved = s.createEditSession(scope, plan, { saved: null });
      const edited = s.applySessionEdit(scope, unsaved, { type: 'rename', uid: first!.uid, name: 'Edited' });
      const undone = s.undoSession(scope, edited);
      const marked = s.markSessionSaved(scope, undone, s.planOf(scope, undone));
      const line = [unsaved, edited, undone, marked];
      return { saved: line.map((x) => s.hasSavedPlan(x)), dirty: line.map((x) => s.isSessionDirty(x)) };
    } finally {
      scope.close();
      documents.dispose();
    }
  },
  /** What opening a plan takes of the page's memory, a task (to stage a plan too large for it). */
  setOpeningCost(bytesPerTask: number): void {
    budget.bytesPerTask = bytesPerTask;
  },
  heldCount: async () => (await loadCore()).heldCount(),
};

export type DocumentHarness = typeof harness;

declare global {
  interface Window {
    documentHarness: DocumentHarness;
  }
}

window.documentHarness = harness;
