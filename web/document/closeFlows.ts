// Closing and leaving: closing the document, going back from an optimized
// plan to the plan it was made from, the shell's close request, and the
// three answers of the leave question, which resume, drop or redirect the
// action it held back.
import { appendErrorLog } from '../platform/errorLog';
import { changedSinceOpened } from './appState';
import type { FlowContext, PendingDiscard } from './flowContext';
import type { OpenFlows, OpenOptions } from './openFlows';
import type { RecoveryCopies } from './recoveryCopies';
import type { SaveFlows } from './saveFlows';

export class CloseFlows {
  constructor(
    private readonly ctx: FlowContext,
    private readonly copies: RecoveryCopies,
    private readonly opens: OpenFlows,
    private readonly saves: SaveFlows,
  ) {}

  closeDocument(options: OpenOptions = {}): void {
    if (!options.force && this.opens.asksToLeave({ kind: 'close' })) return;
    const doc = this.ctx.openDocument();
    if (doc && this.ctx.documents.isDocumentDirty(doc)) void this.copies.discard(doc.file, 'ordinary');
    this.ctx.dispatch({ type: 'DOCUMENT_CLOSED' });
  }

  returnToHeld(options: OpenOptions = {}): void {
    const doc = this.ctx.openDocument();
    if (!doc?.held) return;
    // An optimized plan opens dirty (never saved): going straight back asks nothing.
    const changed = this.ctx.documents.isDocumentDirty(doc) && changedSinceOpened(doc);
    if (!options.force && changed) {
      this.ctx.setSide({ pendingDiscard: { kind: 'back' } });
      this.ctx.dispatch({ type: 'DIALOG_SHOWN', dialog: 'discard' });
      return;
    }
    this.ctx.dispatch({ type: 'HELD_RESTORED' });
  }

  /** The shell held a close of the window back because of unsaved changes. */
  requestClose(): void {
    if (this.opens.asksToLeave({ kind: 'closeWindow' })) return;
    void this.#closeWindow();
  }

  /** "Don't save": the held-back action goes ahead without the changes. */
  async confirmDiscard(): Promise<void> {
    const pending = this.#takePending();
    if (!pending) return;
    const doc = this.ctx.openDocument();
    if (doc) {
      // Going back keeps the held document's changes, and so its copy; every
      // other action drops the held documents with the open one.
      const behind = this.copies.last;
      const keepBehind = pending.kind === 'back' && behind !== null && behind.scope !== doc.scope;
      if (!keepBehind) this.copies.last = null;
      await this.copies.discard(doc.file, 'ordinary');
      if (!keepBehind && behind && behind.scope !== doc.scope)
        await this.copies.discard(behind.file, 'ordinary');
    }
    await this.#resume(pending);
  }

  /** "Save": the held-back action goes ahead only when the save wrote. */
  async saveAndContinue(): Promise<void> {
    const pending = this.ctx.side.pendingDiscard;
    if (!pending) return;
    const wrote = await this.saves.save('save');
    // Whatever dialog shows now closes, a field-loss question this save raised
    // too: the user saves again from the editor.
    this.#takePending();
    if (wrote) await this.#resume(pending);
  }

  /** "Keep editing". */
  cancelDiscard(): void {
    this.#takePending();
  }

  #takePending(): PendingDiscard | null {
    const pending = this.ctx.side.pendingDiscard;
    this.ctx.setSide({ pendingDiscard: null });
    this.ctx.dispatch({ type: 'DIALOG_CLOSED' });
    return pending;
  }

  async #resume(pending: PendingDiscard): Promise<void> {
    const force = { force: true };
    switch (pending.kind) {
      case 'open':
        return this.opens.openFile(pending.handle, force);
      case 'workspace':
        return this.opens.openWorkspaceProject(pending.project, force);
      case 'back':
        return this.returnToHeld(force);
      case 'close':
        return this.closeDocument(force);
      case 'closeWindow':
        return this.#closeWindow();
    }
  }

  async #closeWindow(): Promise<void> {
    try {
      await this.ctx.host.window.close();
    } catch (error) {
      // The window stays; the user may try again. Nothing to show.
      appendErrorLog('error', `The window could not be closed: ${String(error)}`);
    }
  }
}
