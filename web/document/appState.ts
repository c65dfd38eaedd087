// Everything the page knows about the open document, in one value (`AppState`)
// that only `appReducer` changes. The reducer is a pure transition: state and
// action in, next state out, no requests. An action that does not apply to the
// current status answers the very same state value, and so does one that
// changes nothing, so observers compare states by identity.
import { detectFileKind, type FileKind } from '../core/fileKinds';
import type { FileHandle, RecoverySummary } from '../platform/desktopHost';
import type { HealthReport, HealthSeverity, HealthTeaser, WorkspaceLink } from './cloudTypes';
import type { ChartModel, DocumentScope, EditOperation, EditSession, Plan, SessionOps } from './sessionPort';

export type DialogId =
  | 'discard'
  | 'privacy'
  | 'publish'
  | 'fieldLoss'
  | 'recover'
  | 'leveling'
  | 'push'
  | 'health'
  | 'quality'
  | 'share'
  | 'link'
  | 'templates'
  | 'baselines'
  | 'optimize';

export type BusyPurpose = 'health' | 'publish' | 'share' | 'link';

export type HealthStatus =
  | { status: 'none' }
  | { status: 'pending' }
  | { status: 'ready'; teaser: HealthTeaser }
  | { status: 'failed'; message: string }
  | { status: 'report'; teaser: HealthTeaser; report: HealthReport };

export interface OpenDocument {
  file: FileHandle;
  kind: FileKind;
  /** The current plan: always the session's. */
  project: Plan;
  /** The current chart model: always the session's. */
  model: ChartModel;
  /** "xml" for a local Project XML file, else the format the conversion reported. */
  source: string;
  /** The file opened without the cloud service. */
  local: boolean;
  /** The file's element names as read, then as last written (local Project XML only). */
  sourceElements?: string[];
  criticalDiffersFromFile?: true;
  origin?: 'optimized';
  /** The document that was open when this one (an optimized plan) was opened. */
  held?: OpenDocument;
  analysisId: string | null;
  snapshotToken: string | null;
  health: HealthStatus;
  warnings: string[];
  session: EditSession;
  /** The plan as it was opened: the base of "changed since opened". */
  openedProject: Plan;
  analysisProject: Plan | null;
  /** A recovery copy found for this document and not answered yet. */
  recovery: RecoverySummary | null;
  lastSavedAt: string | null;
  workspaceLink: WorkspaceLink | null;
  /** Where this document's values are held; closed when the document goes. */
  scope: DocumentScope;
}

export type LoadMode = 'local' | 'upload';

export type AppState =
  | { status: 'home' }
  | { status: 'consent'; file: FileHandle; kind: FileKind; previous: OpenDocument | null }
  | { status: 'loading'; file: FileHandle; mode: LoadMode; step: string; previous: OpenDocument | null }
  | { status: 'error'; file: FileHandle; message: string; previous: OpenDocument | null }
  | {
      status: 'open';
      doc: OpenDocument;
      dialog: DialogId | null;
      consentFor: BusyPurpose | null;
      busy: BusyPurpose | null;
    };

export type OpenState = Extract<AppState, { status: 'open' }>;

export type AppAction =
  | { type: 'OPEN_REQUESTED'; file: FileHandle; kind: FileKind; needsConsent: boolean }
  | { type: 'CONSENT_ACCEPTED' }
  | { type: 'CONSENT_DECLINED' }
  | { type: 'LOAD_STEP'; step: string }
  | { type: 'OPENED'; doc: OpenDocument }
  | { type: 'LOAD_FAILED'; message: string }
  | { type: 'LOAD_CANCELLED' }
  | { type: 'ERROR_DISMISSED' }
  | { type: 'DOCUMENT_CLOSED' }
  | { type: 'DIALOG_SHOWN'; dialog: DialogId }
  | { type: 'DIALOG_CLOSED' }
  | { type: 'UPLOAD_ACTION_REQUESTED'; purpose: BusyPurpose; needsConsent: boolean }
  | { type: 'BUSY'; busy: BusyPurpose | null }
  | {
      type: 'ANALYSIS_ATTACHED';
      analysisId: string;
      snapshotToken: string | null;
      source: string;
      project: Plan;
    }
  | { type: 'HEALTH_RESET' }
  | { type: 'HEALTH_PENDING' }
  | { type: 'HEALTH_READY'; teaser: HealthTeaser }
  | { type: 'HEALTH_FAILED'; message: string }
  | { type: 'HEALTH_REPORT'; report: HealthReport }
  | { type: 'EDIT'; edit: EditOperation }
  | { type: 'UNDO' }
  | { type: 'UNDO_TO'; project: Plan }
  | { type: 'REDO' }
  | { type: 'FOCUS_CONSUMED' }
  /** `plan` is the plan that was written: the session is marked saved with it. */
  | { type: 'SAVED'; file: FileHandle; at: string; plan: Plan; wrote?: string[] }
  | { type: 'RECOVERY_FOUND'; info: RecoverySummary }
  | { type: 'RECOVERED'; project: Plan; opened?: { project: Plan; link: WorkspaceLink | null } }
  | { type: 'RECOVERY_DISMISSED' }
  | { type: 'HELD_RESTORED' };

export type AppActionType = AppAction['type'];

export const LOAD_FIRST_STEP = 'Reading the file';

/** The one home state. */
export const homeState: AppState = Object.freeze({ status: 'home' });

export function openDocumentOf(state: AppState): OpenDocument | null {
  return state.status === 'open' ? state.doc : null;
}

/** The document behind a consent, loading or error screen. */
export function previousDocumentOf(state: AppState): OpenDocument | null {
  return state.status === 'consent' || state.status === 'loading' || state.status === 'error'
    ? state.previous
    : null;
}

export function openStateOf(
  doc: OpenDocument,
  fields: Partial<Omit<OpenState, 'status' | 'doc'>> = {},
): OpenState {
  return { status: 'open', doc, dialog: null, consentFor: null, busy: null, ...fields };
}

function previousOrHome(previous: OpenDocument | null): AppState {
  return previous ? openStateOf(previous) : homeState;
}

export function changedSinceOpened(doc: OpenDocument): boolean {
  return doc.project !== doc.openedProject;
}

export function analysisOutdated(doc: OpenDocument): boolean {
  return doc.analysisId === null || doc.analysisProject !== doc.project;
}

export function freshHealthScore(doc: OpenDocument): number | null {
  const health = doc.health;
  if ((health.status === 'ready' || health.status === 'report') && !analysisOutdated(doc))
    return health.teaser.overallScore;
  return null;
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

export function teaserFromReport(report: HealthReport): HealthTeaser {
  const severity = report.overallSeverity;
  const overallSeverity: HealthSeverity =
    severity === 'critical' || severity === 'warning' ? severity : 'info';
  return {
    projectName: typeof report.projectName === 'string' ? report.projectName : '',
    taskCount: finiteOr(report.taskCount, 0),
    overallScore: finiteOr(report.overallScore, 0),
    overallSeverity,
    topFindings: [],
    hiddenCount: 0,
  };
}

/** The documents a state holds: the open or previous one and everything held behind it. */
export function documentsOf(state: AppState): OpenDocument[] {
  const out: OpenDocument[] = [];
  let doc: OpenDocument | undefined = openDocumentOf(state) ?? previousDocumentOf(state) ?? undefined;
  for (; doc; doc = doc.held) out.push(doc);
  return out;
}

// An open state with some fields replaced: the same value when none differs.
function patchOpen(state: OpenState, fields: Partial<Omit<OpenState, 'status' | 'doc'>>): OpenState {
  for (const key of Object.keys(fields) as (keyof typeof fields)[]) {
    if (state[key] !== fields[key]) return { ...state, ...fields };
  }
  return state;
}

// A document with some fields replaced: the same state when none differs.
function patchDoc(state: OpenState, fields: Partial<OpenDocument>): OpenState {
  for (const key of Object.keys(fields) as (keyof OpenDocument)[]) {
    if (state.doc[key] !== fields[key]) return { ...state, doc: { ...state.doc, ...fields } };
  }
  return state;
}

const PENDING: HealthStatus = Object.freeze({ status: 'pending' });
const NO_HEALTH: HealthStatus = Object.freeze({ status: 'none' });

/** The reducer and the derived values that read the edit session. */
export interface DocumentState {
  appReducer(state: AppState, action: AppAction): AppState;
  /** The state with a new session, its plan and model copied from it; the same state when unchanged. */
  withSession(state: OpenState, session: EditSession): OpenState;
  /** The first document down the held chain whose session is dirty, or null. */
  dirtyHeldDocument(doc: OpenDocument): OpenDocument | null;
  /** The open document or one held behind it has unsaved changes. */
  hasUnsavedChanges(state: AppState): boolean;
  isDocumentDirty(doc: OpenDocument): boolean;
}

export function createDocumentState(sessions: SessionOps): DocumentState {
  function withSession(state: OpenState, session: EditSession): OpenState {
    if (session === state.doc.session) return state;
    const { scope } = state.doc;
    return {
      ...state,
      doc: {
        ...state.doc,
        session,
        project: sessions.planOf(scope, session),
        model: sessions.modelOf(scope, session),
      },
    };
  }

  function dirtyHeldDocument(doc: OpenDocument): OpenDocument | null {
    for (let held = doc.held; held; held = held.held) {
      if (sessions.isSessionDirty(held.session)) return held;
    }
    return null;
  }

  function isDocumentDirty(doc: OpenDocument): boolean {
    return sessions.isSessionDirty(doc.session);
  }

  function hasUnsavedChanges(state: AppState): boolean {
    const doc = openDocumentOf(state);
    return doc !== null && (isDocumentDirty(doc) || dirtyHeldDocument(doc) !== null);
  }

  // The actions that only apply to an open document.
  function reduceOpen(state: OpenState, action: AppAction): AppState {
    const { doc } = state;
    const session = (change: (scope: DocumentScope, s: EditSession) => EditSession) =>
      withSession(state, change(doc.scope, doc.session));
    switch (action.type) {
      case 'CONSENT_ACCEPTED':
        if (state.dialog !== 'privacy' || state.consentFor === null) return state;
        return { ...state, dialog: null, busy: state.consentFor, doc: { ...doc, health: PENDING } };
      case 'CONSENT_DECLINED':
        return state.dialog === 'privacy' ? patchOpen(state, { dialog: null, consentFor: null }) : state;
      case 'DIALOG_SHOWN':
        return patchOpen(state, { dialog: action.dialog });
      case 'DIALOG_CLOSED':
        return patchOpen(state, { dialog: null, consentFor: null });
      case 'UPLOAD_ACTION_REQUESTED': {
        if (action.needsConsent) return patchOpen(state, { dialog: 'privacy', consentFor: action.purpose });
        const next = patchOpen(state, {
          dialog: action.purpose === 'publish' ? 'publish' : null,
          consentFor: null,
          busy: action.purpose,
        });
        return doc.analysisId === null ? patchDoc(next, { health: PENDING }) : next;
      }
      case 'BUSY':
        return patchOpen(state, { busy: action.busy });
      case 'ANALYSIS_ATTACHED':
        return patchDoc(state, {
          analysisId: action.analysisId,
          snapshotToken: action.snapshotToken,
          source: action.source,
          local: false,
          analysisProject: action.project,
        });
      case 'HEALTH_RESET': {
        const idle = patchOpen(state, { busy: null });
        return doc.analysisId === null && doc.health.status !== 'none'
          ? patchDoc(idle, { health: NO_HEALTH })
          : idle;
      }
      case 'HEALTH_PENDING':
        return doc.health.status === 'pending' ? state : patchDoc(state, { health: PENDING });
      case 'HEALTH_READY':
        return patchDoc(state, { health: { status: 'ready', teaser: action.teaser } });
      case 'HEALTH_FAILED':
        return patchDoc(state, { health: { status: 'failed', message: action.message } });
      case 'HEALTH_REPORT': {
        const health = doc.health;
        const teaser =
          health.status === 'ready' || health.status === 'report'
            ? health.teaser
            : teaserFromReport(action.report);
        return patchDoc(state, { health: { status: 'report', teaser, report: action.report } });
      }
      case 'EDIT':
        return session((scope, s) => sessions.applySessionEdit(scope, s, action.edit));
      case 'UNDO':
        return session((scope, s) => sessions.undoSession(scope, s));
      case 'UNDO_TO':
        return session((scope, s) => sessions.undoSessionTo(scope, s, action.project));
      case 'REDO':
        return session((scope, s) => sessions.redoSession(scope, s));
      case 'FOCUS_CONSUMED':
        return session((scope, s) => sessions.clearSessionFocus(scope, s));
      case 'SAVED': {
        const saved = withSession(state, sessions.markSessionSaved(doc.scope, doc.session, action.plan));
        return patchDoc(saved, {
          file: action.file,
          kind: detectFileKind(action.file.name),
          lastSavedAt: action.at,
          ...(action.wrote ? { sourceElements: action.wrote } : {}),
        });
      }
      case 'RECOVERY_FOUND':
        return patchDoc(patchOpen(state, { dialog: 'recover' }), { recovery: action.info });
      case 'RECOVERED': {
        const recovered = sessions.createEditSession(doc.scope, action.project, { saved: null });
        const next = withSession(state, recovered);
        return {
          ...next,
          dialog: null,
          doc: {
            ...next.doc,
            recovery: null,
            ...(action.opened
              ? { openedProject: action.opened.project, workspaceLink: action.opened.link }
              : {}),
          },
        };
      }
      case 'RECOVERY_DISMISSED':
        return patchDoc(patchOpen(state, { dialog: null }), { recovery: null });
      case 'HELD_RESTORED':
        return doc.held ? openStateOf(doc.held) : state;
      default:
        return state;
    }
  }

  function appReducer(state: AppState, action: AppAction): AppState {
    switch (action.type) {
      case 'OPEN_REQUESTED': {
        // The document behind a screen that was already replacing it stays
        // the one to go back to: a second open must not drop it.
        const previous = openDocumentOf(state) ?? previousDocumentOf(state);
        if (action.needsConsent) return { status: 'consent', file: action.file, kind: action.kind, previous };
        return {
          status: 'loading',
          file: action.file,
          mode: action.kind.local ? 'local' : 'upload',
          step: LOAD_FIRST_STEP,
          previous,
        };
      }
      case 'OPENED':
        return openStateOf(action.doc);
      case 'DOCUMENT_CLOSED':
        return homeState;
      case 'CONSENT_ACCEPTED':
        if (state.status === 'consent')
          return {
            status: 'loading',
            file: state.file,
            mode: 'upload',
            step: LOAD_FIRST_STEP,
            previous: state.previous,
          };
        break;
      case 'CONSENT_DECLINED':
        if (state.status === 'consent') return previousOrHome(state.previous);
        break;
      case 'LOAD_STEP':
        if (state.status === 'loading')
          return state.step === action.step ? state : { ...state, step: action.step };
        return state;
      case 'LOAD_FAILED':
        if (state.status === 'loading' || state.status === 'consent')
          return { status: 'error', file: state.file, message: action.message, previous: state.previous };
        return state;
      case 'LOAD_CANCELLED':
        if (state.status === 'loading' || state.status === 'consent') return previousOrHome(state.previous);
        return state;
      case 'ERROR_DISMISSED':
        return state.status === 'error' ? previousOrHome(state.previous) : state;
    }
    return state.status === 'open' ? reduceOpen(state, action) : state;
  }

  return { appReducer, withSession, dirtyHeldDocument, hasUnsavedChanges, isDocumentDirty };
}
