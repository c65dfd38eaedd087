import { describe, expect, it } from 'vitest';
import { createAnswerReader, replyTo, type AnswerRequest, type AnswerWorker } from './answerReader';
import { ANSWER_PART_HEADER, OFF_PAGE_ANSWER_BYTES } from './config';
import type { IpcFetch } from './ipc';
import { createIpcShellBridge } from './shellBridge';
import { ShellEventHub } from './shellEvents';

/** A shell answering from `answer`, which counts the requests that reached it. */
function shellOf(answer: (headers: Headers) => Response | Promise<Response>) {
  const seen = { requests: 0 };
  const send: IpcFetch = async (url, init) => {
    seen.requests++;
    return answer(new Request(url.replace(/^ipc:/, 'http:'), init).headers);
  };
  return { send, seen };
}

const file = new Uint8Array(OFF_PAGE_ANSWER_BYTES * 3 + 7).map((_, i) => (i * 7) % 256);

// Cuts the file as the shell cuts one answer in parts.
const fileShell = () =>
  shellOf((headers) => {
    const part = headers.get(ANSWER_PART_HEADER);
    const [, index, count] = part ? part.split(' ').map(Number) : [0, 0, 1];
    const each = Math.ceil(file.length / count!);
    const slice = file.slice(index! * each, (index! + 1) * each);
    return new Response(slice as BodyInit, { headers: { 'content-type': 'application/octet-stream' } });
  });

const refusing = (text: string, status = 400) =>
  shellOf(() => new Response(text, { status, headers: { 'content-type': 'text/plain; charset=utf-8' } }));

/** A worker that answers as the real one does, over its own channel to the shell. */
class FakeWorker implements AnswerWorker {
  onmessage: AnswerWorker['onmessage'] = null;
  onerror: AnswerWorker['onerror'] = null;
  posted: AnswerRequest[] = [];
  terminated = false;
  constructor(private readonly send: IpcFetch) {}
  postMessage(request: AnswerRequest): void {
    this.posted.push(request);
    void replyTo(this.send, request).then((data) => this.onmessage?.({ data } as MessageEvent));
  }
  terminate(): void {
    this.terminated = true;
  }
  fail(): void {
    this.onerror?.(new Event('error'));
  }
}

function bridgeOver(pageSend: IpcFetch, workerSend: IpcFetch) {
  const workers: FakeWorker[] = [];
  const onPage = (command: string, args: Record<string, unknown>) =>
    createIpcShellBridge({ send: pageSend, events: new ShellEventHub(), answers: null }).invoke(
      command,
      args,
    );
  const answers = createAnswerReader(() => {
    const worker = new FakeWorker(workerSend);
    workers.push(worker);
    return worker;
  }, onPage);
  return { bridge: createIpcShellBridge({ send: pageSend, events: new ShellEventHub(), answers }), workers };
}

describe('large answers fetched by the answer worker', () => {
  it('fetches a large file’s bytes on the worker, in parts, and hands them over whole', async () => {
    const page = fileShell();
    const worker = fileShell();
    const { bridge, workers } = bridgeOver(page.send, worker.send);
    const answer = await bridge.invoke<ArrayBuffer>(
      'read_schedule_file',
      { path: '/big.xml' },
      { expectedBytes: file.length },
    );
    expect(Buffer.from(answer).equals(Buffer.from(file))).toBe(true);
    expect(page.seen.requests).toBe(0);
    expect(worker.seen.requests).toBeGreaterThan(0);
    expect(workers).toHaveLength(1);
  });

  it.each([
    ['no size told', undefined],
    ['a small file', OFF_PAGE_ANSWER_BYTES],
  ])('asks on the page itself for %s', async (_name, expectedBytes) => {
    const page = fileShell();
    const worker = fileShell();
    const { bridge, workers } = bridgeOver(page.send, worker.send);
    await bridge.invoke('read_schedule_file', { path: '/a.xml' }, { expectedBytes });
    expect(page.seen.requests).toBe(1);
    expect(worker.seen.requests).toBe(0);
    expect(workers.flatMap((w) => w.posted)).toEqual([]);
  });

  it.each([
    [
      'a path not granted',
      refusing('That file was not opened through the app.'),
      'That file was not opened through the app.',
    ],
    [
      'a sender the shell does not take',
      refusing('', 403),
      'The shell refused read_schedule_file (status 403)',
    ],
  ])('rejects with the same text as the page’s own request on %s', async (_name, shell, text) => {
    const { bridge } = bridgeOver(shell.send, shell.send);
    const viaWorker = bridge.invoke('read_schedule_file', { path: '/x.xml' }, { expectedBytes: file.length });
    await expect(viaWorker).rejects.toBe(text);
    const onPage = createIpcShellBridge({ send: shell.send, events: new ShellEventHub(), answers: null });
    await expect(onPage.invoke('read_schedule_file', { path: '/x.xml' })).rejects.toBe(text);
  });

  it('rejects with an error when the channel cannot be reached', async () => {
    const unreachable: IpcFetch = () => Promise.reject(new TypeError('Load failed'));
    const { bridge } = bridgeOver(fileShell().send, unreachable);
    await expect(
      bridge.invoke('read_schedule_file', { path: '/big.xml' }, { expectedBytes: file.length }),
    ).rejects.toThrow('Load failed');
  });

  it('asks on the page for what a failed worker had pending, and for every later answer', async () => {
    const page = fileShell();
    const stalled: IpcFetch = () => new Promise(() => {});
    const { bridge, workers } = bridgeOver(page.send, stalled);
    const pending = bridge.invoke<ArrayBuffer>(
      'read_schedule_file',
      { path: '/big.xml' },
      { expectedBytes: file.length },
    );
    workers[0]!.fail();
    expect(Buffer.from(await pending).equals(Buffer.from(file))).toBe(true);
    expect(workers[0]!.terminated).toBe(true);
    await bridge.invoke('read_schedule_file', { path: '/big.xml' }, { expectedBytes: file.length });
    expect(workers).toHaveLength(1);
    expect(page.seen.requests).toBe(2);
  });

  it('asks on the page when no worker can be started', async () => {
    const page = fileShell();
    const answers = createAnswerReader(
      () => {
        throw new Error('workers are not allowed here');
      },
      (command, args, options) =>
        createIpcShellBridge({ send: page.send, events: new ShellEventHub(), answers: null }).invoke(
          command,
          args,
          options,
        ),
    );
    const answer = await answers.invoke('read_schedule_file', { path: '/big.xml' }, {});
    expect(Buffer.from(answer as ArrayBuffer).equals(Buffer.from(file))).toBe(true);
  });
});
