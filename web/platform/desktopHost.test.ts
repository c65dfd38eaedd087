import { RAW_WRITE_PART_BYTES } from './config';
import { describe, expect, it } from 'vitest';
import { createDesktopHost, recentLocation, toBytes, toFileHandle, toRecoverySummary } from './desktopHost';
import { CaptchaCancelledError } from './hostContext';
import { deferred, FakeShellBridge, settle, withMemoryStore } from './testing/fakeShellBridge';

const LINUX_AGENT =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';
const WINDOWS_AGENT =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36';
const ANALYTICS_URL = 'https://api.vendrix.example/api/analytics/events';

function shell(initial: Record<string, string> = {}) {
  const bridge = new FakeShellBridge().answer('app_version', '0.1.22').answer('updater_available', true);
  const store = withMemoryStore(bridge, initial);
  return { bridge, store };
}

async function analyticsBodies(bridge: FakeShellBridge) {
  await settle();
  return bridge
    .fetches()
    .filter((call) => call.name === ANALYTICS_URL)
    .map((call) => JSON.parse(String(call.init?.body)));
}

describe('start-up', () => {
  it('asks the version and the install id together, only after the updater answered', async () => {
    const { bridge } = shell({ installId: 'desk-known' });
    const updater = deferred<boolean>();
    const version = deferred<string>();
    bridge.on('updater_available', () => updater.promise).on('app_version', () => version.promise);

    const starting = createDesktopHost(bridge, { agent: WINDOWS_AGENT });
    await settle();
    expect(bridge.log()).toEqual(['invoke updater_available']);

    updater.resolve(false);
    await settle();
    // All leave before any answers.
    expect(bridge.log()).toEqual([
      'invoke updater_available',
      'invoke app_version',
      'invoke store_get',
      'invoke take_pending_opens',
    ]);
    expect(bridge.calls[2]?.args).toEqual({ key: 'installId' });

    version.resolve('0.1.22');
    const host = await starting;
    expect(host.appVersion).toBe('0.1.22');
    expect(host.installId).toBe('desk-known');
    expect(host.updates).toBeUndefined();
  });

  it('never asks for the updater on Linux, and reports Linux', async () => {
    const { bridge } = shell({ installId: 'desk-known' });
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    expect(bridge.invocations('updater_available')).toHaveLength(0);
    expect(bridge.log()).toEqual(['invoke app_version', 'invoke store_get', 'invoke take_pending_opens']);
    expect(host.platform).toBe('linux');
    expect(host.updates).toBeUndefined();
  });

  it.each([
    { name: 'answers true', setup: (b: FakeShellBridge) => b.answer('updater_available', true), store: true },
    { name: 'fails', setup: (b: FakeShellBridge) => b.fail('updater_available', 'boom'), store: true },
    {
      name: 'answers false',
      setup: (b: FakeShellBridge) => b.answer('updater_available', false),
      store: false,
    },
  ])('on Windows the update store exists when updater_available $name', async ({ setup, store }) => {
    const { bridge } = shell({ installId: 'desk-known' });
    setup(bridge);
    const host = await createDesktopHost(bridge, { agent: WINDOWS_AGENT });
    expect(host.platform).toBe('windows');
    expect(host.updates !== undefined).toBe(store);
    expect(host.updates?.getState()).toEqual(store ? { kind: 'idle' } : undefined);
  });

  it('creates, stores and announces an install id on the first start only', async () => {
    const { bridge, store } = shell();
    const first = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    expect(first.installId).toMatch(
      /^desk-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(store.get('installId')).toBe(first.installId);
    // The id is stored before the install is announced.
    expect(bridge.log()).toEqual([
      'invoke app_version',
      'invoke store_get',
      'invoke take_pending_opens',
      'invoke store_set',
      `fetch ${ANALYTICS_URL}`,
    ]);
    const sent = await analyticsBodies(bridge);
    expect(sent).toEqual([
      {
        source: 'desktop',
        anonId: first.installId,
        events: [{ name: 'schedule_installed', props: { platform: 'linux', version: '0.1.22' } }],
      },
    ]);

    const again = new FakeShellBridge().answer('app_version', '0.1.22');
    withMemoryStore(again, Object.fromEntries(store));
    const second = await createDesktopHost(again, { agent: LINUX_AGENT });
    expect(second.installId).toBe(first.installId);
    expect(again.invocations('store_set')).toHaveLength(0);
    expect(await analyticsBodies(again)).toEqual([]);
  });

  it('falls back when the version and the id cannot be read, and never rejects', async () => {
    const bridge = new FakeShellBridge()
      .fail('app_version', 'no version')
      .fail('store_get', 'store unreadable')
      .fail('store_set', 'store unwritable')
      .onFetch(() => Promise.reject(new TypeError('offline')));
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    expect(host.appVersion).toBe('0.0.0');
    // An unreadable store makes a new id.
    expect(host.installId).toBe('desk-00000000-0000-4000-8000-000000000001');
    const [installed] = await analyticsBodies(bridge);
    expect(installed.events[0].props.version).toBe('0.0.0');
  });

  it('an empty stored id counts as none', async () => {
    const { bridge, store } = shell({ installId: '' });
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    expect(host.installId).toMatch(/^desk-/);
    expect(store.get('installId')).toBe(host.installId);
  });
});

describe('track', () => {
  it('posts one event whose platform and version win over the caller’s props', async () => {
    const { bridge } = shell({ installId: 'desk-abc' });
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    host.track('schedule_file_saved', { kind: 'xml', mode: 'save', platform: 'windows', version: '9' });
    host.track('schedule_baseline_captured');
    await settle();
    const [saved, captured] = bridge.fetches();
    expect(saved?.init?.method).toBe('POST');
    expect(new Headers(saved?.init?.headers).get('content-type')).toBe('application/json');
    expect(JSON.parse(String(saved?.init?.body))).toEqual({
      source: 'desktop',
      anonId: 'desk-abc',
      events: [
        {
          name: 'schedule_file_saved',
          props: { kind: 'xml', mode: 'save', platform: 'linux', version: '0.1.22' },
        },
      ],
    });
    expect(JSON.parse(String(captured?.init?.body)).events[0].props).toEqual({
      platform: 'linux',
      version: '0.1.22',
    });
  });

  it('drops a bridge that throws at once', async () => {
    const { bridge } = shell({ installId: 'desk-abc' });
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    bridge.fetch = () => {
      throw new Error('no bridge');
    };
    expect(() => host.track('schedule_view_changed', { view: 'gantt' })).not.toThrow();
  });
});

describe('conversions', () => {
  it.each([
    ['C:\\Plans\\2024\\Q3\\site.xml', '2024 / Q3'],
    ['/home/ana/plans/site.xml', 'ana / plans'],
    ['plans//site.xml', 'plans'],
    ['site.xml', undefined],
    ['/site.xml', undefined],
    ['\\\\server\\share\\a.xml', 'server / share'],
  ])('recentLocation(%j) is %j', (path, location) => {
    expect(recentLocation(path)).toBe(location);
  });

  it('keeps sizeBytes only when the shell gave one', () => {
    expect(toFileHandle({ path: '/a.xml', name: 'a.xml', sizeBytes: null })).toEqual({
      path: '/a.xml',
      name: 'a.xml',
    });
    expect(toFileHandle({ path: '/a.xml', name: 'a.xml' })).toEqual({ path: '/a.xml', name: 'a.xml' });
    expect(toFileHandle({ path: '/a.xml', name: 'a.xml', sizeBytes: 0 })).toEqual({
      path: '/a.xml',
      name: 'a.xml',
      sizeBytes: 0,
    });
  });

  it('turns a recovery record into its summary', () => {
    expect(toRecoverySummary(null)).toBeNull();
    expect(toRecoverySummary({ writtenAtMs: 0, sizeBytes: 12 })).toEqual({
      writtenAt: '1970-01-01T00:00:00.000Z',
      sizeBytes: 12,
    });
    expect(toRecoverySummary({ writtenAtMs: 1_700_000_000_123, sizeBytes: null })).toEqual({
      writtenAt: '2023-11-14T22:13:20.123Z',
    });
  });

  it('accepts bytes in every form the shell may answer', () => {
    const array = new Uint8Array([0, 255, 10]);
    expect(toBytes(array)).toBe(array);
    expect([...toBytes(array.buffer)]).toEqual([0, 255, 10]);
    expect([...toBytes([0, 255, 10])]).toEqual([0, 255, 10]);
    expect(toBytes(new ArrayBuffer(0)).length).toBe(0);
    expect(() => toBytes('text')).toThrow(TypeError);
  });
});

describe('file and window operations', () => {
  async function host() {
    const { bridge } = shell({ installId: 'desk-abc' });
    return { bridge, host: await createDesktopHost(bridge, { agent: LINUX_AGENT }) };
  }

  it('sends the arguments each command reads', async () => {
    const { bridge, host: h } = await host();
    bridge
      .answer('pick_schedule_file', { path: '/p/a.xml', name: 'a.xml', sizeBytes: 5 })
      .answer('pick_save_file', null)
      .answer('read_schedule_file', new Uint8Array([1, 2]).buffer)
      .answer('recovery_probe', { writtenAtMs: 1000, sizeBytes: 3 })
      .answer('recent_add', null);
    const file = { path: '/p/a.xml', name: 'a.xml' };

    expect(await h.files.pick()).toEqual({ path: '/p/a.xml', name: 'a.xml', sizeBytes: 5 });
    expect(await h.files.pickSave({ suggestedName: 'b.xml' })).toBeNull();
    expect([...(await h.files.read(file))]).toEqual([1, 2]);
    expect(await h.files.recovery.probe(file)).toEqual({
      writtenAt: '1970-01-01T00:00:01.000Z',
      sizeBytes: 3,
    });
    await h.recent.add({ path: '/home/ana/q3/a.xml', name: 'a.xml', openedAt: '2024-01-01T00:00:00.000Z' });
    await h.recent.add({
      path: 'a.xml',
      name: 'a.xml',
      openedAt: '2024-01-01T00:00:00.000Z',
      location: 'Shared',
    });

    expect(bridge.invocations('pick_schedule_file')[0]?.args).toEqual({ filter: null });
    expect(bridge.invocations('pick_save_file')[0]?.args).toEqual({ suggestedName: 'b.xml', format: null });
    expect(bridge.invocations('read_schedule_file')[0]?.args).toEqual({ path: '/p/a.xml' });
    expect(bridge.invocations('recent_add').map((c) => c.args)).toEqual([
      {
        file: {
          path: '/home/ana/q3/a.xml',
          name: 'a.xml',
          openedAt: '2024-01-01T00:00:00.000Z',
          location: 'ana / q3',
        },
      },
      { file: { path: 'a.xml', name: 'a.xml', openedAt: '2024-01-01T00:00:00.000Z', location: 'Shared' } },
    ]);
  });

  it('writes raw bytes with the target path percent-encoded in a header', async () => {
    const { bridge, host: h } = await host();
    bridge.answer('write_schedule_bytes', null);
    await h.files.writeBytes(
      { path: '/home/ana/Pläne 2024/a b.xml', name: 'a b.xml' },
      new Uint8Array([0, 0xff]),
    );
    const [call] = bridge.invocations('write_schedule_bytes');
    expect(call?.headers).toEqual({ 'x-schedule-path': '%2Fhome%2Fana%2FPl%C3%A4ne%202024%2Fa%20b.xml' });
    expect([...(call?.body ?? [])]).toEqual([0, 0xff]);
  });

  it.each(['writeBytes', 'recovery'] as const)(
    'sends a large body for %s in parts, one after another, each naming its place',
    async (kind) => {
      const { bridge, host: h } = await host();
      const command = kind === 'writeBytes' ? 'write_schedule_bytes' : 'recovery_write_bytes';
      bridge.answer(command, null);
      const file = { path: '/q/a.xml', name: 'a.xml' };
      const write = (bytes: Uint8Array) =>
        kind === 'writeBytes' ? h.files.writeBytes(file, bytes) : h.files.recovery.write(file, bytes);
      const large = new Uint8Array(RAW_WRITE_PART_BYTES * 2 + 5).map((_, i) => i % 251);
      await write(large);
      const calls = bridge.invocations(command);
      expect(calls).toHaveLength(3);
      const names = calls.map((call) => call.headers?.['x-schedule-part']?.split(' '));
      const upload = names[0]![0];
      expect(upload).toMatch(/^[0-9a-f-]{36}$/);
      expect(names).toEqual([
        [upload, '0', '3'],
        [upload, '1', '3'],
        [upload, '2', '3'],
      ]);
      expect(calls.every((call) => call.headers?.['x-schedule-path'] === '%2Fq%2Fa.xml')).toBe(true);
      expect(calls.map((call) => call.body!.length)).toEqual([RAW_WRITE_PART_BYTES, RAW_WRITE_PART_BYTES, 5]);
      const joined = new Uint8Array(large.length);
      calls.reduce((at, call) => (joined.set(call.body!, at), at + call.body!.length), 0);
      expect(joined.every((byte, i) => byte === large[i])).toBe(true);

      // A body of one part's size goes whole, without the part header.
      await write(new Uint8Array(RAW_WRITE_PART_BYTES));
      expect(bridge.invocations(command).at(-1)?.headers).toEqual({ 'x-schedule-path': '%2Fq%2Fa.xml' });
    },
  );

  it("sends what goes to one recovery copy in the order it was asked for, another file's meanwhile", async () => {
    const { bridge, host: h } = await host();
    const held = deferred<null>();
    const sizes: string[] = [];
    bridge.on('recovery_write_bytes', (_args, call) => {
      const part = call.headers?.['x-schedule-part']?.split(' ').slice(1).join('/') ?? 'whole';
      sizes.push(`${call.headers?.['x-schedule-path']} ${call.body!.length} ${part}`);
      return sizes.length === 1 ? held.promise : null;
    });
    bridge.answer('recovery_discard', null);
    const file = { path: '/q/a.xml', name: 'a.xml' };
    const first = h.files.recovery.write(file, new Uint8Array(RAW_WRITE_PART_BYTES + 1));
    const second = h.files.recovery.write(file, new Uint8Array(3));
    const discarded = h.files.recovery.discard(file);
    const other = h.files.recovery.write({ path: '/q/b.xml', name: 'b.xml' }, new Uint8Array(2));
    await other;
    expect(sizes).toEqual([`%2Fq%2Fa.xml ${RAW_WRITE_PART_BYTES} 0/2`, '%2Fq%2Fb.xml 2 whole']);
    expect(bridge.invocations('recovery_discard')).toHaveLength(0);

    held.resolve(null);
    await Promise.all([first, second, discarded]);
    expect(sizes.slice(2)).toEqual(['%2Fq%2Fa.xml 1 1/2', '%2Fq%2Fa.xml 3 whole']);
    expect(
      bridge
        .log()
        .filter((line) => line.includes('recovery'))
        .at(-1),
    ).toBe('invoke recovery_discard');
  });

  it('sends the next write to a target after one the shell refused', async () => {
    const { bridge, host: h } = await host();
    bridge.fail('write_schedule_bytes', 'The disk is full.');
    const file = { path: '/q/a.xml', name: 'a.xml' };
    const refused = h.files.writeBytes(file, new Uint8Array(1));
    const next = h.files.writeBytes(file, new Uint8Array(2));
    await expect(refused).rejects.toBe('The disk is full.');
    await expect(next).rejects.toBe('The disk is full.');
    expect(bridge.invocations('write_schedule_bytes').map((call) => call.body!.length)).toEqual([1, 2]);
  });

  it('stops sending the parts of a body at the first one the shell refuses', async () => {
    const { bridge, host: h } = await host();
    bridge.fail('write_schedule_bytes', "The export's parts did not arrive whole.");
    await expect(
      h.files.writeBytes({ path: '/q/a.xml', name: 'a.xml' }, new Uint8Array(RAW_WRITE_PART_BYTES + 1)),
    ).rejects.toBe("The export's parts did not arrive whole.");
    expect(bridge.invocations('write_schedule_bytes')).toHaveLength(1);
  });

  it('swallows set_document_dirty failures but passes on the others', async () => {
    const { bridge, host: h } = await host();
    bridge.fail('set_document_dirty', 'gone').fail('close_window', 'The window could not be closed: busy');
    await expect(h.window.setDirty(true)).resolves.toBeUndefined();
    await expect(h.window.close()).rejects.toBe('The window could not be closed: busy');
    await expect(h.print()).rejects.toBe('Command print_window not found');
  });

  it('drains handed-over files only once the listener is in place, and stops at once', async () => {
    const { bridge, host: h } = await host();
    bridge.on('take_pending_opens', () => {
      // A file announced between listening and draining reaches the handler twice.
      bridge.emit('schedule:open-file', { path: '/q/late.xml', name: 'late.xml', sizeBytes: null });
      return [
        { path: '/q/first.xml', name: 'first.xml', sizeBytes: 7 },
        { path: '/q/late.xml', name: 'late.xml', sizeBytes: null },
      ];
    });
    const listening = deferred<void>();
    bridge.listenGate = listening.promise;
    const seen: unknown[] = [];
    const stop = h.files.onOpenRequest((file) => seen.push(file));
    await settle();
    // Only the host's own take of the launch's files, which held none.
    expect(bridge.invocations('take_pending_opens')).toHaveLength(1);
    listening.resolve();
    await settle();
    expect(seen).toEqual([
      { path: '/q/late.xml', name: 'late.xml' },
      { path: '/q/first.xml', name: 'first.xml', sizeBytes: 7 },
      { path: '/q/late.xml', name: 'late.xml' },
    ]);
    stop();
    bridge.emit('schedule:open-file', { path: '/q/after.xml', name: 'after.xml' });
    expect(seen).toHaveLength(3);
    expect(bridge.listenerCount('schedule:open-file')).toBe(0);
  });

  it("hands the launch's files to the first listener before its listener is in place, and once", async () => {
    const bridge = new FakeShellBridge().answer('app_version', '0.1.22');
    withMemoryStore(bridge, { installId: 'desk-known' });
    const queue = [[{ path: '/q/launch.xml', name: 'launch.xml', sizeBytes: 9 }], []];
    bridge.on('take_pending_opens', () => queue.shift() ?? []);
    const h = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    bridge.listenGate = new Promise<void>(() => {});
    const first: unknown[] = [];
    h.files.onOpenRequest((file) => first.push(file));
    await settle();
    expect(first).toEqual([{ path: '/q/launch.xml', name: 'launch.xml', sizeBytes: 9 }]);
    const second: unknown[] = [];
    h.files.onOpenRequest((file) => second.push(file));
    await settle();
    expect(second).toEqual([]);
    expect(bridge.invocations('take_pending_opens')).toHaveLength(1);
  });

  it('a file handed over after the launch was taken reaches the listener from the queue', async () => {
    const bridge = new FakeShellBridge().answer('app_version', '0.1.22');
    withMemoryStore(bridge, { installId: 'desk-known' });
    const queue = [
      [{ path: '/q/launch.xml', name: 'launch.xml' }],
      [{ path: '/q/next.xml', name: 'next.xml' }],
    ];
    bridge.on('take_pending_opens', () => queue.shift() ?? []);
    const h = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    const seen: unknown[] = [];
    h.files.onOpenRequest((file) => seen.push(file));
    await settle();
    expect(seen).toEqual([
      { path: '/q/launch.xml', name: 'launch.xml' },
      { path: '/q/next.xml', name: 'next.xml' },
    ]);
  });

  it('a failed drain is ignored', async () => {
    const { bridge, host: h } = await host();
    bridge.fail('take_pending_opens', 'nope');
    const seen: unknown[] = [];
    h.files.onOpenRequest((file) => seen.push(file));
    await settle();
    bridge.emit('schedule:open-file', { path: '/q/a.xml', name: 'a.xml' });
    expect(seen).toEqual([{ path: '/q/a.xml', name: 'a.xml' }]);
  });

  it('hands one accepted project link to the handler once, however many events announce it', async () => {
    const { bridge, host: h } = await host();
    const pending: (string | null)[] = [null];
    bridge.on('take_pending_link', () => {
      const link = pending[0] ?? null;
      pending[0] = null;
      return link;
    });
    const links: string[] = [];
    const stop = h.onProjectLink((link) => links.push(link));
    await settle();
    expect(bridge.invocations('take_pending_link')).toHaveLength(1);

    pending[0] = 'vendrix-schedule://project/p-1?org=o-1';
    bridge.emit('schedule:project-link');
    bridge.emit('schedule:project-link');
    await settle();
    expect(links).toEqual(['vendrix-schedule://project/p-1?org=o-1']);

    stop();
    pending[0] = 'vendrix-schedule://project/p-2';
    bridge.emit('schedule:project-link');
    await settle();
    expect(links).toHaveLength(1);
  });

  it('calls the close handler on each held-back close', async () => {
    const { bridge, host: h } = await host();
    let closes = 0;
    const stop = h.window.onCloseRequest(() => (closes += 1));
    await settle();
    bridge.emit('schedule:close-requested');
    bridge.emit('schedule:close-requested');
    stop();
    bridge.emit('schedule:close-requested');
    expect(closes).toBe(2);
  });
});

describe('solveCaptcha', () => {
  it.each([
    [{ outcome: 'token', token: 'abc' }, 'abc'],
    [{ outcome: 'cancelled' }, CaptchaCancelledError],
    [
      { outcome: 'failed', reason: 'captcha_failed' },
      'The check that you are a person did not pass. Try again.',
    ],
    [
      { outcome: 'failed', reason: 'config_unavailable' },
      'Vendrix could not be reached for the check. Check your connection and try again.',
    ],
    [
      { outcome: 'failed', reason: 'malformed_return' },
      'The check that you are a person could not run. Try again.',
    ],
  ])('outcome %j', async (outcome, expected) => {
    const { bridge } = shell({ installId: 'desk-abc' });
    bridge.answer('solve_captcha', outcome);
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    const result = host.solveCaptcha();
    if (expected === CaptchaCancelledError) {
      await expect(result).rejects.toBeInstanceOf(CaptchaCancelledError);
      await expect(result).rejects.toMatchObject({
        name: 'CaptchaCancelledError',
        message: 'captcha_cancelled',
      });
    } else if (outcome.outcome === 'token') {
      await expect(result).resolves.toBe(expected);
    } else {
      await expect(result).rejects.toThrow(new Error(expected as string));
    }
    expect(bridge.invocations('solve_captcha')[0]?.args).toEqual({
      bridgeUrl: 'https://www.vendrix.example/captcha-bridge?return=vendrix-schedule%3A%2F%2Fcaptcha',
    });
  });

  it('passes the shell’s own failure through unchanged', async () => {
    const { bridge } = shell({ installId: 'desk-abc' });
    bridge.fail('solve_captcha', 'The person check could not open its window.');
    const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
    await expect(host.solveCaptcha()).rejects.toBe('The person check could not open its window.');
  });
});
