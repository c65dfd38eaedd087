import { describe, expect, it, vi } from 'vitest';
import type { HandleScope } from '../core/bridge';
import type { PlanHandle } from '../core/plan';
import { ParseError } from './parseError';
import {
  createProjectXmlParser,
  SNAPSHOT_STEP_TASKS,
  type ParseWorker,
  type ParserCore,
  type ProjectXmlParser,
} from './projectXmlParser';
import { ReadRefused } from '../core/xml';
import type { ParseReply, ParseRequest, WorkerRequest } from './protocol';

// A stand-in worker: the test decides when and how it answers.
class FakeWorker implements ParseWorker {
  static started: FakeWorker[] = [];
  readonly sent: { message: WorkerRequest; transfer: Transferable[] }[] = [];
  terminated = false;
  onmessage: ((event: MessageEvent<ParseReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;
  constructor() {
    FakeWorker.started.push(this);
  }
  postMessage(message: WorkerRequest, transfer: Transferable[]) {
    this.sent.push({ message, transfer });
  }
  /** The read requests sent. */
  get requests() {
    return this.sent.flatMap(({ message, transfer }) =>
      'bytes' in message ? [{ message: message as ParseRequest, transfer }] : [],
    );
  }
  terminate() {
    this.terminated = true;
  }
  reply(reply: ParseReply) {
    this.onmessage?.({ data: reply } as MessageEvent<ParseReply>);
  }
  fail(message?: string) {
    const event = { message, preventDefault() {} } as unknown as ErrorEvent;
    this.onerror?.(event);
  }
}

const scope = {} as HandleScope;

/** What the stand-in core did with the snapshots it wrote. */
const snapshots = { steps: [] as number[], cancelled: 0 };

// The page's core as the parser sees it: a snapshot's first byte names the
// plan; a plan's snapshot is written in three steps, each part naming its step.
const core: ParserCore = {
  adopt: (snapshot) => ({ id: new Uint8Array(snapshot)[0] }) as unknown as PlanHandle,
  read: (bytes) => {
    if (bytes.length === 0) throw new Error('The file is empty.');
    return { plan: { id: 99 } as unknown as PlanHandle, sourceElements: ['Project'] };
  },
  startSnapshot: () => {
    let step = 0;
    return {
      next(tasks) {
        snapshots.steps.push(tasks);
        step += 1;
        return new Uint8Array([step]).buffer;
      },
      get done() {
        return step === 3;
      },
      cancel: () => void (snapshots.cancelled += 1),
    };
  },
  write: (_plan, sourceElements) => ({
    bytes: new TextEncoder().encode('<Project/>'),
    elementNames: sourceElements ? ['Project'] : null,
    fieldLoss: null,
  }),
};

function setup() {
  FakeWorker.started = [];
  const parser = createProjectXmlParser({ core: async () => core, createWorker: () => new FakeWorker() });
  return { parser, worker: () => FakeWorker.started[FakeWorker.started.length - 1]! };
}

const snapshot = (id: number) => new Uint8Array([id]).buffer;

/** Lets every promise already settled run its handlers, and no timer. */
async function settledPromises(): Promise<void> {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
}

describe('createProjectXmlParser', () => {
  it('matches replies to requests by id, in any order', async () => {
    const { parser, worker } = setup();
    const first = parser.parse('<Project/>', scope);
    const second = parser.parse(new Uint8Array([60, 80, 47, 62]), scope);
    expect(FakeWorker.started).toHaveLength(1);
    const [a, b] = worker().requests;
    expect([a!.message.id, b!.message.id]).toEqual([1, 2]);
    expect(new TextDecoder().decode(a!.message.bytes)).toBe('<Project/>');
    worker().reply({ id: 2, ok: true, snapshot: snapshot(22), sourceElements: ['P'] });
    worker().reply({ id: 1, ok: true, snapshot: snapshot(11), sourceElements: ['Project'] });
    await expect(second).resolves.toEqual({ plan: { id: 22 }, sourceElements: ['P'] });
    await expect(first).resolves.toEqual({ plan: { id: 11 }, sourceElements: ['Project'] });
  });

  it('transfers the bytes of an ArrayBuffer and copies a Uint8Array', () => {
    const { parser, worker } = setup();
    const buffer = new Uint8Array([1, 2, 3]).buffer;
    const view = new Uint8Array([4, 5]);
    void parser.parse(buffer, scope);
    void parser.parse(view, scope);
    const [a, b] = worker().requests;
    expect(a!.transfer).toEqual([buffer]);
    expect(a!.message.bytes).toBe(buffer);
    expect(b!.transfer).toEqual([b!.message.bytes]);
    expect(b!.message.bytes).not.toBe(view.buffer);
  });

  it("rejects with the reader's message as a ParseError", async () => {
    const { parser, worker } = setup();
    const parse = parser.parse('<P', scope);
    worker().reply({
      id: 1,
      ok: false,
      message: 'The XML ends before its elements are closed.',
      failure: 'refused',
    });
    const error = await parse.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ParseError);
    expect(error).toMatchObject({
      name: 'ParseError',
      message: 'The XML ends before its elements are closed.',
    });
  });

  it.each([
    ['the event message', 'Uncaught RuntimeError: unreachable', 'Uncaught RuntimeError: unreachable'],
    ['the fallback text', undefined, 'The parser stopped unexpectedly.'],
  ])(
    'fails every pending parse with %s when the worker fails, then starts a new worker',
    async (_l, message, expected) => {
      const { parser, worker } = setup();
      const pending = [parser.parse('a', scope), parser.parse('b', scope)];
      const failed = worker();
      failed.fail(message);
      for (const p of pending)
        await expect(p).rejects.toMatchObject({ name: 'ParseError', message: expected });
      expect(failed.terminated).toBe(true);
      const next = parser.parse('c', scope);
      expect(FakeWorker.started).toHaveLength(2);
      expect(worker().requests[0]!.message.id).toBe(3);
      worker().reply({ id: 3, ok: true, snapshot: snapshot(3), sourceElements: [] });
      await expect(next).resolves.toMatchObject({ plan: { id: 3 } });
    },
  );

  describe('a read whose worker trapped', () => {
    const TRAP = 'RuntimeError: Out of bounds memory access';

    // A core that tells which adoption each part and end went to.
    function adoptingCore(calls: string[]): ParserCore {
      let adoptions = 0;
      return {
        ...core,
        startAdoption: () => {
          const n = ++adoptions;
          return {
            add: (part) => void calls.push(`${n} add ${new Uint8Array(part)[0]}`),
            finish: (last) => {
              calls.push(`${n} finish ${new Uint8Array(last)[0]}`);
              return { id: new Uint8Array(last)[0] } as unknown as PlanHandle;
            },
            cancel: () => void calls.push(`${n} cancel`),
          };
        },
      };
    }

    function trappingSetup(calls: string[] = []) {
      FakeWorker.started = [];
      const adopting = adoptingCore(calls);
      const parser = createProjectXmlParser({
        core: async () => adopting,
        createWorker: () => new FakeWorker(),
      });
      return { parser, worker: (n: number) => FakeWorker.started[n]! };
    }

    it('is read again from the same bytes in a fresh worker, and only the second try is adopted', async () => {
      const calls: string[] = [];
      const { parser, worker } = trappingSetup(calls);
      const bytes = new Uint8Array([60, 80, 47, 62]).buffer;
      const parse = parser.parse(bytes, scope);
      const first = worker(0);
      const sent = first.requests[0]!;
      first.reply({ id: 1, part: snapshot(1) });
      first.reply({ id: 1, trapped: TRAP, bytes: sent.message.bytes });
      expect(first.terminated).toBe(true);
      expect(FakeWorker.started).toHaveLength(2);
      const again = worker(1).requests;
      expect(again).toHaveLength(1);
      // The very buffer the trapped worker gave back, handed on: no copy.
      expect(again[0]!.message.bytes).toBe(bytes);
      expect(again[0]!.transfer).toEqual([bytes]);
      const id = again[0]!.message.id;
      expect(id).not.toBe(1);
      // A late word of the first try is not taken for the second.
      first.reply({ id: 1, part: snapshot(9) });
      worker(1).reply({ id, part: snapshot(2) });
      worker(1).reply({ id, ok: true, snapshot: snapshot(3), sourceElements: ['Project'] });
      await expect(parse).resolves.toEqual({ plan: { id: 3 }, sourceElements: ['Project'] });
      await settledPromises();
      const ofTry = (n: string) => calls.filter((call) => call.startsWith(n));
      expect(ofTry('1')).toEqual(['1 add 1', '1 cancel']);
      expect(ofTry('2')).toEqual(['2 add 2', '2 finish 3']);
      expect(calls).toHaveLength(4);
      parser.dispose();
    });

    it("fails with the trap's words when the second try traps too, and fails what the worker held besides", async () => {
      const { parser, worker } = trappingSetup();
      const parse = parser.parse('a', scope);
      const behind = parser.parse('b', scope);
      worker(0).reply({ id: 1, trapped: TRAP, bytes: worker(0).requests[0]!.message.bytes });
      await expect(behind).rejects.toMatchObject({ name: 'ParseError', message: TRAP, failure: 'failed' });
      const retry = worker(1).requests[0]!.message;
      worker(1).reply({ id: retry.id, trapped: TRAP, bytes: retry.bytes });
      await expect(parse).rejects.toMatchObject({ name: 'ParseError', message: TRAP, failure: 'failed' });
      expect(worker(1).terminated).toBe(true);
      expect(FakeWorker.started).toHaveLength(2);
      // The next file gets a fresh worker of its own.
      const next = parser.parse('c', scope);
      expect(FakeWorker.started).toHaveLength(3);
      const request = worker(2).requests[0]!.message;
      worker(2).reply({ id: request.id, ok: true, snapshot: snapshot(5), sourceElements: [] });
      await expect(next).resolves.toMatchObject({ plan: { id: 5 } });
    });

    it('is read in the page when no fresh worker can start', async () => {
      let starts = 0;
      FakeWorker.started = [];
      const parser = createProjectXmlParser({
        core: async () => core,
        createWorker: () => {
          if (starts++ > 0) throw new Error('Workers are not allowed here.');
          return new FakeWorker();
        },
      });
      const parse = parser.parse('<Project/>', scope);
      const first = FakeWorker.started[0]!;
      first.reply({ id: 1, trapped: TRAP, bytes: first.requests[0]!.message.bytes });
      await expect(parse).resolves.toMatchObject({ plan: { id: 99 } });
    });

    it.each([
      ['refused', 'The XML ends before its elements are closed.'],
      ['failed', 'Out of memory.'],
    ] as const)('is the only kind read again: a read answered %s is not', async (failure, message) => {
      const { parser, worker } = trappingSetup();
      const parse = parser.parse('<P', scope);
      worker(0).reply({ id: 1, ok: false, message, failure });
      await expect(parse).rejects.toMatchObject({ name: 'ParseError', message, failure });
      expect(FakeWorker.started).toHaveLength(1);
      expect(worker(0).requests).toHaveLength(1);
      expect(worker(0).terminated).toBe(false);
      parser.dispose();
    });
  });

  it('closes with pending parses rejected and adopts nothing that arrives later', async () => {
    const adopted: string[] = [];
    const watching: ParserCore = {
      ...core,
      adopt: (whole, at) => (adopted.push(`adopt ${new Uint8Array(whole)[0]}`), core.adopt(whole, at)),
      startAdoption: () => {
        adopted.push('start');
        return { add: () => {}, finish: () => ({ id: 0 }) as unknown as PlanHandle, cancel: () => {} };
      },
    };
    FakeWorker.started = [];
    const parser = createProjectXmlParser({
      core: async () => watching,
      createWorker: () => new FakeWorker(),
    });
    const pending = [parser.parse('a', scope), parser.parse('b', scope)];
    const running = FakeWorker.started[0]!;
    parser.dispose();
    for (const p of pending)
      await expect(p).rejects.toMatchObject({ name: 'ParseError', message: 'The parser was closed.' });
    expect(running.terminated).toBe(true);
    // A worker that answers after all: a part, and whole snapshots.
    running.reply({ id: 1, part: snapshot(1) });
    running.reply({ id: 1, ok: true, snapshot: snapshot(2), sourceElements: [] });
    running.reply({ id: 2, ok: true, snapshot: snapshot(3), sourceElements: [] });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(adopted).toEqual([]);
  });

  it('adopts the parts of a snapshot as they come, in order, and finishes with the reply', async () => {
    const calls: string[] = [];
    const adopting: ParserCore = {
      ...core,
      startAdoption: () => ({
        add: (part) => void calls.push(`add ${new Uint8Array(part)[0]}`),
        finish: (last) => {
          calls.push(`finish ${new Uint8Array(last)[0]}`);
          return { id: 42 } as unknown as PlanHandle;
        },
        cancel: () => void calls.push('cancel'),
      }),
    };
    FakeWorker.started = [];
    const parser = createProjectXmlParser({
      core: async () => adopting,
      createWorker: () => new FakeWorker(),
    });
    const worker = () => FakeWorker.started[FakeWorker.started.length - 1]!;
    const first = parser.parse('a', scope);
    const second = parser.parse('b', scope);
    const third = parser.parse('c', scope);
    worker().reply({ id: 1, part: snapshot(1) });
    worker().reply({ id: 1, part: snapshot(2) });
    worker().reply({ id: 1, ok: true, snapshot: snapshot(3), sourceElements: ['Project'] });
    await expect(first).resolves.toEqual({ plan: { id: 42 }, sourceElements: ['Project'] });
    expect(calls).toEqual(['add 1', 'add 2', 'finish 3']);

    // A refused file and a failed worker give up what was adopted so far.
    calls.length = 0;
    worker().reply({ id: 2, part: snapshot(4) });
    worker().reply({
      id: 2,
      ok: false,
      message: 'Its elements are nested more than 100 deep.',
      failure: 'refused',
    });
    await expect(second).rejects.toMatchObject({ name: 'ParseError' });
    worker().reply({ id: 3, part: snapshot(5) });
    worker().fail();
    await expect(third).rejects.toMatchObject({ message: 'The parser stopped unexpectedly.' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls).toEqual(['add 4', 'cancel', 'add 5', 'cancel']);
    parser.dispose();
  });

  it('rejects a parse whose part is damaged, and gives up its adoption', async () => {
    const calls: string[] = [];
    const adopting: ParserCore = {
      ...core,
      startAdoption: () => ({
        add: () => {
          throw new Error('The plan snapshot is damaged.');
        },
        finish: () => ({ id: 1 }) as unknown as PlanHandle,
        cancel: () => void calls.push('cancel'),
      }),
    };
    FakeWorker.started = [];
    const parser = createProjectXmlParser({
      core: async () => adopting,
      createWorker: () => new FakeWorker(),
    });
    const parse = parser.parse('a', scope);
    FakeWorker.started[0]!.reply({ id: 1, part: snapshot(1) });
    FakeWorker.started[0]!.reply({ id: 1, part: snapshot(2) });
    FakeWorker.started[0]!.reply({ id: 1, ok: true, snapshot: snapshot(3), sourceElements: [] });
    await expect(parse).rejects.toMatchObject({
      name: 'ParseError',
      message: 'The plan snapshot is damaged.',
    });
    expect(calls).toEqual(['cancel']);
    parser.dispose();
  });

  it('keeps the parts for the end when the core adopts only whole snapshots', async () => {
    const adopted: number[][] = [];
    const wholeOnly: ParserCore = {
      ...core,
      adopt: (whole, at) => (adopted.push([...new Uint8Array(whole)]), core.adopt(whole, at)),
    };
    FakeWorker.started = [];
    const parser = createProjectXmlParser({
      core: async () => wholeOnly,
      createWorker: () => new FakeWorker(),
    });
    const parse = parser.parse('a', scope);
    const worker = FakeWorker.started[0]!;
    worker.reply({ id: 1, part: new Uint8Array([7, 1]).buffer });
    worker.reply({ id: 1, part: new Uint8Array([2]).buffer });
    worker.reply({ id: 1, ok: true, snapshot: new Uint8Array([3]).buffer, sourceElements: [] });
    await expect(parse).resolves.toMatchObject({ plan: { id: 7 } });
    expect(adopted).toEqual([[7, 1, 2, 3]]);
    parser.dispose();
  });

  it('reads in the page when no worker can start', async () => {
    const parser = createProjectXmlParser({ core: async () => core, createWorker: null });
    await expect(parser.parse('<Project/>', scope)).resolves.toMatchObject({ plan: { id: 99 } });
    await expect(parser.parse('', scope)).rejects.toMatchObject({
      name: 'ParseError',
      message: 'The file is empty.',
    });
    const refusing = createProjectXmlParser({
      core: async () => core,
      createWorker: () => {
        throw new Error('Workers are not allowed here.');
      },
    });
    await expect(refusing.parse('<Project/>', scope)).resolves.toMatchObject({ plan: { id: 99 } });
    parser.dispose();
  });

  // A recovery copy is given up only when its text is not a plan; anything
  // that failed on the way may pass and must keep it.
  it.each<[string, (parser: ProjectXmlParser, worker: () => FakeWorker) => Promise<unknown>, boolean]>([
    [
      'a reader refusal in the worker',
      (parser, worker) => {
        const parse = parser.parse('<P', scope);
        worker().reply({
          id: 1,
          ok: false,
          message: 'The XML ends before its elements are closed.',
          failure: 'refused',
        });
        return parse;
      },
      true,
    ],
    [
      'a file the worker had no memory for',
      (parser, worker) => {
        const parse = parser.parse('<P', scope);
        worker().reply({
          id: 1,
          ok: false,
          message: 'It is 1.9 GB, more than the reader has memory left for.',
          failure: 'failed',
        });
        return parse;
      },
      false,
    ],
    [
      'a failed worker',
      (parser, worker) => {
        const parse = parser.parse('a', scope);
        worker().fail('Uncaught RuntimeError: unreachable');
        return parse;
      },
      false,
    ],
    [
      'a closed parser',
      (parser) => {
        const parse = parser.parse('a', scope);
        parser.dispose();
        return parse;
      },
      false,
    ],
  ])('marks %s as refused: %s', async (_label, run, refused) => {
    const { parser, worker } = setup();
    const error = await run(parser, worker).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ParseError);
    expect((error as ParseError).refused).toBe(refused);
    parser.dispose();
  });

  it('marks a refusal of the reader in the page as refused, and no memory or a fault of the page core as failed', async () => {
    const refusing: ParserCore = {
      ...core,
      read: (bytes) => {
        if (bytes.length === 0) throw new ReadRefused('The file is empty.', 'unreadable');
        if (bytes.length === 1)
          throw new ReadRefused('It is 2 MB, more than the reader has memory left for.', 'noRoom');
        throw new Error('RuntimeError: unreachable');
      },
    };
    const parser = createProjectXmlParser({ core: async () => refusing, createWorker: null });
    await expect(parser.parse('', scope)).rejects.toMatchObject({
      message: 'The file is empty.',
      refused: true,
    });
    await expect(parser.parse('<', scope)).rejects.toMatchObject({
      message: 'It is 2 MB, more than the reader has memory left for.',
      refused: false,
    });
    await expect(parser.parse('<P/>', scope)).rejects.toMatchObject({
      message: 'RuntimeError: unreachable',
      refused: false,
    });
  });

  describe('writing a plan', () => {
    const plan = { id: 7 } as unknown as PlanHandle;
    const partsOf = (sent: FakeWorker['sent']) =>
      sent.map(({ message, transfer }) => {
        if ('snapshotPart' in message)
          return {
            part: new Uint8Array(message.snapshotPart)[0],
            moved: transfer[0] === message.snapshotPart,
          };
        if ('snapshotLast' in message)
          return {
            last: new Uint8Array(message.snapshotLast)[0],
            moved: transfer[0] === message.snapshotLast,
            sourceElements: message.sourceElements,
          };
        return { read: message.id };
      });

    it("sends the plan's snapshot a step at a time, a turn of the page apart, and answers the worker's text", async () => {
      snapshots.steps.length = 0;
      const { parser, worker } = setup();
      const written = parser.write(plan, ['Project', 'Tasks']);
      await settledPromises();
      // The first step went at once; the others wait for turns of the page.
      expect(partsOf(worker().sent)).toEqual([{ part: 1, moved: true }]);
      await vi.waitFor(() => expect(worker().sent).toHaveLength(3));
      expect(partsOf(worker().sent)).toEqual([
        { part: 1, moved: true },
        { part: 2, moved: true },
        { last: 3, moved: true, sourceElements: ['Project', 'Tasks'] },
      ]);
      expect(snapshots.steps).toEqual([SNAPSHOT_STEP_TASKS, SNAPSHOT_STEP_TASKS, SNAPSHOT_STEP_TASKS]);
      const xml = new TextEncoder().encode('<Project/>').buffer;
      worker().reply({
        id: 1,
        ok: true,
        xml,
        elementNames: ['Project'],
        fieldLoss: 'Saving will not write back Tasks.',
      });
      const answer = await written;
      expect(new TextDecoder().decode(answer.bytes)).toBe('<Project/>');
      expect(answer.bytes.buffer).toBe(xml);
      expect(answer).toMatchObject({
        elementNames: ['Project'],
        fieldLoss: 'Saving will not write back Tasks.',
      });
      parser.dispose();
    });

    it('fails a write the worker could not do, and one whose worker failed, sending no more of it', async () => {
      const { parser, worker } = setup();
      const refused = parser.write(plan, null);
      await vi.waitFor(() => expect(worker().sent).toHaveLength(3));
      worker().reply({ id: 1, ok: false, message: 'The plan snapshot is damaged.' });
      await expect(refused).rejects.toMatchObject({
        name: 'ParseError',
        message: 'The plan snapshot is damaged.',
        refused: false,
      });

      const cancelledBefore = snapshots.cancelled;
      const crashed = parser.write(plan, null);
      await settledPromises();
      const failed = worker();
      failed.fail('Uncaught RuntimeError: unreachable');
      await expect(crashed).rejects.toMatchObject({
        message: 'Uncaught RuntimeError: unreachable',
        refused: false,
      });
      await vi.waitFor(() => expect(snapshots.cancelled).toBe(cancelledBefore + 1));
      expect(partsOf(failed.sent).slice(-1)).toEqual([{ part: 1, moved: true }]);

      // The next write starts a new worker.
      const next = parser.write(plan, null);
      await vi.waitFor(() => expect(worker().sent).toHaveLength(3));
      expect(worker()).not.toBe(failed);
      expect(partsOf(worker().sent).at(-1)).toMatchObject({ last: 3, sourceElements: null });
      parser.dispose();
      await expect(next).rejects.toMatchObject({ message: 'The parser was closed.', refused: false });
    });

    it('writes in the page when no worker can start', async () => {
      const parser = createProjectXmlParser({ core: async () => core, createWorker: null });
      const answer = await parser.write(plan, ['Project']);
      expect(new TextDecoder().decode(answer.bytes)).toBe('<Project/>');
      expect(answer.elementNames).toEqual(['Project']);
    });
  });
});
