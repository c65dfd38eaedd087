// The host adapter: the one object through which every screen reaches the shell. It turns
// the shell's commands into typed operations, converts the shell's records, decides which
// failures are swallowed, keeps the anonymous install id and sends usage events.
import { createHostAccount, type HostAccount } from '../cloud/account';
import {
  API_ORIGIN,
  APP_ORIGIN,
  CAPTCHA_BRIDGE_URL,
  CLOSE_REQUESTED_EVENT,
  INSTALL_ID_KEY,
  MARKETING_ORIGIN,
  OPEN_FILE_EVENT,
  PROJECT_LINK_EVENT,
  RAW_WRITE_PART_BYTES,
  RAW_WRITE_PART_HEADER,
  RAW_WRITE_PATH_HEADER,
} from './config';
import { appendErrorLog, errorLogReport } from './errorLog';
import { CaptchaCancelledError } from './hostContext';
import { hostPlatformOf, type HostPlatform } from './platform';
import {
  defaultShellBridge,
  type ClipboardImage,
  type ShellBridge,
  type ShellFetch,
  type StopListening,
} from './shellBridge';
import { signInUnavailable, type SignInClient } from '../cloud/signIn';
import {
  checkForUpdate,
  createUpdateStore,
  isUpdaterAvailable,
  updateDependencies,
  type UpdateOffer,
  type UpdateStore,
} from '../cloud/updates';

export const APP_NAME = 'Vendrix Schedule';

export interface FileHandle {
  path: string;
  name: string;
  sizeBytes?: number;
}

export interface RecentFile {
  path: string;
  name: string;
  openedAt: string;
  location?: string;
  bookmark?: string;
}

export interface RecoverySummary {
  writtenAt: string;
  sizeBytes?: number;
}

/** The shell's records as they arrive over the channel. */
interface ShellFileHandle {
  path: string;
  name: string;
  sizeBytes?: number | null;
}
interface ShellRecoveryInfo {
  writtenAtMs: number;
  sizeBytes?: number | null;
}
export type CaptchaOutcome =
  { outcome: 'token'; token: string } | { outcome: 'cancelled' } | { outcome: 'failed'; reason: string };

export type AnalyticsProps = Record<string, unknown>;

export interface ScheduleHost {
  platform: HostPlatform;
  appVersion: string;
  urls: { api: string; app: string; marketing: string };
  installId: string;
  fetch: ShellFetch;
  files: {
    pick(filter?: string | null): Promise<FileHandle | null>;
    read(file: FileHandle): Promise<Uint8Array>;
    pickSave(options: { suggestedName: string; format?: string | null }): Promise<FileHandle | null>;
    write(file: FileHandle, text: string): Promise<void>;
    writeBytes(file: FileHandle, bytes: Uint8Array | ArrayBuffer): Promise<void>;
    recovery: {
      probe(file: FileHandle): Promise<RecoverySummary | null>;
      read(file: FileHandle): Promise<Uint8Array>;
      /** Writes a copy's bytes (Project XML, or a workspace envelope as UTF-8). */
      write(file: FileHandle, bytes: Uint8Array | ArrayBuffer): Promise<void>;
      discard(file: FileHandle): Promise<void>;
    };
    onOpenRequest(handler: (file: FileHandle) => void): StopListening;
  };
  onProjectLink(handler: (link: string) => void): StopListening;
  recent: {
    list(): Promise<RecentFile[]>;
    add(file: RecentFile): Promise<void>;
    remove(path: string): Promise<void>;
  };
  prefs: {
    get(key: string): Promise<string | null>;
    set(key: string, value: string): Promise<void>;
  };
  solveCaptcha(): Promise<string>;
  openExternal(url: string): Promise<void>;
  track(name: string, props?: AnalyticsProps): void;
  window: {
    onCloseRequest(handler: () => void): StopListening;
    close(): Promise<void>;
    setDirty(dirty: boolean): Promise<void>;
  };
  account: HostAccount;
  clipboard: {
    writeImage(image: ClipboardImage): Promise<void>;
    writeText(text: string): Promise<void>;
  };
  print(): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
  updates?: UpdateStore;
  diagnostics: {
    recordError(error: unknown, info?: unknown): void;
    report(): string;
  };
}

export interface DesktopHostOptions {
  auth?: SignInClient;
  updates?: { supported: boolean; check: () => Promise<UpdateOffer | null> };
  /** The web view's user agent (the platform and whether an updater exists). */
  agent?: string;
}

export function toFileHandle(value: ShellFileHandle): FileHandle {
  const handle: FileHandle = { path: value.path, name: value.name };
  if (value.sizeBytes !== null && value.sizeBytes !== undefined) handle.sizeBytes = value.sizeBytes;
  return handle;
}

export function toRecoverySummary(value: ShellRecoveryInfo | null): RecoverySummary | null {
  if (value === null) return null;
  const summary: RecoverySummary = { writtenAt: new Date(value.writtenAtMs).toISOString() };
  if (value.sizeBytes !== null && value.sizeBytes !== undefined) summary.sizeBytes = value.sizeBytes;
  return summary;
}

/** The two folders above a file, as the Recent list shows them ("2024 / Q3"). */
export function recentLocation(path: string): string | undefined {
  const folders = path.split(/[/\\]+/).filter((piece) => piece !== '');
  folders.pop();
  if (folders.length === 0) return undefined;
  return folders.slice(-2).join(' / ');
}

export function toBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (Array.isArray(value)) return Uint8Array.from(value as number[]);
  throw new TypeError('The shell did not answer bytes');
}

export function captchaFailureMessage(reason: string): string {
  switch (reason) {
    case 'captcha_failed':
      return 'The check that you are a person did not pass. Try again.';
    case 'config_unavailable':
      return 'Vendrix could not be reached for the check. Check your connection and try again.';
    default:
      return 'The check that you are a person could not run. Try again.';
  }
}

export function tokenFromCaptchaOutcome(outcome: CaptchaOutcome): string {
  if (outcome.outcome === 'token') return outcome.token;
  if (outcome.outcome === 'cancelled') throw new CaptchaCancelledError();
  throw new Error(captchaFailureMessage(outcome.outcome === 'failed' ? outcome.reason : ''));
}

export type PayloadListener = StopListening & { ready: Promise<void> };

/**
 * Hands each payload of a shell event to handler until stopped. Stopping takes effect at
 * once, even before the underlying listener is in place; `ready` settles once it is.
 */
export function listenForPayload<T>(
  bridge: ShellBridge,
  event: string,
  handler: (payload: T) => void,
): PayloadListener {
  let active = true;
  let stopUnderlying: StopListening | null = null;
  const ready = bridge
    .listen<T>(event, ({ payload }) => {
      if (active) handler(payload);
    })
    .then(
      (stop) => {
        if (active) stopUnderlying = stop;
        else stop();
      },
      () => undefined,
    );
  const stop = (() => {
    active = false;
    try {
      stopUnderlying?.();
    } catch {
      // Stopping a listener that the shell side already dropped is harmless.
    }
    stopUnderlying = null;
  }) as PayloadListener;
  stop.ready = ready;
  return stop;
}

/** The files the shell holds for the page (a failed take holds none). */
function takePendingOpens(bridge: ShellBridge): Promise<ShellFileHandle[]> {
  return bridge.invoke<ShellFileHandle[] | null>('take_pending_opens').then(
    (files) => (Array.isArray(files) ? files : []),
    () => [],
  );
}

export async function createDesktopHost(
  bridge: ShellBridge = defaultShellBridge(),
  options: DesktopHostOptions = {},
): Promise<ScheduleHost> {
  const platform = hostPlatformOf(options.agent);

  // 1. Whether this build can update itself; nothing else leaves before the answer.
  const updates = options.updates ?? {
    supported: await isUpdaterAvailable(bridge, options.agent),
    check: () => checkForUpdate(updateDependencies(bridge, options.agent)),
  };

  // 2. The version and the stored install id, together; with them the files the
  // program was started with, so that their open starts with the first screen
  // instead of a round trip behind the controller's own requests.
  const versionAndId = Promise.all([
    bridge.invoke<string>('app_version').then(
      (version) => (typeof version === 'string' ? version : '0.0.0'),
      () => '0.0.0',
    ),
    bridge.invoke<string | null>('store_get', { key: INSTALL_ID_KEY }).catch(() => null),
  ]);
  const launchOpens = takePendingOpens(bridge);
  const [appVersion, storedId] = await versionAndId;

  // 3. A first start (or an unreadable store) makes a new id and announces the install.
  let installId: string;
  let created = false;
  if (typeof storedId === 'string' && storedId !== '') {
    installId = storedId;
  } else {
    installId = `desk-${bridge.randomId()}`;
    created = true;
    await bridge.invoke('store_set', { key: INSTALL_ID_KEY, value: installId }).catch(() => undefined);
  }

  // Usage events are best effort: never awaited, failures dropped.
  const track = (name: string, props?: AnalyticsProps): void => {
    const body = JSON.stringify({
      source: 'desktop',
      anonId: installId,
      events: [{ name, props: { ...(props ?? {}), platform, version: appVersion } }],
    });
    try {
      void bridge
        .fetch(`${API_ORIGIN}/api/analytics/events`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body,
        })
        .catch(() => undefined);
    } catch {
      // A bridge that throws at once is dropped the same way.
    }
  };
  if (created) track('schedule_installed');

  // The launch's files go to the first listener only.
  let launchFiles: Promise<ShellFileHandle[]> | null = launchOpens;
  const onOpenRequest = (handler: (file: FileHandle) => void): StopListening => {
    let active = true;
    const hand = (files: ShellFileHandle[]) => {
      for (const file of files) if (active) handler(toFileHandle(file));
    };
    const launched = (launchFiles ?? Promise.resolve([])).then(hand);
    launchFiles = null;
    const listener = listenForPayload<ShellFileHandle>(bridge, OPEN_FILE_EVENT, (payload) =>
      handler(toFileHandle(payload)),
    );
    // The listener comes first so that no hand-over falls between the drain and it;
    // a file handed over since the launch's files were taken waits in the queue.
    void Promise.all([listener.ready, launched])
      .then(() => takePendingOpens(bridge))
      .then(hand)
      .catch(() => undefined);
    return () => {
      active = false;
      listener();
    };
  };

  const onProjectLink = (handler: (link: string) => void): StopListening => {
    let active = true;
    // The shell empties its pending link on every take, so however many events announce
    // one link, the handler sees it once.
    const take = () => {
      bridge
        .invoke<string | null>('take_pending_link')
        .then((link) => {
          if (active && link !== null && link !== undefined) handler(link);
        })
        .catch(() => undefined);
    };
    const listener = listenForPayload<null>(bridge, PROJECT_LINK_EVENT, () => {
      if (active) take();
    });
    take();
    return () => {
      active = false;
      listener();
    };
  };

  const pathOf = (file: FileHandle) => ({ path: file.path });

  // What is sent to one target (a file, or the recovery copy of one) goes in
  // the order it was asked for: a body sent in parts spans many requests, and
  // a newer copy, or the discard after a save, must not land before it ends.
  const targetQueues = new Map<string, Promise<unknown>>();
  const inTurn = <T>(target: string, send: () => Promise<T>): Promise<T> => {
    const previous = targetQueues.get(target) ?? Promise.resolve();
    const sent = previous.then(send, send);
    const tail = sent.catch(() => undefined);
    targetQueues.set(target, tail);
    void tail.then(() => {
      if (targetQueues.get(target) === tail) targetQueues.delete(target);
    });
    return sent;
  };
  const recoveryTarget = (file: FileHandle) => `recovery\n${file.path}`;

  // Bytes to a file the shell writes, its path in a header; a large body goes
  // in parts, one request after another, so no request holds the page long.
  const sendRaw = async (
    command: 'write_schedule_bytes' | 'recovery_write_bytes',
    file: FileHandle,
    bytes: Uint8Array,
  ) => {
    const headers = { [RAW_WRITE_PATH_HEADER]: encodeURIComponent(file.path) };
    if (bytes.length <= RAW_WRITE_PART_BYTES) {
      await bridge.invokeBytes(command, bytes, headers);
      return;
    }
    const upload = bridge.randomId();
    const count = Math.ceil(bytes.length / RAW_WRITE_PART_BYTES);
    for (let index = 0; index < count; index += 1) {
      const part = bytes.subarray(index * RAW_WRITE_PART_BYTES, (index + 1) * RAW_WRITE_PART_BYTES);
      await bridge.invokeBytes(command, part, {
        ...headers,
        [RAW_WRITE_PART_HEADER]: `${upload} ${index} ${count}`,
      });
    }
  };
  const writeRaw = (
    command: 'write_schedule_bytes' | 'recovery_write_bytes',
    file: FileHandle,
    data: Uint8Array | ArrayBuffer,
  ) => {
    const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    const target = command === 'recovery_write_bytes' ? recoveryTarget(file) : `file\n${file.path}`;
    return inTurn(target, () => sendRaw(command, file, bytes));
  };
  const nothing = async (promise: Promise<unknown>) => {
    await promise;
  };

  const host: ScheduleHost = {
    platform,
    appVersion,
    urls: { api: API_ORIGIN, app: APP_ORIGIN, marketing: MARKETING_ORIGIN },
    installId,
    fetch: bridge.fetch,
    files: {
      pick: async (filter) => {
        const file = await bridge.invoke<ShellFileHandle | null>('pick_schedule_file', {
          filter: filter ?? null,
        });
        return file ? toFileHandle(file) : null;
      },
      read: async (file) =>
        toBytes(await bridge.invoke('read_schedule_file', pathOf(file), { expectedBytes: file.sizeBytes })),
      pickSave: async ({ suggestedName, format }) => {
        const file = await bridge.invoke<ShellFileHandle | null>('pick_save_file', {
          suggestedName,
          format: format ?? null,
        });
        return file ? toFileHandle(file) : null;
      },
      write: (file, text) =>
        nothing(bridge.invoke('write_schedule_file', { path: file.path, contents: text })),
      writeBytes: (file, bytes) => writeRaw('write_schedule_bytes', file, bytes),
      recovery: {
        probe: async (file) =>
          toRecoverySummary(await bridge.invoke<ShellRecoveryInfo | null>('recovery_probe', pathOf(file))),
        read: async (file) => toBytes(await bridge.invoke('recovery_read', pathOf(file))),
        write: (file, bytes) => writeRaw('recovery_write_bytes', file, bytes),
        discard: (file) =>
          inTurn(recoveryTarget(file), () => nothing(bridge.invoke('recovery_discard', pathOf(file)))),
      },
      onOpenRequest,
    },
    onProjectLink,
    recent: {
      list: () => bridge.invoke<RecentFile[]>('recent_list'),
      add: (file) => {
        const entry: RecentFile = { ...file };
        const location = file.location ?? recentLocation(file.path);
        if (location === undefined) delete entry.location;
        else entry.location = location;
        return nothing(bridge.invoke('recent_add', { file: entry }));
      },
      remove: (path) => nothing(bridge.invoke('recent_remove', { path })),
    },
    prefs: {
      get: (key) => bridge.invoke<string | null>('store_get', { key }),
      set: (key, value) => nothing(bridge.invoke('store_set', { key, value })),
    },
    solveCaptcha: async () =>
      tokenFromCaptchaOutcome(
        await bridge.invoke<CaptchaOutcome>('solve_captcha', { bridgeUrl: CAPTCHA_BRIDGE_URL }),
      ),
    openExternal: (url) => bridge.openUrl(url),
    track,
    window: {
      onCloseRequest: (handler) => listenForPayload<null>(bridge, CLOSE_REQUESTED_EVENT, () => handler()),
      close: () => nothing(bridge.invoke('close_window')),
      setDirty: async (dirty) => {
        await bridge.invoke('set_document_dirty', { dirty }).catch(() => undefined);
      },
    },
    account: createHostAccount(bridge, options.auth ?? signInUnavailable),
    clipboard: {
      writeImage: (image) => bridge.writeImage(image),
      writeText: (text) => bridge.writeText(text),
    },
    print: () => nothing(bridge.invoke('print_window')),
    setFullscreen: async (on) => {
      const { appWindow } = await import('./appWindow');
      await appWindow(bridge).setFullscreen(on);
    },
    ...(updates.supported ? { updates: createUpdateStore({ appName: APP_NAME, check: updates.check }) } : {}),
    diagnostics: {
      recordError: (error, info) => appendErrorLog('render', error, info),
      report: () => errorLogReport(),
    },
  };
  return host;
}
