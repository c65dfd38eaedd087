import { describe, expect, it } from 'vitest';
import { createShellFetch } from './httpClient';
import { ANSWER_MOST_PARTS, ANSWER_PART_BYTES, ANSWER_PART_HEADER } from './config';
import { answerPartsFor, type IpcFetch } from './ipc';
import { createIpcShellBridge } from './shellBridge';
import { SHELL_EVENT_GLOBAL, ShellEventHub, shellEventHub } from './shellEvents';
import { settle } from './testing/fakeShellBridge';

interface Sent {
  url: string;
  headers: Headers;
  body: Uint8Array;
}

/** A shell that answers every command from `answer` and records what reached it. */
function ipcShell(answer: (command: string, sent: Sent) => Response | Promise<Response>) {
  const sent: Sent[] = [];
  const send: IpcFetch = async (url, init) => {
    const request = new Request(url.replace(/^ipc:/, 'http:'), init);
    const entry = { url, headers: request.headers, body: new Uint8Array(await request.arrayBuffer()) };
    sent.push(entry);
    return answer(decodeURIComponent(url.slice('ipc://localhost/'.length)), entry);
  };
  return { send, sent };
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json' } });
const bytes = (data: number[], headers: Record<string, string> = {}) =>
  new Response(new Uint8Array(data), {
    status: 200,
    headers: { 'content-type': 'application/octet-stream', ...headers },
  });
const refusal = (text: string, status = 400) =>
  new Response(text, { status, headers: { 'content-type': 'text/plain; charset=utf-8' } });

describe('invoke', () => {
  it('posts the JSON arguments to the command’s address and answers JSON', async () => {
    const { send, sent } = ipcShell(() => json({ path: '/a.xml' }));
    const bridge = createIpcShellBridge({ send, events: new ShellEventHub() });
    expect(await bridge.invoke('plugin:window|is_maximized', { label: 'main' })).toEqual({ path: '/a.xml' });
    expect(sent[0]?.url).toBe('ipc://localhost/plugin%3Awindow%7Cis_maximized');
    expect(sent[0]?.headers.get('content-type')).toBe('application/json');
    expect(new TextDecoder().decode(sent[0]?.body)).toBe('{"label":"main"}');
  });

  it.each([
    ['null for nothing', () => json(null), null],
    [
      'an empty JSON body as null',
      () => new Response('', { headers: { 'content-type': 'application/json' } }),
      null,
    ],
  ])('answers %s', async (_name, answer, expected) => {
    const bridge = createIpcShellBridge({ send: ipcShell(answer).send, events: new ShellEventHub() });
    expect(await bridge.invoke('recent_remove', { path: '/a' })).toBe(expected);
  });

  it('answers raw bytes unchanged, NUL and 0xFF included', async () => {
    const bridge = createIpcShellBridge({
      send: ipcShell(() => bytes([0, 255, 0, 10])).send,
      events: new ShellEventHub(),
    });
    const answer = await bridge.invoke('read_schedule_file', { path: '/a.xml' });
    expect(answer).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(answer as ArrayBuffer)]).toEqual([0, 255, 0, 10]);
  });

  it.each([
    ['a refusal', () => refusal('Command nope not found'), 'Command nope not found'],
    ['a foreign sender', () => refusal('', 403), 'The shell refused nope (status 403)'],
    [
      'an unknown content type',
      () => new Response('x', { headers: { 'content-type': 'text/html' } }),
      'The shell answered with an unexpected content type "text/html"',
    ],
  ])('rejects with a text on %s', async (_name, answer, text) => {
    const bridge = createIpcShellBridge({ send: ipcShell(answer).send, events: new ShellEventHub() });
    await expect(bridge.invoke('nope')).rejects.toBe(text);
  });

  describe('an answer of a known large size, asked for in parts side by side', () => {
    // A shell that cuts its one answer as the real one does, and records the parts asked for.
    function partedShell(answer: (part: string) => Response) {
      return ipcShell((_command, sent) => answer(sent.headers.get(ANSWER_PART_HEADER) ?? ''));
    }
    const file = new Uint8Array(2 * ANSWER_PART_BYTES + 5).map((_, i) => i % 251);
    const raw = (slice: Uint8Array) =>
      new Response(slice as BodyInit, {
        status: 200,
        headers: { 'content-type': 'application/octet-stream' },
      });

    it('asks for every part at once with the same arguments and joins the slices in order', async () => {
      const { send, sent } = partedShell((part) => {
        const [, index, count] = part.split(' ').map(Number) as [number, number, number];
        const each = Math.ceil(file.length / count);
        return raw(file.slice(index * each, (index + 1) * each));
      });
      const bridge = createIpcShellBridge({ send, events: new ShellEventHub() });
      const answer = await bridge.invoke<ArrayBuffer>(
        'read_schedule_file',
        { path: '/big.xml' },
        { expectedBytes: file.length },
      );
      expect(Buffer.from(answer).equals(Buffer.from(file))).toBe(true);
      const names = sent.map((s) => s.headers.get(ANSWER_PART_HEADER)!.split(' '));
      expect(names.map(([, index, count]) => `${index}/${count}`).sort()).toEqual(['0/3', '1/3', '2/3']);
      expect(new Set(names.map(([answerId]) => answerId)).size).toBe(1);
      expect(sent.map((s) => new TextDecoder().decode(s.body))).toEqual(Array(3).fill('{"path":"/big.xml"}'));
    });

    it.each([
      ['grew', 3],
      ['shrank', -5],
    ])('asks once more, as one answer, for a file that %s since its size was told', async (_name, change) => {
      const now = new Uint8Array(file.length + change).map((_, i) => (i * 3) % 256);
      const { send, sent } = partedShell((part) => {
        if (part === '') return raw(now);
        const [, index, count] = part.split(' ').map(Number) as [number, number, number];
        const each = Math.ceil(now.length / count);
        return raw(now.slice(index * each, (index + 1) * each));
      });
      const bridge = createIpcShellBridge({ send, events: new ShellEventHub(), answers: null });
      const answer = await bridge.invoke<ArrayBuffer>(
        'read_schedule_file',
        { path: '/big.xml' },
        { expectedBytes: file.length },
      );
      expect(Buffer.from(answer).equals(Buffer.from(now))).toBe(true);
      expect(sent.map((s) => s.headers.has(ANSWER_PART_HEADER))).toEqual([true, true, true, false]);
    });

    it('rejects with the shell’s text when the command failed', async () => {
      const { send } = partedShell(() => refusal('It is no longer at /big.xml.'));
      const bridge = createIpcShellBridge({ send, events: new ShellEventHub() });
      await expect(
        bridge.invoke('read_schedule_file', { path: '/big.xml' }, { expectedBytes: file.length }),
      ).rejects.toBe('It is no longer at /big.xml.');
    });

    it.each([
      [undefined, 1],
      [0, 1],
      [ANSWER_PART_BYTES, 1],
      [ANSWER_PART_BYTES + 1, 2],
      [90_000_000, ANSWER_MOST_PARTS],
    ])('an answer of %s bytes is asked for in %s part(s)', (size, parts) => {
      expect(answerPartsFor(size)).toBe(parts);
    });

    it('asks for a small answer once, without naming a part', async () => {
      const { send, sent } = partedShell(() => bytes([1, 2, 3]));
      const bridge = createIpcShellBridge({ send, events: new ShellEventHub() });
      await bridge.invoke('read_schedule_file', { path: '/a.xml' }, { expectedBytes: 3 });
      expect(sent).toHaveLength(1);
      expect(sent[0]!.headers.has(ANSWER_PART_HEADER)).toBe(false);
    });
  });

  it('sends raw bytes with their headers', async () => {
    const { send, sent } = ipcShell(() => json(null));
    const bridge = createIpcShellBridge({ send, events: new ShellEventHub() });
    await bridge.invokeBytes('write_schedule_bytes', new Uint8Array([0, 255, 1]).buffer, {
      'x-schedule-path': '%2Fa%20b.xml',
    });
    expect(sent[0]?.headers.get('content-type')).toBe('application/octet-stream');
    expect(sent[0]?.headers.get('x-schedule-path')).toBe('%2Fa%20b.xml');
    expect([...(sent[0]?.body ?? [])]).toEqual([0, 255, 1]);
  });

  it('routes the opener and the clipboard through their plug-in commands', async () => {
    const { send, sent } = ipcShell(() => json(null));
    const bridge = createIpcShellBridge({ send, events: new ShellEventHub() });
    await bridge.openUrl('https://www.vendrix.example/help');
    await bridge.writeText('Ünïcode');
    await bridge.writeImage(new Blob([new Uint8Array([137, 80, 78, 71])]));
    expect(sent.map((s) => decodeURIComponent(s.url.slice(16)))).toEqual([
      'plugin:opener|open_url',
      'plugin:clipboard-manager|write_text',
      'plugin:clipboard-manager|write_image',
    ]);
    expect(new TextDecoder().decode(sent[1]?.body)).toBe('{"text":"Ünïcode"}');
    expect([...(sent[2]?.body ?? [])]).toEqual([137, 80, 78, 71]);
  });
});

describe('shell events', () => {
  it('fans each event out to its listeners and drops it when none listens', async () => {
    const target = {} as Record<string, unknown>;
    const hub = shellEventHub(target);
    expect(shellEventHub(target)).toBe(hub);
    const entry = target[SHELL_EVENT_GLOBAL] as (name: string, payload: unknown) => void;
    entry('schedule:open-file', { path: '/early.xml' });

    const bridge = createIpcShellBridge({ send: ipcShell(() => json(null)).send, events: hub });
    const seen: unknown[] = [];
    const stop = await bridge.listen('schedule:open-file', (event) => seen.push(event.payload));
    await bridge.listen('schedule:close-requested', (event) => seen.push(['close', event.payload]));
    entry('schedule:open-file', { path: '/a.xml' });
    entry('schedule:close-requested', undefined);
    stop();
    entry('schedule:open-file', { path: '/b.xml' });
    expect(seen).toEqual([{ path: '/a.xml' }, ['close', null]]);
  });

  it('keeps serving the other listeners when one throws', async () => {
    const hub = new ShellEventHub();
    const seen: string[] = [];
    const errors: unknown[] = [];
    const onError = (error: unknown) => errors.push(error);
    process.on('uncaughtException', onError);
    hub.listen('e', () => {
      throw new Error('listener failed');
    });
    hub.listen('e', () => seen.push('second'));
    hub.dispatch('e', null);
    await settle();
    process.off('uncaughtException', onError);
    expect(seen).toEqual(['second']);
    expect(errors).toEqual([new Error('listener failed')]);
  });
});

describe('the page’s HTTP client', () => {
  function httpShell(remote: {
    status: number;
    headers?: [string, string][];
    body?: number[];
    url?: string;
  }) {
    return ipcShell((command) => {
      if (command !== 'plugin:http|fetch') return json(null);
      const description = encodeURIComponent(
        JSON.stringify({
          status: remote.status,
          statusText: 'Remote',
          url: remote.url,
          headers: remote.headers ?? [],
        }),
      );
      return bytes(remote.body ?? [], { 'x-http-response': description });
    });
  }

  function described(sent: Sent) {
    return JSON.parse(decodeURIComponent(sent.headers.get('x-http-request') ?? ''));
  }

  it('hands the method, address, headers and raw body to the shell and rebuilds the answer', async () => {
    const { send, sent } = httpShell({
      status: 429,
      headers: [
        ['Retry-After', '3'],
        ['Content-Type', 'application/json'],
      ],
      body: [123, 125],
      url: 'https://api.vendrix.example/api/public/x',
    });
    const response = await createShellFetch(send)('https://api.vendrix.example/api/public/x', {
      method: 'POST',
      headers: { 'X-Client': 'desk' },
      body: new Uint8Array([0, 255, 7]),
    });
    expect(sent[0]?.headers.get('content-type')).toBe('application/octet-stream');
    expect([...(sent[0]?.body ?? [])]).toEqual([0, 255, 7]);
    expect(described(sent[0]!)).toMatchObject({
      method: 'POST',
      url: 'https://api.vendrix.example/api/public/x',
      headers: [['x-client', 'desk']],
    });
    expect(response.status).toBe(429);
    expect(response.statusText).toBe('Remote');
    expect(response.headers.get('retry-after')).toBe('3');
    expect(response.url).toBe('https://api.vendrix.example/api/public/x');
    expect(await response.json()).toEqual({});
  });

  it('sends a text body before anything the page asks after it', async () => {
    const { send, sent } = httpShell({ status: 204 });
    const fetching = createShellFetch(send)('https://api.vendrix.example/api/analytics/events', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"events":[]}',
    });
    void send('ipc://localhost/later', { method: 'POST', body: '{}' });
    await fetching;
    expect(sent.map((s) => decodeURIComponent(s.url))).toEqual([
      'ipc://localhost/plugin:http|fetch',
      'ipc://localhost/later',
    ]);
    expect(new TextDecoder().decode(sent[0]!.body)).toBe('{"events":[]}');
  });

  it('sends form data as a multipart body with its boundary', async () => {
    const { send, sent } = httpShell({ status: 200 });
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array([1, 2, 3])]), 'plan.mpp');
    form.append('purpose', 'convert');
    await createShellFetch(send)('https://api.vendrix.example/api/public/schedule/upload', {
      method: 'POST',
      body: form,
    });
    const headers = new Map<string, string>(described(sent[0]!).headers);
    const type = headers.get('content-type') ?? '';
    expect(type).toMatch(/^multipart\/form-data; boundary=/);
    const text = new TextDecoder('latin1').decode(sent[0]?.body);
    expect(text).toContain(type.split('boundary=')[1]);
    expect(text).toContain('filename="plan.mpp"');
    expect(text).toContain('\x01\x02\x03');
  });

  it('answers a body-less status without a body', async () => {
    const { send } = httpShell({ status: 204 });
    const response = await createShellFetch(send)('https://api.vendrix.example/api/x');
    expect(response.status).toBe(204);
    expect(response.body).toBeNull();
  });

  it('passes the shell’s refusal of an address on', async () => {
    const { send } = ipcShell(() => refusal('The address is outside the allowed scope: https://evil.test/'));
    await expect(createShellFetch(send)('https://evil.test/')).rejects.toBe(
      'The address is outside the allowed scope: https://evil.test/',
    );
  });

  it('an abort rejects at once and cancels the request in the shell', async () => {
    let release: (() => void) | null = null;
    const { send, sent } = ipcShell((command) => {
      if (command === 'plugin:http|fetch_cancel') return json(null);
      return new Promise<Response>((resolve) => {
        release = () => resolve(refusal('Request cancelled'));
      });
    });
    const controller = new AbortController();
    const pending = createShellFetch(send)('https://api.vendrix.example/slow', { signal: controller.signal });
    await settle();
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    await settle();
    const rid = described(sent[0]!).rid;
    expect(decodeURIComponent(sent[1]!.url)).toBe('ipc://localhost/plugin:http|fetch_cancel');
    expect(JSON.parse(new TextDecoder().decode(sent[1]?.body))).toEqual({ rid });
    release!();
  });

  it('an aborted signal sends nothing', async () => {
    const { send, sent } = httpShell({ status: 200 });
    await expect(
      createShellFetch(send)('https://api.vendrix.example/x', { signal: AbortSignal.abort() }),
    ).rejects.toMatchObject({ name: 'AbortError' });
    expect(sent).toHaveLength(0);
  });
});
