// The recovery copy of the open document: which plan was last written as one,
// and discarding a copy. A copy whose recovery question is still open is the
// user's only record of earlier work, so an ordinary discard leaves it be.
import type { FileHandle, RecoverySummary } from '../platform/desktopHost';
import { keepsRecoveryCopy, recoveryKeyPath } from './documentFiles';
import type { FlowContext } from './flowContext';
import type { DocumentScope, Plan } from './sessionPort';

export type DiscardMode = 'ordinary' | 'forced';

export interface WrittenCopy {
  /** The file the copy belongs to, as it was named when the copy was written. */
  file: FileHandle;
  plan: Plan;
  /** The document that wrote it. */
  scope: DocumentScope;
}

export class RecoveryCopies {
  /** The plan last written as a recovery copy (or recovered), or null. */
  last: WrittenCopy | null = null;

  constructor(private readonly ctx: FlowContext) {}

  /** The handle the shell's recovery commands receive for `file`. */
  keyOf(file: FileHandle): FileHandle {
    const owner = this.ctx.workspaceOwner;
    return recoveryKeyPath(file, owner && owner.path === file.path ? owner : null);
  }

  /** Documents whose recovery probe has not answered yet: a copy may be there. */
  readonly #probing = new Set<DocumentScope>();

  /**
   * The open document is this file and has not answered its recovery question
   * (or not heard yet whether there is one to answer).
   */
  questionOpenFor(file: FileHandle): boolean {
    const doc = this.ctx.openDocument();
    return doc !== null && doc.file.path === file.path && this.waiting(doc.scope, doc.recovery !== null);
  }

  waiting(scope: DocumentScope, asked: boolean): boolean {
    return asked || this.#probing.has(scope);
  }

  /** Asks the shell for a copy of the document's file; a copy found is answered. */
  async probe(file: FileHandle, scope: DocumentScope): Promise<RecoverySummary | null> {
    this.#probing.add(scope);
    try {
      return await this.ctx.host.files.recovery.probe(this.keyOf(file));
    } catch {
      return null;
    } finally {
      this.#probing.delete(scope);
    }
  }

  async discard(file: FileHandle, mode: DiscardMode): Promise<void> {
    if (!keepsRecoveryCopy(file)) return;
    if (mode === 'ordinary' && this.questionOpenFor(file)) return;
    try {
      await this.ctx.host.files.recovery.discard(this.keyOf(file));
    } catch {
      // A copy left behind is offered again at the next open; nothing is lost.
    }
  }

  /** Forgets the last written copy and discards the open document's copy. */
  async forget(file: FileHandle): Promise<void> {
    this.last = null;
    await this.discard(file, 'ordinary');
  }
}
