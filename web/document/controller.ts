// The application controller: the one object through which every screen acts
// on the document. It holds the document state and a little side state, and
// runs every flow that talks to the shell: opening, saving, autosave,
// recovery copies and closing. Members that are state always read the newest
// value; actions read the newest state when they run, never a value a screen
// captured when it last drew.
import type { AccountSession } from '../cloud/signIn';
import type { LeaveReason } from '../dialogs/confirmations';
import type { FileHandle, RecentFile, ScheduleHost } from '../platform/desktopHost';
import { AUTOSAVE_KEY } from '../platform/hostContext';
import { createDocumentState, type AppState, type DialogId } from './appState';
import type { WorkspaceProject } from './cloudTypes';
import { CloseFlows } from './closeFlows';
import { cloudUnavailable, type DocumentCloud } from './documentCloud';
import type { DocumentCore } from './documentCore';
import { FlowContext, type FieldLossPrompt, type PendingDiscard, type SaveState } from './flowContext';
import { OpenFlows, type OpenOptions } from './openFlows';
import { RecoveryCopies } from './recoveryCopies';
import { SaveFlows } from './saveFlows';
import type { EditOperation, Plan } from './sessionPort';
import { startWatchers } from './watchers';

export interface ScheduleController {
  readonly state: AppState;
  readonly recent: RecentFile[];
  readonly actionStep: string | null;
  readonly saveState: SaveState;
  readonly autosave: boolean;
  readonly fieldLoss: FieldLossPrompt | null;
  readonly pendingDiscard: PendingDiscard | null;
  /** The signed-in account as the controller last heard, or null. */
  readonly account: AccountSession | null;
  /** The open document, or one held behind it, has unsaved changes. */
  readonly hasUnsavedChanges: boolean;
  /** What the leave question asks now, or null while it is not showing. */
  readonly leaveQuestion: LeaveQuestion | null;

  openFile(file: FileHandle, options?: OpenOptions): Promise<void>;
  pickAndOpen(filter?: string | null): Promise<void>;
  openWorkspaceProject(project: WorkspaceProject, options?: OpenOptions): Promise<void>;
  acceptConsent(dontAskAgain: boolean): Promise<void>;
  declineConsent(): void;
  dismissError(): void;
  showDialog(dialog: DialogId): void;
  closeDialog(): void;
  edit(edit: EditOperation): void;
  undo(): void;
  undoTo(plan: Plan): void;
  redo(): void;
  consumeFocus(): void;

  save(): Promise<boolean>;
  saveAs(): Promise<boolean>;
  saveCopy(): Promise<string | null>;
  setAutosave(on: boolean): Promise<void>;
  saveOverOriginal(): Promise<boolean>;
  saveElsewhereInstead(): Promise<boolean>;
  keepReducedCopy(): Promise<boolean>;
  dismissFieldLoss(): void;
  recover(): Promise<void>;
  dismissRecovery(): Promise<void>;

  closeDocument(options?: OpenOptions): void;
  returnToHeld(options?: OpenOptions): void;
  requestClose(): void;
  saveAndContinue(): Promise<void>;
  confirmDiscard(): Promise<void>;
  cancelDiscard(): void;

  /** Calls `listener` after every change of the state or the side state. */
  subscribe(listener: () => void): () => void;
  /** Stops every listener and timer, clears the shell's unsaved flag and ends the parse worker. */
  dispose(): void;
}

/** The leave question as the open state and the held-back action shape it. */
export interface LeaveQuestion {
  fileName: string;
  reason: LeaveReason;
  /** Going back: the plan it returns to. */
  backTo: string | null;
  /** A dirty document held behind this one, whose changes close too (not when going back to it). */
  heldName: string | null;
  /** This plan itself has changes to save. */
  saveable: boolean;
  /** The plan is linked to a workspace project: its changes go back by an update. */
  workspaceProject: string | null;
}

function leaveQuestionOf(ctx: FlowContext): LeaveQuestion | null {
  const state = ctx.state;
  const pending = ctx.side.pendingDiscard;
  if (state.status !== 'open' || state.dialog !== 'discard' || !pending) return null;
  const { doc } = state;
  const back = pending.kind === 'back';
  return {
    fileName: doc.file.name,
    reason: pending.kind === 'workspace' ? 'open' : pending.kind,
    backTo: back ? (doc.held?.file.name ?? null) : null,
    heldName: back ? null : (ctx.documents.dirtyHeldDocument(doc)?.file.name ?? null),
    saveable: back || ctx.documents.isDocumentDirty(doc),
    workspaceProject: doc.workspaceLink?.projectName ?? null,
  };
}

export interface ControllerOptions {
  host: ScheduleHost;
  core: DocumentCore;
  /** The cloud service's side of the flows; a build without one refuses those requests. */
  cloud?: DocumentCloud;
  now?: () => Date;
}

/**
 * The controller with the flows it is made of, for the flows that build on
 * them (the cloud's health, publishing and optimization flows open plans
 * through the same load step).
 */
export interface ControllerParts {
  controller: ScheduleController;
  context: FlowContext;
  opens: OpenFlows;
  saves: SaveFlows;
  closes: CloseFlows;
}

/** Builds the controller and starts it: the requests of its start leave at once, in order. */
export function createScheduleController(options: ControllerOptions): ScheduleController {
  return createControllerParts(options).controller;
}

export function createControllerParts(options: ControllerOptions): ControllerParts {
  const { host, core } = options;
  const ctx = new FlowContext({
    host,
    core,
    cloud: options.cloud ?? cloudUnavailable,
    documents: createDocumentState(core.sessions),
    now: options.now ?? (() => new Date()),
  });
  const copies = new RecoveryCopies(ctx);
  const opens = new OpenFlows(ctx, copies);
  const saves = new SaveFlows(ctx, copies);
  const closes = new CloseFlows(ctx, copies, opens, saves);
  const watchers = startWatchers(ctx, copies, saves);

  // Start, in the order the shell sees the requests.
  host.account.current().then(
    (account) => ctx.setSide({ account }),
    () => undefined,
  );
  void opens.reloadRecent();
  const stopOpenRequests = host.files.onOpenRequest((file) => void opens.openFile(file));
  void host.window.setDirty(false).catch(() => undefined);
  host.prefs.get(AUTOSAVE_KEY).then(
    (value) => ctx.setSide({ autosave: value === '1' }),
    () => undefined,
  );
  const stopCloseRequests = host.window.onCloseRequest(() => closes.requestClose());

  const editing = (action: Parameters<typeof ctx.dispatch>[0]) => {
    ctx.dispatch(action);
    opens.noteEdit();
  };

  const controller: ScheduleController = {
    get state() {
      return ctx.state;
    },
    get recent() {
      return ctx.side.recent;
    },
    get actionStep() {
      return ctx.side.actionStep;
    },
    get saveState() {
      return ctx.side.saveState;
    },
    get autosave() {
      return ctx.side.autosave;
    },
    get fieldLoss() {
      return ctx.side.fieldLoss;
    },
    get pendingDiscard() {
      return ctx.side.pendingDiscard;
    },
    get account() {
      return ctx.side.account;
    },
    get hasUnsavedChanges() {
      return ctx.documents.hasUnsavedChanges(ctx.state);
    },
    get leaveQuestion() {
      return leaveQuestionOf(ctx);
    },

    openFile: (file, openOptions) => opens.openFile(file, openOptions),
    pickAndOpen: (filter) => opens.pickAndOpen(filter),
    openWorkspaceProject: (project, openOptions) => opens.openWorkspaceProject(project, openOptions),
    acceptConsent: (dontAskAgain) => opens.acceptConsent(dontAskAgain),
    declineConsent: () => void ctx.dispatch({ type: 'CONSENT_DECLINED' }),
    dismissError: () => void ctx.dispatch({ type: 'ERROR_DISMISSED' }),
    showDialog: (dialog) => void ctx.dispatch({ type: 'DIALOG_SHOWN', dialog }),
    closeDialog: () => void ctx.dispatch({ type: 'DIALOG_CLOSED' }),
    edit: (edit) => editing({ type: 'EDIT', edit }),
    undo: () => editing({ type: 'UNDO' }),
    undoTo: (project) => editing({ type: 'UNDO_TO', project }),
    redo: () => editing({ type: 'REDO' }),
    consumeFocus: () => void ctx.dispatch({ type: 'FOCUS_CONSUMED' }),

    save: () => saves.save('save'),
    saveAs: () => saves.save('saveAs'),
    saveCopy: () => saves.saveCopy(),
    setAutosave: (on) => saves.setAutosave(on),
    saveOverOriginal: () => saves.saveOverOriginal(),
    saveElsewhereInstead: () => saves.saveElsewhereInstead(),
    keepReducedCopy: () => saves.keepReducedCopy(),
    dismissFieldLoss: () => saves.dismissFieldLoss(),
    recover: () => saves.recover(),
    dismissRecovery: () => saves.dismissRecovery(),

    closeDocument: (closeOptions) => closes.closeDocument(closeOptions),
    returnToHeld: (closeOptions) => closes.returnToHeld(closeOptions),
    requestClose: () => closes.requestClose(),
    saveAndContinue: () => closes.saveAndContinue(),
    confirmDiscard: () => closes.confirmDiscard(),
    cancelDiscard: () => closes.cancelDiscard(),

    subscribe: (listener) => ctx.subscribe(listener),
    dispose() {
      if (ctx.disposed) return;
      stopOpenRequests();
      stopCloseRequests();
      watchers.stop();
      void host.window.setDirty(false).catch(() => undefined);
      ctx.dispose();
      core.dispose();
    },
  };
  return { controller, context: ctx, opens, saves, closes };
}
