// Opening: a picked, handed-over, dropped or Recent file; the consent before
// an upload; the load step every open shares; the leave question before the
// open document is replaced. Every open takes a generation number and checks
// it after each wait, so a superseded open ends silently and its result, its
// steps and its failure are dropped.
import { detectFileKind, needsSniff, refineFileKind, SNIFF_LENGTH, type FileKind } from '../core/fileKinds';
import type { FileHandle } from '../platform/desktopHost';
import { CaptchaCancelledError, PRIVACY_NOTICE_KEY } from '../platform/hostContext';
import { decodeScheduleText } from '../worker/decodeScheduleText';
import { markOpenStep } from '../platform/openMarks';
import { ParseError } from '../worker/parseError';
import type { OpenDocument } from './appState';
import type { WorkspaceProject } from './cloudTypes';
import {
  isOptimizedPlanFile,
  isPseudoFile,
  isWorkspaceProjectFile,
  keepsRecoveryCopy,
} from './documentFiles';
import type { FlowContext, PendingDiscard } from './flowContext';
import type { RecoveryCopies } from './recoveryCopies';
import type { DocumentScope, Plan } from './sessionPort';
import { NO_TASKS, openErrorText } from './userTexts';

export interface OpenOptions {
  /** Skip the leave question: the user already answered it. */
  force?: boolean;
}

export interface LoadOptions {
  /** The new document starts dirty (it was never saved). */
  unsaved?: boolean;
  origin?: 'optimized';
  held?: OpenDocument;
  onOpened?: () => void;
}

/** A plan as read or converted, before it becomes a document. */
interface LoadedPlan {
  project: Plan;
  source: string;
  sourceElements?: string[];
  analysisId: string | null;
  snapshotToken: string | null;
  warnings: string[];
}

/**
 * How long an open holds the page before it gives the page a turn between its
 * steps: no longer than the editor's first render holds it right after.
 */
const OPEN_TURN_AFTER_MS = 100;

/** Thrown inside a load that a newer one replaced; never reaches the user. */
const SUPERSEDED = Symbol('superseded');

function firstStepOf(file: FileHandle): string {
  if (isWorkspaceProjectFile(file)) return 'Downloading from Vendrix';
  if (isOptimizedPlanFile(file)) return 'Opening the optimized plan';
  return 'Reading the file';
}

function uniqueTexts(texts: string[]): string[] {
  return [...new Set(texts)];
}

export class OpenFlows {
  /** Documents whose first edit was already reported. */
  readonly #editReported = new WeakSet<DocumentScope>();

  constructor(
    private readonly ctx: FlowContext,
    private readonly copies: RecoveryCopies,
  ) {}

  /**
   * The leave test: with unsaved changes, hold the action back behind the
   * leave question and answer true.
   */
  asksToLeave(pending: PendingDiscard): boolean {
    if (!this.ctx.documents.hasUnsavedChanges(this.ctx.state)) return false;
    this.ctx.setSide({ pendingDiscard: pending });
    this.ctx.dispatch({ type: 'DIALOG_SHOWN', dialog: 'discard' });
    return true;
  }

  async openFile(file: FileHandle, options: OpenOptions = {}): Promise<void> {
    markOpenStep('open-request');
    if (!options.force && this.asksToLeave({ kind: 'open', handle: file })) return;
    const generation = ++this.ctx.generations.open;
    const superseded = () => generation !== this.ctx.generations.open || this.ctx.disposed;
    const { kind, bytes } = await this.#sniff(file);
    if (superseded()) return;
    const needsConsent = !kind.local && !(await this.#privacyNoticeDismissed());
    if (superseded()) return;
    this.ctx.dispatch({ type: 'OPEN_REQUESTED', file, kind, needsConsent });
    if (needsConsent) return;
    // A local file read for the sniff is not read again.
    const known = kind.local ? bytes : null;
    await this.load(file, kind, known ? async () => known : undefined);
  }

  async pickAndOpen(filter?: string | null): Promise<void> {
    // A failure of the open dialog itself is not the user's to read: it goes
    // on to the page's error log.
    const file = await this.ctx.host.files.pick(filter ?? null);
    if (file) await this.openFile(file);
  }

  /** Workspace projects open only with the account support of the cloud clients. */
  async openWorkspaceProject(_project: WorkspaceProject, _options: OpenOptions = {}): Promise<void> {}

  async acceptConsent(dontAskAgain: boolean): Promise<void> {
    if (dontAskAgain) this.ctx.host.prefs.set(PRIVACY_NOTICE_KEY, '1').catch(() => undefined);
    const state = this.ctx.state;
    if (state.status === 'consent') {
      this.ctx.dispatch({ type: 'CONSENT_ACCEPTED' });
      await this.load(state.file, state.kind);
      return;
    }
    if (state.status !== 'open' || state.dialog !== 'privacy' || state.consentFor === null) return;
    const purpose = state.consentFor;
    this.ctx.dispatch({ type: 'CONSENT_ACCEPTED' });
    try {
      await this.ctx.cloud.runUploadAction(purpose, state.doc);
    } catch (error) {
      if (this.ctx.openDocument()?.scope !== state.doc.scope) return;
      this.ctx.dispatch({
        type: 'HEALTH_FAILED',
        message: error instanceof Error ? error.message : String(error),
      });
      this.ctx.dispatch({ type: 'BUSY', busy: null });
    }
  }

  /** The load step every open shares: read, parse or convert, check, and open. */
  async load(
    file: FileHandle,
    kind: FileKind,
    supplier?: () => Promise<Uint8Array>,
    options: LoadOptions = {},
  ): Promise<void> {
    const generation = ++this.ctx.generations.load;
    const superseded = () => generation !== this.ctx.generations.load || this.ctx.disposed;
    const step = (text: string) => {
      if (!superseded()) this.ctx.dispatch({ type: 'LOAD_STEP', step: text });
    };
    step(firstStepOf(file));
    let scope: DocumentScope | null = null;
    let doc: OpenDocument;
    try {
      scope = await this.ctx.core.openScope();
      const bytes = supplier ? await supplier() : await this.ctx.host.files.read(file);
      markOpenStep('bytes-in-hand');
      if (superseded()) throw SUPERSEDED;
      const loaded = kind.local
        ? await this.#readLocal(bytes, scope, step)
        : await this.#convert(file, bytes, scope, step);
      if (superseded()) throw SUPERSEDED;
      doc = await this.#documentOf(file, kind, loaded, scope, options, superseded);
    } catch (error) {
      scope?.close();
      if (error === SUPERSEDED || superseded()) return;
      if (error instanceof CaptchaCancelledError) this.ctx.dispatch({ type: 'LOAD_CANCELLED' });
      else this.ctx.dispatch({ type: 'LOAD_FAILED', message: openErrorText(error) });
      return;
    }
    this.ctx.dispatch({ type: 'OPENED', doc });
    markOpenStep('opened');
    options.onOpened?.();
    void this.#afterOpen(doc, generation);
  }

  /** Reports the first edit of each opened document, once. */
  noteEdit(): void {
    const doc = this.ctx.openDocument();
    if (!doc || this.#editReported.has(doc.scope)) return;
    // Checked after every edit, so the first step is still the only one.
    const label = this.ctx.core.sessions.undoLabel(doc.session);
    if (label === null) return;
    this.#editReported.add(doc.scope);
    this.ctx.host.track('schedule_file_edited', { kind: doc.kind.kind, edit: label });
  }

  async reloadRecent(): Promise<void> {
    try {
      this.ctx.setSide({ recent: await this.ctx.host.recent.list() });
    } catch {
      this.ctx.setSide({ recent: [] });
    }
  }

  async #sniff(file: FileHandle): Promise<{ kind: FileKind; bytes: Uint8Array | null }> {
    const kind = detectFileKind(file.name);
    if (!needsSniff(kind)) return { kind, bytes: null };
    try {
      const bytes = await this.ctx.host.files.read(file);
      markOpenStep('file-read');
      return { kind: refineFileKind(kind, decodeScheduleText(bytes.subarray(0, SNIFF_LENGTH))), bytes };
    } catch {
      // The load step reads again and tells the user why it cannot.
      return { kind, bytes: null };
    }
  }

  async #privacyNoticeDismissed(): Promise<boolean> {
    try {
      return (await this.ctx.host.prefs.get(PRIVACY_NOTICE_KEY)) === '1';
    } catch {
      return false;
    }
  }

  async #readLocal(
    bytes: Uint8Array,
    scope: DocumentScope,
    step: (text: string) => void,
  ): Promise<LoadedPlan> {
    step('Reading the schedule');
    const read = await this.ctx.core.read(bytes, scope);
    markOpenStep('plan-adopted');
    if (this.ctx.core.taskCount(read.plan) === 0) throw new ParseError(NO_TASKS);
    return {
      project: read.plan,
      source: 'xml',
      sourceElements: read.sourceElements,
      analysisId: null,
      snapshotToken: null,
      warnings: [],
    };
  }

  async #convert(
    file: FileHandle,
    bytes: Uint8Array,
    scope: DocumentScope,
    step: (text: string) => void,
  ): Promise<LoadedPlan> {
    return this.ctx.cloud.convert({ bytes, fileName: file.name, scope, step });
  }

  // The critical recheck, the chart model and the session over them are each
  // a long step on a large plan: once the open has held the page for a while,
  // the page gets its turn before the next one, so that none adds to another
  // in one stretch the window stands still. A small plan's steps together
  // take less than that, and a turn between them would only add a frame of
  // the loading notice each.
  async #documentOf(
    file: FileHandle,
    kind: FileKind,
    loaded: LoadedPlan,
    scope: DocumentScope,
    options: LoadOptions,
    superseded: () => boolean,
  ): Promise<OpenDocument> {
    const { core } = this.ctx;
    const tooLarge = core.roomToOpen(loaded.project);
    if (tooLarge !== null) throw new ParseError(tooLarge, 'failed');
    let heldSince = core.clock();
    const nextStep = async () => {
      if (core.clock() - heldSince >= OPEN_TURN_AFTER_MS) {
        await core.pause();
        heldSince = core.clock();
      }
      if (superseded()) throw SUPERSEDED;
    };
    await nextStep();
    const check = core.recheckReadPlan(scope, loaded.project);
    markOpenStep('critical-rechecked');
    await nextStep();
    const built = core.sessions.buildChartModel(scope, check.plan);
    markOpenStep('chart-model-built');
    await nextStep();
    const session = core.sessions.createEditSession(scope, check.plan, {
      ...(options.unsaved ? { saved: null } : {}),
      model: built,
    });
    markOpenStep('session-created');
    const project = core.sessions.planOf(scope, session);
    const model = core.sessions.modelOf(scope, session);
    const criticalDiffers = check.counts !== null && check.counts.worked !== check.counts.file;
    const analysed = loaded.analysisId !== null;
    return {
      file,
      kind,
      project,
      model,
      source: loaded.source,
      local: kind.local,
      ...(loaded.sourceElements ? { sourceElements: loaded.sourceElements } : {}),
      ...(criticalDiffers ? { criticalDiffersFromFile: true as const } : {}),
      ...(options.origin ? { origin: options.origin } : {}),
      ...(options.held ? { held: options.held } : {}),
      analysisId: loaded.analysisId,
      snapshotToken: loaded.snapshotToken,
      health: analysed ? { status: 'pending' } : { status: 'none' },
      warnings: uniqueTexts([...loaded.warnings, ...core.openingWarnings(project, model)]),
      session,
      openedProject: project,
      analysisProject: analysed ? project : null,
      recovery: null,
      lastSavedAt: null,
      workspaceLink: null,
      scope,
    };
  }

  // Recent, usage and the recovery probe: none of their failures matters to
  // the open, and none of them is needed for its first painted editor.
  async #afterOpen(doc: OpenDocument, generation: number): Promise<void> {
    const { host } = this.ctx;
    await this.ctx.core.afterPaint();
    if (this.ctx.disposed) return;
    const { file } = doc;
    if (!isPseudoFile(file)) {
      void host.recent
        .add({ path: file.path, name: file.name, openedAt: this.ctx.now().toISOString() })
        .catch(() => undefined)
        .then(() => this.reloadRecent());
    }
    const tasks = this.ctx.core.taskCount(doc.project);
    if (!isOptimizedPlanFile(file)) {
      if (isWorkspaceProjectFile(file))
        host.track('schedule_workspace_project_opened', { tasks, linked: doc.workspaceLink !== null });
      else host.track('schedule_file_opened', { kind: doc.kind.kind, tasks, local: doc.local });
    }
    if (keepsRecoveryCopy(file)) void this.#probeRecovery(doc, generation);
  }

  async #probeRecovery(doc: OpenDocument, generation: number): Promise<void> {
    const info = await this.copies.probe(doc.file, doc.scope);
    const current = generation === this.ctx.generations.load && this.ctx.openDocument()?.scope === doc.scope;
    if (info && current) this.ctx.dispatch({ type: 'RECOVERY_FOUND', info });
    else this.ctx.refresh();
  }
}
