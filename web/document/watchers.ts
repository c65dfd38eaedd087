// What the controller keeps up to date after every change: the shell's
// unsaved-changes flag, the recovery copy written shortly after the last
// change, and autosave. Each timer is restarted only when what it would write
// changes, so at most one recovery write and one autosave are ever pending.
import { documentsOf, type OpenDocument } from './appState';
import { autosaveAllowed, isWorkspaceProjectFile, keepsRecoveryCopy } from './documentFiles';
import type { FlowContext } from './flowContext';
import type { RecoveryCopies } from './recoveryCopies';
import type { SaveFlows } from './saveFlows';
import type { DocumentScope, Plan } from './sessionPort';

export const RECOVERY_DELAY_MS = 1_500;
export const AUTOSAVE_DELAY_MS = 3_000;

export interface Watchers {
  stop(): void;
}

/** A restartable timer for one target at a time. */
class TargetTimer<T> {
  #timer: ReturnType<typeof setTimeout> | null = null;
  target: T | null = null;

  constructor(
    private readonly delay: number,
    private readonly same: (a: T, b: T) => boolean,
  ) {}

  /** Starts the timer for `target` unless it already runs (or ran) for it; null stops it. */
  aim(target: T | null, fire: (target: T) => void): void {
    if (target === null ? this.target === null : this.target !== null && this.same(this.target, target))
      return;
    this.stop();
    this.target = target;
    if (target === null) return;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      fire(target);
    }, this.delay);
  }

  stop(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.target = null;
  }
}

interface RecoveryTarget {
  path: string;
  plan: Plan;
  scope: DocumentScope;
  /** The recovery question is open (or the probe has not answered): nothing is written. */
  waiting: boolean;
}

export function startWatchers(ctx: FlowContext, copies: RecoveryCopies, saves: SaveFlows): Watchers {
  const encoder = new TextEncoder();

  // The shell's flag: whether a close of the window must ask first. It is sent only
  // when it flips: each request is a round trip through the shell's main loop, which
  // also presents the page's frames, so one at every edit would hold back its paint.
  let flag = false;
  function watchUnsavedFlag(): void {
    const doc = ctx.openDocument();
    const dirty =
      doc !== null && (ctx.documents.isDocumentDirty(doc) || ctx.documents.dirtyHeldDocument(doc) !== null);
    if (dirty === flag) return;
    flag = dirty;
    void ctx.host.window.setDirty(dirty).catch(() => undefined);
  }

  const recovery = new TargetTimer<RecoveryTarget>(
    RECOVERY_DELAY_MS,
    (a, b) => a.path === b.path && a.plan === b.plan && a.scope === b.scope && a.waiting === b.waiting,
  );
  function recoveryTarget(): RecoveryTarget | null {
    const doc = ctx.openDocument();
    if (!doc || !ctx.documents.isDocumentDirty(doc) || !keepsRecoveryCopy(doc.file)) return null;
    return {
      path: doc.file.path,
      plan: doc.project,
      scope: doc.scope,
      waiting: copies.waiting(doc.scope, doc.recovery !== null),
    };
  }
  function dirtyBehind(scope: DocumentScope): boolean {
    return documentsOf(ctx.state).some((doc) => doc.scope === scope && ctx.documents.isDocumentDirty(doc));
  }
  function watchRecoveryCopy(): void {
    const target = recoveryTarget();
    const last = copies.last;
    if (!target) {
      recovery.stop();
      // The changes are saved or dropped: their copy goes. A document held
      // behind another (an optimized plan) keeps its copy while it is dirty.
      if (last && !dirtyBehind(last.scope)) void copies.forget(last.file);
      return;
    }
    if (last && last.scope !== target.scope) copies.last = null;
    const written = copies.last;
    if (written && written.plan === target.plan && written.file.path === target.path) {
      recovery.stop();
      return;
    }
    recovery.aim(target.waiting ? null : target, writeRecoveryCopy);
  }
  function writeRecoveryCopy(target: RecoveryTarget): void {
    const doc = ctx.openDocument();
    if (!doc || doc.scope !== target.scope || doc.project !== target.plan || doc.file.path !== target.path)
      return;
    if (copies.questionOpenFor(doc.file) || copies.last?.plan === doc.project) return;
    // Marked as written at once, so the same plan is not written twice; a
    // save, a newer copy or the document's end replaces the mark meanwhile,
    // and then this copy is not sent: it would land after them.
    const written = { file: doc.file, plan: doc.project, scope: doc.scope };
    copies.last = written;
    const key = copies.keyOf(doc.file);
    void recoveryContents(doc).then(
      (contents) => {
        if (copies.last !== written) return;
        if (contents === null) {
          copies.last = null;
          return;
        }
        ctx.host.files.recovery.write(key, contents).catch(() => undefined);
      },
      () => {
        // Nothing to write this time; the next change tries again.
        if (copies.last === written) copies.last = null;
      },
    );
  }
  async function recoveryContents(doc: OpenDocument): Promise<Uint8Array | null> {
    if (!isWorkspaceProjectFile(doc.file)) return (await ctx.core.writeProjectXml(doc.project, null)).bytes;
    const envelope = ctx.cloud.workspaceRecoveryContents(doc, doc.project);
    return envelope === null ? null : encoder.encode(envelope);
  }

  const autosave = new TargetTimer<Plan>(AUTOSAVE_DELAY_MS, (a, b) => a === b);
  function autosaveTarget(): Plan | null {
    const state = ctx.state;
    if (state.status !== 'open' || !ctx.side.autosave || state.dialog === 'discard') return null;
    const { doc } = state;
    const { sessions } = ctx.core;
    if (!sessions.isSessionDirty(doc.session) || !sessions.hasSavedPlan(doc.session)) return null;
    if (!autosaveAllowed(doc) || ctx.side.saveState.status === 'saving' || saves.running) return null;
    return doc.project;
  }
  function watchAutosave(): void {
    const target = autosaveTarget();
    autosave.aim(target === saves.failedAutosavePlan ? null : target, () => void saves.save('autosave'));
  }

  ctx.watch(watchUnsavedFlag);
  ctx.watch(watchRecoveryCopy);
  ctx.watch(watchAutosave);
  return {
    stop() {
      recovery.stop();
      autosave.stop();
    },
  };
}
