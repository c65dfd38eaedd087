// What every flow of the controller shares: the document state with its
// dispatch, the controller's side state, the host, the core and the cloud.
// The state changes only here; after each change the watchers (unsaved flag,
// recovery copy, autosave) look again and the screens are told. A document
// that no state holds any more has its values let go at once.
import type { AccountSession } from '../cloud/signIn';
import type { FileHandle, RecentFile, ScheduleHost } from '../platform/desktopHost';
import {
  documentsOf,
  homeState,
  openDocumentOf,
  type AppAction,
  type AppState,
  type DocumentState,
  type OpenDocument,
} from './appState';
import type { WorkspaceProject } from './cloudTypes';
import type { DocumentCloud } from './documentCloud';
import type { DocumentCore } from './documentCore';
import type { RecoveryOwner } from './documentFiles';

export type SaveState = { status: 'idle' } | { status: 'saving' } | { status: 'failed'; message: string };

export type FieldLossKind = 'overwrite' | 'copy';

export interface FieldLossPrompt {
  sentence: string;
  kind: FieldLossKind;
}

/** The action the leave question holds back until it is answered. */
export type PendingDiscard =
  | { kind: 'open'; handle: FileHandle }
  | { kind: 'workspace'; project: WorkspaceProject }
  | { kind: 'back' }
  | { kind: 'close' }
  | { kind: 'closeWindow' };

/** What the controller keeps beside the document state. */
export interface SideState {
  recent: RecentFile[];
  actionStep: string | null;
  saveState: SaveState;
  autosave: boolean;
  fieldLoss: FieldLossPrompt | null;
  pendingDiscard: PendingDiscard | null;
  account: AccountSession | null;
}

export const IDLE: SaveState = Object.freeze({ status: 'idle' });

export interface FlowDependencies {
  host: ScheduleHost;
  core: DocumentCore;
  cloud: DocumentCloud;
  documents: DocumentState;
  now: () => Date;
}

export class FlowContext {
  readonly host: ScheduleHost;
  readonly core: DocumentCore;
  readonly cloud: DocumentCloud;
  readonly documents: DocumentState;
  readonly now: () => Date;
  /** A counter per flow: a flow whose number is no longer the newest ends silently. */
  readonly generations = { load: 0, open: 0 };
  /** The owner of the workspace project last opened while signed in (its recovery key). */
  workspaceOwner: (RecoveryOwner & { path: string }) | null = null;
  #state: AppState = homeState;
  #side: SideState = {
    recent: [],
    actionStep: null,
    saveState: IDLE,
    autosave: false,
    fieldLoss: null,
    pendingDiscard: null,
    account: null,
  };
  readonly #watchers: (() => void)[] = [];
  readonly #listeners = new Set<() => void>();
  readonly #replaced: OpenDocument[] = [];
  #releaseTimer: ReturnType<typeof setTimeout> | null = null;
  #disposed = false;

  constructor(deps: FlowDependencies) {
    this.host = deps.host;
    this.core = deps.core;
    this.cloud = deps.cloud;
    this.documents = deps.documents;
    this.now = deps.now;
  }

  get state(): AppState {
    return this.#state;
  }

  get side(): SideState {
    return this.#side;
  }

  get disposed(): boolean {
    return this.#disposed;
  }

  openDocument(): OpenDocument | null {
    return openDocumentOf(this.#state);
  }

  dispatch(action: AppAction): AppState {
    if (this.#disposed) return this.#state;
    const before = this.#state;
    const after = this.documents.appReducer(before, action);
    if (after === before) return after;
    this.#state = after;
    letGoOfDropped(before, after);
    this.#noteReplacedSessions(before, after);
    this.#changed();
    return after;
  }

  setSide(fields: Partial<SideState>): void {
    if (this.#disposed) return;
    const changed = (Object.keys(fields) as (keyof SideState)[]).some(
      (key) => this.#side[key] !== fields[key],
    );
    if (!changed) return;
    this.#side = { ...this.#side, ...fields };
    this.#changed();
  }

  /** Runs after every change, before the screens hear of it. */
  watch(watcher: () => void): void {
    this.#watchers.push(watcher);
  }

  subscribe(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  /** Lets the watchers look again after something they read outside the state changed. */
  refresh(): void {
    if (!this.#disposed) this.#changed();
  }

  /** Lets go of every document and stops telling anyone. */
  dispose(): void {
    if (this.#disposed) return;
    const before = this.#state;
    this.#state = homeState;
    if (this.#releaseTimer !== null) clearTimeout(this.#releaseTimer);
    this.#replaced.length = 0;
    letGoOfDropped(before, homeState);
    this.#disposed = true;
    this.#listeners.clear();
  }

  // A session an edit replaced is let go once the screens have drawn the new
  // one (they may compare the two to learn which rows changed), on the next
  // turn of the page.
  #noteReplacedSessions(before: AppState, after: AppState): void {
    const docs = documentsOf(after);
    const kept = new Set(docs.map((doc) => doc.scope));
    const current = new Set(docs.map((doc) => doc.session));
    for (const doc of documentsOf(before)) {
      if (kept.has(doc.scope) && !current.has(doc.session)) this.#replaced.push(doc);
    }
    if (this.#replaced.length > 0 && this.#releaseTimer === null)
      this.#releaseTimer = setTimeout(() => this.#releaseReplaced(), 0);
  }

  #releaseReplaced(): void {
    this.#releaseTimer = null;
    const current = new Set(documentsOf(this.#state).map((doc) => doc.session));
    for (const { scope, session } of this.#replaced.splice(0)) {
      if (!scope.closed && !current.has(session)) scope.release(session);
    }
  }

  #changed(): void {
    for (const watcher of this.#watchers) watcher();
    for (const listener of [...this.#listeners]) listener();
  }
}

// Documents the new state no longer holds take their values with them. A
// document kept (under a new value of the same document) keeps its scope.
function letGoOfDropped(before: AppState, after: AppState): void {
  const kept = new Set(documentsOf(after).map((doc) => doc.scope));
  for (const doc of documentsOf(before)) if (!kept.has(doc.scope)) doc.scope.close();
}
