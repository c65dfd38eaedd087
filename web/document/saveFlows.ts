// Saving: over the file or under a new name, a copy that leaves the document
// alone, autosave, the field-loss question before a save that cannot write
// back everything the file carries, and restoring a recovery copy.
//
// A save marks the document saved with the plan it wrote, never with the plan
// that is current when the write answers: an edit made while the file was
// being written stays unsaved, keeps the unsaved flag and keeps its recovery
// copy. Writes go to the shell one after another, so the file ends holding
// the plan the last save marked.
import { isLocalProjectXml, saveFileName } from '../core/fileKinds';
import type { FileHandle } from '../platform/desktopHost';
import { AUTOSAVE_KEY } from '../platform/hostContext';
import { ParseError } from '../worker/parseError';
import type { OpenDocument } from './appState';
import { autosaveAllowed, isPseudoFile, isWorkspaceProjectFile } from './documentFiles';
import { IDLE, type FieldLossKind, type FlowContext, type SaveState } from './flowContext';
import type { WrittenXml } from './documentCore';
import type { RecoveryCopies } from './recoveryCopies';
import type { Plan } from './sessionPort';
import { EMPTY_RECOVERY_COPY, recoveryFailureText, saveErrorText } from './userTexts';

export type SaveMode = 'save' | 'saveAs' | 'autosave';

export interface SaveOptions {
  /** The user already answered the field-loss question for this save. */
  fidelityAnswered?: boolean;
}

const SAVING: SaveState = Object.freeze({ status: 'saving' });

export class SaveFlows {
  /** Paths (overwrite) and "copy:" paths (lossy copies) the user agreed to, for the page's life. */
  readonly answeredKeys = new Set<string>();
  /** The plan whose autosave failed: not tried again while the plan stays the same. */
  failedAutosavePlan: Plan | null = null;
  #running = 0;
  #writes: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly ctx: FlowContext,
    private readonly copies: RecoveryCopies,
  ) {}

  get running(): boolean {
    return this.#running > 0;
  }

  /** Saves the open document; answers whether it wrote. */
  async save(mode: SaveMode, options: SaveOptions = {}): Promise<boolean> {
    const doc = this.ctx.openDocument();
    if (!doc) return false;
    if (mode === 'autosave' && !autosaveAllowed(doc)) return false;
    // The plan written must outlive the session it came with: an edit made
    // meanwhile replaces that session, and the save then marks this plan.
    const unpin = this.ctx.core.pin(doc.project);
    try {
      return await this.#save(doc, mode, options);
    } finally {
      unpin();
    }
  }

  async #save(doc: OpenDocument, mode: SaveMode, options: SaveOptions): Promise<boolean> {
    // A converted file is never overwritten in its own format; a workspace
    // project or an optimized plan has no file to overwrite.
    const needsPick = mode === 'saveAs' || !isLocalProjectXml(doc.kind) || isPseudoFile(doc.file);
    const plan = doc.project;
    return this.#underWay(mode, plan, async () => {
      const written = await this.ctx.core.writeProjectXml(plan, doc.sourceElements ?? null);
      // The document may have been closed or replaced while its plan was written.
      if (this.ctx.openDocument()?.scope !== doc.scope) return false;
      const overwrite: FieldLossKind = needsPick ? 'copy' : 'overwrite';
      if (!options.fidelityAnswered && this.#asksFieldLoss(doc, written, overwrite, mode)) return false;
      let target = doc.file;
      if (needsPick) {
        const picked = await this.ctx.host.files.pickSave({
          suggestedName: saveFileName(doc.file.name, doc.kind),
        });
        if (!picked) return false;
        target = picked;
      }
      await this.#writeBytes(target, written.bytes);
      const current = this.ctx.openDocument();
      // The document may have been closed or replaced while its file was written.
      if (current?.scope === doc.scope) this.#saved(current, plan, written.elementNames, target);
      this.ctx.host.track('schedule_file_saved', {
        kind: doc.kind.kind,
        mode,
        tasks: this.ctx.core.taskCount(plan),
      });
      return true;
    });
  }

  /** Writes the plan to a file the user picks; the document, its saved mark and Recent stay as they are. */
  async saveCopy(): Promise<string | null> {
    const asked = this.ctx.openDocument();
    if (!asked) return null;
    const target = await this.ctx.host.files.pickSave({
      suggestedName: saveFileName(asked.file.name, asked.kind),
    });
    const doc = this.ctx.openDocument();
    // The plan as it is now, unless the document went while the name was asked.
    if (!target || doc?.scope !== asked.scope) return null;
    const plan = doc.project;
    const tasks = this.ctx.core.taskCount(plan);
    const unpin = this.ctx.core.pin(plan);
    try {
      const wrote = await this.#underWay('copy', plan, async () => {
        const written = await this.ctx.core.writeProjectXml(plan, null);
        await this.#writeBytes(target, written.bytes);
        return true;
      });
      if (!wrote) return null;
    } finally {
      unpin();
    }
    this.ctx.host.track('schedule_file_saved', { kind: doc.kind.kind, mode: 'copy', tasks });
    return target.name;
  }

  async setAutosave(on: boolean): Promise<void> {
    const before = this.ctx.side.autosave;
    this.ctx.setSide({ autosave: on });
    try {
      await this.ctx.host.prefs.set(AUTOSAVE_KEY, on ? '1' : '0');
    } catch {
      this.ctx.setSide({ autosave: before });
    }
  }

  // The field-loss answers.

  async saveOverOriginal(): Promise<boolean> {
    const doc = this.#answerFieldLoss();
    if (!doc) return false;
    this.answeredKeys.add(doc.file.path);
    return this.save('save', { fidelityAnswered: true });
  }

  async saveElsewhereInstead(): Promise<boolean> {
    if (!this.#answerFieldLoss()) return false;
    const wrote = await this.save('saveAs', { fidelityAnswered: true });
    const doc = this.ctx.openDocument();
    if (wrote && doc) this.answeredKeys.add(doc.file.path);
    return wrote;
  }

  async keepReducedCopy(): Promise<boolean> {
    const doc = this.#answerFieldLoss();
    if (!doc) return false;
    this.answeredKeys.add(`copy:${doc.file.path}`);
    return this.save('saveAs', { fidelityAnswered: true });
  }

  dismissFieldLoss(): void {
    this.#answerFieldLoss();
  }

  // Recovery copies found on open.

  async recover(): Promise<void> {
    const doc = this.ctx.openDocument();
    if (!doc?.recovery) return;
    const stillOpen = () => this.ctx.openDocument()?.scope === doc.scope;
    try {
      const plan = await this.#readRecoveryCopy(doc);
      if (!stillOpen()) return;
      // The recovered plan counts as written: the next change writes a new copy.
      this.copies.last = { file: doc.file, plan, scope: doc.scope };
      this.ctx.dispatch({ type: 'RECOVERED', project: plan });
      this.ctx.host.track('schedule_file_recovered', {
        kind: doc.kind.kind,
        tasks: this.ctx.core.taskCount(plan),
        source: 'file',
      });
    } catch (error) {
      if (!stillOpen()) return;
      this.ctx.setSide({ saveState: { status: 'failed', message: recoveryFailureText(error) } });
      if (error instanceof ParseError && error.refused) {
        // The copy is not a plan: nothing in it can be recovered.
        this.ctx.dispatch({ type: 'RECOVERY_DISMISSED' });
        await this.copies.discard(doc.file, 'forced');
      } else {
        // It may read next time: the copy stays, and so does the question.
        this.ctx.dispatch({ type: 'DIALOG_CLOSED' });
      }
    }
  }

  async dismissRecovery(): Promise<void> {
    const doc = this.ctx.openDocument();
    if (!doc) return;
    this.ctx.dispatch({ type: 'RECOVERY_DISMISSED' });
    await this.copies.discard(doc.file, 'forced');
  }

  async #readRecoveryCopy(doc: OpenDocument): Promise<Plan> {
    // A workspace plan's copy is an envelope only the cloud clients read.
    if (isWorkspaceProjectFile(doc.file)) throw new Error('The copy is no longer there.');
    const { core } = this.ctx;
    const bytes = await this.ctx.host.files.recovery.read(this.copies.keyOf(doc.file));
    const read = await core.read(bytes, doc.scope);
    const tooLarge = core.roomToOpen(read.plan);
    if (tooLarge !== null) throw new ParseError(tooLarge, 'failed');
    const plan = core.recheckCriticalPath(doc.scope, read.plan).plan;
    if (core.taskCount(plan) === 0) throw new ParseError(EMPTY_RECOVERY_COPY);
    return plan;
  }

  #answerFieldLoss(): OpenDocument | null {
    this.ctx.setSide({ fieldLoss: null });
    this.ctx.dispatch({ type: 'DIALOG_CLOSED' });
    return this.ctx.openDocument();
  }

  /** Asks the field-loss question when this save would drop parts of the file; answers whether it asked. */
  #asksFieldLoss(doc: OpenDocument, written: WrittenXml, kind: FieldLossKind, mode: SaveMode): boolean {
    if (!doc.sourceElements) return false;
    const path = doc.file.path;
    const key = kind === 'overwrite' ? path : `copy:${path}`;
    if (this.answeredKeys.has(key) || this.answeredKeys.has(path)) return false;
    const sentence = written.fieldLoss;
    if (sentence === null) return false;
    // Autosave never asks and never writes such a save.
    if (mode === 'autosave') return true;
    this.ctx.setSide({ fieldLoss: { sentence, kind } });
    this.ctx.dispatch({ type: 'DIALOG_SHOWN', dialog: 'fieldLoss' });
    return true;
  }

  #saved(doc: OpenDocument, plan: Plan, elementNames: string[] | null, target: FileHandle): void {
    const former = doc.file;
    // A copy whose recovery question is still open is the user's to answer.
    const questionOpen = this.copies.questionOpenFor(former);
    const wrote = doc.sourceElements && elementNames ? elementNames : undefined;
    this.ctx.dispatch({
      type: 'SAVED',
      file: target,
      at: this.ctx.now().toISOString(),
      plan,
      ...(wrote ? { wrote } : {}),
    });
    const now = this.ctx.openDocument();
    const moved = target.path !== former.path;
    const clean = now !== null && !this.ctx.documents.isDocumentDirty(now);
    // A copy is kept while it still holds changes that no file has: an edit
    // made during the write. Under a new name the new file's copy follows.
    if (clean || moved) {
      this.copies.last = null;
      if (!questionOpen) void this.copies.discard(former, 'forced');
    }
    if (moved) {
      const { host } = this.ctx;
      void host.recent
        .add({ path: target.path, name: target.name, openedAt: this.ctx.now().toISOString() })
        .catch(() => undefined)
        .then(async () => {
          try {
            this.ctx.setSide({ recent: await host.recent.list() });
          } catch {
            // The list shows what it had.
          }
        });
    }
  }

  /**
   * Runs one save (its plan written, asked about, and sent to the disk) shown
   * as under way. Answers whether it wrote. A failure shows in saveState; a
   * save that stopped without writing (a question asked, a name not picked)
   * leaves saveState as it found it once no other save runs.
   */
  async #underWay(mode: SaveMode | 'copy', plan: Plan, save: () => Promise<boolean>): Promise<boolean> {
    const before = this.ctx.side.saveState;
    this.#running += 1;
    this.ctx.setSide({ saveState: SAVING });
    let wrote: boolean;
    try {
      wrote = await save();
    } catch (error) {
      this.#running -= 1;
      return this.#failed(mode, plan, error);
    }
    this.#running -= 1;
    const settled = wrote ? IDLE : this.ctx.side.saveState === SAVING ? before : this.ctx.side.saveState;
    this.ctx.setSide({ saveState: this.#running > 0 ? SAVING : settled });
    return wrote;
  }

  /** One write, after the writes before it; throws the shell's failure. */
  async #writeBytes(target: FileHandle, xml: Uint8Array): Promise<void> {
    const write = this.#writes.then(() => this.ctx.host.files.writeBytes(target, xml));
    this.#writes = write.catch(() => undefined);
    await write;
  }

  #failed(mode: SaveMode | 'copy', plan: Plan, error: unknown): false {
    if (mode === 'autosave') this.failedAutosavePlan = plan;
    this.ctx.setSide({ saveState: { status: 'failed', message: saveErrorText(error) } });
    return false;
  }
}
