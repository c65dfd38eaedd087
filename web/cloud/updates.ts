// The update client: whether this build can update itself, the state the settings dialog
// shows, and the check, download and install steps. Only the Windows and macOS builds
// carry an updater; elsewhere `updater_available` is never asked and no store exists.
import { updaterSupported } from '../platform/platform';
import { defaultShellBridge, type ShellBridge } from '../platform/shellBridge';

export type UpdateState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'available'; version: string }
  | { kind: 'none' }
  | { kind: 'downloading'; version: string; pct: number | null }
  | { kind: 'installing'; version: string }
  | { kind: 'installedNeedsRestart'; version: string }
  | { kind: 'error'; message: string };

export type UpdateEvent =
  | { type: 'check' }
  | { type: 'found'; version: string }
  | { type: 'notFound' }
  | { type: 'install'; version: string }
  | { type: 'progress'; pct: number | null }
  | { type: 'installing' }
  | { type: 'installedNeedsRestart' }
  | { type: 'failed'; message: string };

export interface UpdateOffer {
  version: string;
  apply(onProgress: (pct: number | null) => void): Promise<void>;
}

export interface UpdateStore {
  getState(): UpdateState;
  subscribe(listener: (state: UpdateState) => void): () => void;
  check(): Promise<void>;
  install(): Promise<void>;
}

/** The installation succeeded but the program could not start itself again. */
export class RelaunchFailedError extends Error {
  constructor(cause: unknown) {
    super(`relaunch failed: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = 'RelaunchFailedError';
  }
}

/** What the self-update plug-in reports while it downloads and installs. */
export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface PendingUpdate {
  version: string;
  downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void>;
}

export interface UpdaterModule {
  check(): Promise<PendingUpdate | null>;
}

export interface ProcessModule {
  relaunch(): Promise<void>;
}

export interface UpdateDependencies {
  bridge: ShellBridge;
  /** The web view's user agent, which decides whether an updater exists at all. */
  agent?: string;
  loadUpdater(): Promise<UpdaterModule>;
  loadProcess(): Promise<ProcessModule>;
}

/** The plug-ins reached through the given bridge, loaded at first use. */
export function updateDependencies(
  bridge: ShellBridge = defaultShellBridge(),
  agent?: string,
): UpdateDependencies {
  return {
    bridge,
    agent,
    loadUpdater: async () => (await import('./updaterPlugin')).updaterModule(bridge),
    loadProcess: async () => (await import('./updaterPlugin')).processModule(bridge),
  };
}

// One question per page (per bridge): later calls share the first answer.
const availability = new WeakMap<ShellBridge, Promise<boolean>>();

export function isUpdaterAvailable(
  bridge: ShellBridge = defaultShellBridge(),
  agent?: string,
): Promise<boolean> {
  if (!updaterSupported(agent)) return Promise.resolve(false);
  let answer = availability.get(bridge);
  if (!answer) {
    // A failed question counts as available, so that a check can report the real problem.
    answer = bridge.invoke<boolean>('updater_available').then(
      (value) => value !== false,
      () => true,
    );
    availability.set(bridge, answer);
  }
  return answer;
}

export async function checkForUpdate(
  deps: UpdateDependencies = updateDependencies(),
): Promise<UpdateOffer | null> {
  if (!(await isUpdaterAvailable(deps.bridge, deps.agent))) return null;
  const updater = await deps.loadUpdater();
  const update = await updater.check();
  if (!update) return null;
  return {
    version: update.version,
    apply: async (onProgress) => {
      let contentLength: number | null = null;
      let received = 0;
      await update.downloadAndInstall((event) => {
        switch (event.event) {
          case 'Started':
            contentLength = event.data?.contentLength ?? null;
            onProgress(null);
            break;
          case 'Progress':
            received += event.data.chunkLength;
            onProgress(
              contentLength !== null && contentLength > 0
                ? Math.min(100, Math.round((received / contentLength) * 100))
                : null,
            );
            break;
          case 'Finished':
            onProgress(100);
            break;
        }
      });
      const process = await deps.loadProcess();
      try {
        await process.relaunch();
      } catch (error) {
        throw new RelaunchFailedError(error);
      }
    },
  };
}

export function updateReducer(state: UpdateState, event: UpdateEvent): UpdateState {
  switch (event.type) {
    case 'check':
      return { kind: 'checking' };
    case 'found':
      return { kind: 'available', version: event.version };
    case 'notFound':
      return { kind: 'none' };
    case 'install':
      return { kind: 'downloading', version: event.version, pct: null };
    case 'progress':
      return state.kind === 'downloading' ? { ...state, pct: event.pct } : state;
    case 'installing':
      return state.kind === 'downloading' ? { kind: 'installing', version: state.version } : state;
    case 'installedNeedsRestart':
      return state.kind === 'downloading' || state.kind === 'installing'
        ? { kind: 'installedNeedsRestart', version: state.version }
        : state;
    case 'failed':
      return { kind: 'error', message: event.message };
    default:
      return state;
  }
}

function isOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

export function updateErrorMessage(
  failure: unknown,
  appName: string,
  offline: boolean = isOffline(),
): string {
  const message =
    failure instanceof Error
      ? failure.message
      : failure === undefined || failure === null
        ? ''
        : String(failure);
  const lower = message.toLowerCase();
  if (offline || lower.includes('network') || lower.includes('sending request')) {
    return 'Could not reach the update server. Check your connection and try again.';
  }
  if (lower.includes('signature') || lower.includes('minisign')) {
    return 'This update failed its signature check and was not installed. Please report this.';
  }
  if (lower.includes('endpoint')) {
    return `This build of ${appName} cannot check for updates. Please report this, and download the latest version manually.`;
  }
  if (lower.includes('permission') || lower.includes('denied') || lower.includes('read-only')) {
    return `${appName} could not replace itself. Move it to your Applications folder, or ask an admin to update it.`;
  }
  return message !== '' ? `Update failed: ${message}` : 'Update failed.';
}

const BUSY: ReadonlySet<UpdateState['kind']> = new Set([
  'checking',
  'downloading',
  'installing',
  'installedNeedsRestart',
]);

export interface UpdateStoreOptions {
  appName: string;
  check?: () => Promise<UpdateOffer | null>;
}

export function createUpdateStore({
  appName,
  check = () => checkForUpdate(),
}: UpdateStoreOptions): UpdateStore {
  let state: UpdateState = { kind: 'idle' };
  let apply: UpdateOffer['apply'] | null = null;
  const listeners = new Set<(state: UpdateState) => void>();

  const dispatch = (event: UpdateEvent) => {
    const next = updateReducer(state, event);
    if (next === state || JSON.stringify(next) === JSON.stringify(state)) return;
    state = next;
    for (const listener of [...listeners]) listener(state);
  };

  return {
    getState: () => state,
    subscribe: (listener) => {
      listeners.add(listener);
      listener(state);
      return () => {
        listeners.delete(listener);
      };
    },
    check: async () => {
      if (BUSY.has(state.kind)) return;
      dispatch({ type: 'check' });
      try {
        const offer = await check();
        apply = offer ? offer.apply : null;
        dispatch(offer ? { type: 'found', version: offer.version } : { type: 'notFound' });
      } catch (error) {
        apply = null;
        dispatch({ type: 'failed', message: updateErrorMessage(error, appName) });
      }
    },
    install: async () => {
      const current = state;
      if (!apply || current.kind !== 'available') return;
      dispatch({ type: 'install', version: current.version });
      try {
        await apply((pct) => dispatch({ type: 'progress', pct }));
        dispatch({ type: 'installing' });
      } catch (error) {
        if (error instanceof RelaunchFailedError) dispatch({ type: 'installedNeedsRestart' });
        else dispatch({ type: 'failed', message: updateErrorMessage(error, appName) });
      }
    },
  };
}
