import { describe, expect, it } from 'vitest';
import { FakeShellBridge, deferred, settle } from '../platform/testing/fakeShellBridge';
import {
  checkForUpdate,
  createUpdateStore,
  isUpdaterAvailable,
  RelaunchFailedError,
  updateErrorMessage,
  updateReducer,
  type DownloadEvent,
  type UpdateEvent,
  type UpdateOffer,
  type UpdateState,
} from './updates';

const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)';
const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64)';

const idle: UpdateState = { kind: 'idle' };
const downloading: UpdateState = { kind: 'downloading', version: '2.0.0', pct: 40 };
const installing: UpdateState = { kind: 'installing', version: '2.0.0' };
const available: UpdateState = { kind: 'available', version: '2.0.0' };

describe('updateReducer', () => {
  it.each<[string, UpdateState, UpdateEvent, UpdateState]>([
    ['check', available, { type: 'check' }, { kind: 'checking' }],
    ['found', { kind: 'checking' }, { type: 'found', version: '2.0.0' }, available],
    ['notFound', { kind: 'checking' }, { type: 'notFound' }, { kind: 'none' }],
    [
      'install',
      available,
      { type: 'install', version: '2.0.0' },
      { kind: 'downloading', version: '2.0.0', pct: null },
    ],
    ['progress while downloading', downloading, { type: 'progress', pct: 75 }, { ...downloading, pct: 75 }],
    ['progress elsewhere', available, { type: 'progress', pct: 75 }, available],
    ['installing from downloading', downloading, { type: 'installing' }, installing],
    ['installing elsewhere', idle, { type: 'installing' }, idle],
    [
      'restart from downloading',
      downloading,
      { type: 'installedNeedsRestart' },
      { kind: 'installedNeedsRestart', version: '2.0.0' },
    ],
    [
      'restart from installing',
      installing,
      { type: 'installedNeedsRestart' },
      { kind: 'installedNeedsRestart', version: '2.0.0' },
    ],
    ['restart elsewhere', available, { type: 'installedNeedsRestart' }, available],
    ['failed', downloading, { type: 'failed', message: 'm' }, { kind: 'error', message: 'm' }],
    ['an unknown event', available, { type: 'reset' } as unknown as UpdateEvent, available],
  ])('%s', (_name, state, event, next) => {
    expect(updateReducer(state, event)).toEqual(next);
  });

  it('answers the same state object when an event does not apply', () => {
    expect(updateReducer(available, { type: 'progress', pct: 1 })).toBe(available);
  });
});

describe('updateErrorMessage', () => {
  const app = 'Vendrix Schedule';
  it.each<[string, unknown, boolean, string]>([
    [
      'offline',
      new Error('whatever'),
      true,
      'Could not reach the update server. Check your connection and try again.',
    ],
    [
      'network',
      new Error('Network unreachable'),
      false,
      'Could not reach the update server. Check your connection and try again.',
    ],
    [
      'sending request',
      'error Sending Request for url',
      false,
      'Could not reach the update server. Check your connection and try again.',
    ],
    [
      'signature',
      new Error('bad Signature'),
      false,
      'This update failed its signature check and was not installed. Please report this.',
    ],
    [
      'minisign',
      'minisign: key mismatch',
      false,
      'This update failed its signature check and was not installed. Please report this.',
    ],
    [
      'endpoint',
      new Error('no Endpoint configured'),
      false,
      'This build of Vendrix Schedule cannot check for updates. Please report this, and download the latest version manually.',
    ],
    [
      'denied',
      new Error('Access Denied'),
      false,
      'Vendrix Schedule could not replace itself. Move it to your Applications folder, or ask an admin to update it.',
    ],
    [
      'read-only',
      'read-only file system',
      false,
      'Vendrix Schedule could not replace itself. Move it to your Applications folder, or ask an admin to update it.',
    ],
    [
      'the first match wins',
      new Error('network signature'),
      false,
      'Could not reach the update server. Check your connection and try again.',
    ],
    ['other text, case kept', new Error('Disk FULL'), false, 'Update failed: Disk FULL'],
    ['no message', new Error(''), false, 'Update failed.'],
    ['nothing', undefined, false, 'Update failed.'],
  ])('%s', (_name, failure, offline, text) => {
    expect(updateErrorMessage(failure, app, offline)).toBe(text);
  });
});

describe('isUpdaterAvailable', () => {
  it('asks the shell once per page and shares the answer', async () => {
    const bridge = new FakeShellBridge().answer('updater_available', false);
    expect(await isUpdaterAvailable(bridge, WINDOWS)).toBe(false);
    expect(await isUpdaterAvailable(bridge, MAC)).toBe(false);
    expect(bridge.invocations('updater_available')).toHaveLength(1);
  });

  it('counts a failed question as available', async () => {
    const bridge = new FakeShellBridge().fail('updater_available', 'broken');
    expect(await isUpdaterAvailable(bridge, WINDOWS)).toBe(true);
  });

  it.each([LINUX, 'Node.js/20'])('never asks on %s', async (agent) => {
    const bridge = new FakeShellBridge().answer('updater_available', true);
    expect(await isUpdaterAvailable(bridge, agent)).toBe(false);
    expect(bridge.calls).toHaveLength(0);
  });
});

describe('checkForUpdate', () => {
  function deps(
    events: DownloadEvent[],
    relaunch: () => Promise<void> = async () => undefined,
    version: string | null = '2.0.0',
  ) {
    const bridge = new FakeShellBridge().answer('updater_available', true);
    return {
      bridge,
      agent: WINDOWS,
      loadUpdater: async () => ({
        check: async () =>
          version === null
            ? null
            : {
                version,
                downloadAndInstall: async (onEvent: (event: DownloadEvent) => void) =>
                  events.forEach(onEvent),
              },
      }),
      loadProcess: async () => ({ relaunch }),
    };
  }

  async function progress(events: DownloadEvent[]) {
    const offer = await checkForUpdate(deps(events));
    const seen: (number | null)[] = [];
    await offer!.apply((pct) => seen.push(pct));
    return seen;
  }

  it('reports progress as a share of the announced size', async () => {
    expect(
      await progress([
        { event: 'Started', data: { contentLength: 200 } },
        { event: 'Progress', data: { chunkLength: 50 } },
        { event: 'Progress', data: { chunkLength: 51 } },
        { event: 'Finished' },
      ]),
    ).toEqual([null, 25, 51, 100]);
  });

  it('reports null throughout an unknown size and 100 at the end', async () => {
    expect(
      await progress([
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 50 } },
        { event: 'Finished' },
      ]),
    ).toEqual([null, null, 100]);
    expect(
      await progress([
        { event: 'Started', data: { contentLength: 0 } },
        { event: 'Progress', data: { chunkLength: 5 } },
      ]),
    ).toEqual([null, null]);
  });

  it('never reports more than 100', async () => {
    expect(
      await progress([
        { event: 'Started', data: { contentLength: 10 } },
        { event: 'Progress', data: { chunkLength: 25 } },
      ]),
    ).toEqual([null, 100]);
  });

  it('answers null without an update, and without an updater', async () => {
    expect(await checkForUpdate(deps([], undefined, null))).toBeNull();
    const linux = { ...deps([]), agent: LINUX };
    expect(await checkForUpdate(linux)).toBeNull();
  });

  it('turns a failed relaunch into RelaunchFailedError', async () => {
    const offer = await checkForUpdate(deps([], () => Promise.reject(new Error('no process'))));
    const failure = offer!.apply(() => undefined);
    await expect(failure).rejects.toBeInstanceOf(RelaunchFailedError);
    await expect(failure).rejects.toMatchObject({
      name: 'RelaunchFailedError',
      message: 'relaunch failed: no process',
    });
    expect(new RelaunchFailedError('plain').message).toBe('relaunch failed: plain');
  });
});

describe('createUpdateStore', () => {
  function offer(apply: UpdateOffer['apply'] = async () => undefined): UpdateOffer {
    return { version: '2.0.0', apply };
  }

  it('calls a new subscriber at once and each listener on every change', async () => {
    const store = createUpdateStore({ appName: 'Vendrix Schedule', check: async () => null });
    const seen: string[] = [];
    const stop = store.subscribe((state) => seen.push(state.kind));
    await store.check();
    stop();
    await store.check();
    expect(seen).toEqual(['idle', 'checking', 'none']);
  });

  it('calls no listener when the state’s JSON text stays the same', async () => {
    const pending = deferred<UpdateOffer | null>();
    const store = createUpdateStore({
      appName: 'A',
      check: () => pending.promise,
    });
    const seen: UpdateState[] = [];
    store.subscribe((state) => seen.push(state));
    const checking = store.check();
    pending.resolve(
      offer(async (onProgress) => {
        onProgress(null);
        onProgress(10);
        onProgress(10);
      }),
    );
    await checking;
    await store.install();
    expect(seen.map((s) => JSON.stringify(s))).toEqual([
      '{"kind":"idle"}',
      '{"kind":"checking"}',
      '{"kind":"available","version":"2.0.0"}',
      '{"kind":"downloading","version":"2.0.0","pct":null}',
      '{"kind":"downloading","version":"2.0.0","pct":10}',
      '{"kind":"installing","version":"2.0.0"}',
    ]);
  });

  it('ignores a second check while the first runs', async () => {
    const pending = deferred<UpdateOffer | null>();
    let checks = 0;
    const store = createUpdateStore({
      appName: 'A',
      check: () => {
        checks += 1;
        return pending.promise;
      },
    });
    const first = store.check();
    await store.check();
    pending.resolve(null);
    await first;
    expect(checks).toBe(1);
    expect(store.getState()).toEqual({ kind: 'none' });
  });

  it('turns a failed check into the error state with its text', async () => {
    const store = createUpdateStore({
      appName: 'Vendrix Schedule',
      check: () => Promise.reject(new Error('Permission denied')),
    });
    await store.check();
    expect(store.getState()).toEqual({
      kind: 'error',
      message:
        'Vendrix Schedule could not replace itself. Move it to your Applications folder, or ask an admin to update it.',
    });
  });

  it('install does nothing in the state none', async () => {
    let applied = 0;
    const outcomes: (UpdateOffer | null)[] = [offer(async () => void (applied += 1)), null];
    const store = createUpdateStore({ appName: 'A', check: async () => outcomes.shift() ?? null });
    await store.check();
    await store.check();
    await store.install();
    expect(store.getState()).toEqual({ kind: 'none' });
    expect(applied).toBe(0);
  });

  it('install does nothing in the state error, even with an offer kept', async () => {
    let applied = 0;
    const store = createUpdateStore({
      appName: 'A',
      check: async () =>
        offer(async () => {
          applied += 1;
          throw new Error('disk full');
        }),
    });
    await store.check();
    await store.install();
    expect(store.getState()).toEqual({ kind: 'error', message: 'Update failed: disk full' });
    await store.install();
    expect(applied).toBe(1);
  });

  it('forgets the offer after a failed check, so install stays idle', async () => {
    let calls = 0;
    const outcomes: (() => Promise<UpdateOffer | null>)[] = [
      async () => offer(async () => void (calls += 1)),
      () => Promise.reject(new Error('network down')),
    ];
    const store = createUpdateStore({ appName: 'A', check: () => outcomes.shift()!() });
    await store.check();
    await store.check();
    await store.install();
    expect(calls).toBe(0);
    expect(store.getState()).toEqual({
      kind: 'error',
      message: 'Could not reach the update server. Check your connection and try again.',
    });
  });

  it('a failed relaunch after installing asks for a manual restart', async () => {
    const store = createUpdateStore({
      appName: 'A',
      check: async () => offer(() => Promise.reject(new RelaunchFailedError(new Error('x')))),
    });
    await store.check();
    await store.install();
    expect(store.getState()).toEqual({ kind: 'installedNeedsRestart', version: '2.0.0' });
    // Nothing but a restart is possible from here.
    await store.check();
    expect(store.getState().kind).toBe('installedNeedsRestart');
  });

  it('any other install failure becomes the error state', async () => {
    const store = createUpdateStore({
      appName: 'A',
      check: async () => offer(() => Promise.reject(new Error('bad signature'))),
    });
    await store.check();
    await store.install();
    await settle();
    expect(store.getState()).toEqual({
      kind: 'error',
      message: 'This update failed its signature check and was not installed. Please report this.',
    });
  });
});
