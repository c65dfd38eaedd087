// The parse worker with the real WebAssembly reader in headless Chromium:
// transferred buffers, every sample file, a plan sent in parts, a refusal
// after parts were sent, characters cut by the pieces a file is placed in,
// parses in flight, refusals, and a trap of the module (read again in a
// fresh worker).
import { readdirSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, SAMPLES_DIR, type HarnessPage } from '../core/testing/harnessPage';

/**
 * A parse worker whose module traps: at once when it reads a file, from an
 * address far outside its memory, as the engine does on a real fault; or,
 * once it has sent a part of the plan, with the engine's error raised where
 * the part is handed on. The script needs the page's origin in place of
 * __ORIGIN__ (a worker made from a blob has none of its own to fetch from).
 */
function trappingWorkerScript(when: 'reading' | 'after a part'): string {
  return `
    const origin = __ORIGIN__;
    const realFetch = self.fetch.bind(self);
    self.fetch = (url, init) => realFetch(new URL(url, origin), init);
    const when = ${JSON.stringify(when)};
    const trapAfterPart = (imports) => {
      const env = imports && imports.env;
      if (when !== 'after a part' || !env || !env.vx_hand_snapshot_part) return;
      const hand = env.vx_hand_snapshot_part;
      env.vx_hand_snapshot_part = (...args) => {
        hand(...args);
        throw new WebAssembly.RuntimeError('Out of bounds memory access');
      };
    };
    const patch = (result) => {
      if (when !== 'reading') return result;
      const exports = Object.assign({}, result.instance.exports);
      const read = exports.vx_xml_read_snapshot;
      exports.vx_xml_read_snapshot = (_address, size) => read(0x7ffffff0, size);
      return { module: result.module, instance: { exports } };
    };
    const streaming = WebAssembly.instantiateStreaming;
    WebAssembly.instantiateStreaming = (source, imports) => (trapAfterPart(imports), streaming(source, imports).then(patch));
    const plain = WebAssembly.instantiate;
    WebAssembly.instantiate = (source, imports) =>
      (trapAfterPart(imports), plain(source, imports).then((r) => (r.instance ? patch(r) : r)));
    const early = [];
    self.onmessage = (event) => early.push(event);
    await import(origin + '/parseWorker.js');
    for (const event of early) self.onmessage(event);
  `;
}

/** A plan of `tasks` linked tasks, large enough for its snapshot to go in parts. */
function largePlanXml(tasks: number): string {
  let xml = '<Project><Name>Large</Name><Tasks>';
  for (let i = 1; i <= tasks; i += 1) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    xml += `<Task><UID>${i}</UID><ID>${i}</ID><Name>Task number ${i} of the large plan</Name>`;
    xml += `<Start>2024-02-${day}T08:00:00</Start><Finish>2024-02-${day}T17:00:00</Finish><Duration>PT8H0M0S</Duration>`;
    if (i > 1)
      xml += `<PredecessorLink><PredecessorUID>${i - 1}</PredecessorUID><Type>1</Type></PredecessorLink>`;
    xml += '</Task>';
  }
  return xml + '</Tasks></Project>';
}

describe('the parse worker in a browser', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('reads every sample file from a transferred buffer into the plan the page reads itself', async () => {
    const files = readdirSync(SAMPLES_DIR).filter((f) => f.endsWith('.xml'));
    expect(files.length).toBeGreaterThanOrEqual(13);
    const results = await h.page.evaluate(async (names) => {
      const { loadCore, createProjectXmlParser, readProjectXml, fetchBytes } = window.harness;
      const core = await loadCore();
      const parser = createProjectXmlParser();
      const out = [];
      for (const name of names) {
        const scope = core.openScope();
        const buffer = await fetchBytes(`/samples/${name}`);
        const copy = new Uint8Array(buffer.slice(0));
        const parsed = await parser.parse(buffer, scope);
        const inPage = readProjectXml(core, copy, scope);
        out.push({
          name,
          transferred: buffer.byteLength === 0,
          tasks: parsed.plan.taskCount(),
          samePlan: JSON.stringify(parsed.plan.toProject()) === JSON.stringify(inPage.plan.toProject()),
          sameElements: JSON.stringify(parsed.sourceElements) === JSON.stringify(inPage.sourceElements),
        });
        scope.close();
      }
      parser.dispose();
      return { out, held: core.heldCount() };
    }, files);
    for (const r of results.out) {
      expect(r, r.name).toMatchObject({ transferred: true, samePlan: true, sameElements: true });
    }
    expect(results.out.find((r) => r.name.startsWith('Yolean'))?.tasks).toBe(100);
    expect(results.held).toBe(0);
  });

  // A worker handed the page's compiled core fetches no module of its own; one whose
  // hand-over failed (the page's compile) loads its own. Both read as the page reads.
  it.each([
    ['handed the compiled core', true, 1],
    ['left to load its own core after a failed compile', false, 1],
  ])('reads a file in a worker %s', async (_name, compiles, wasmFetches) => {
    const fetched: string[] = [];
    const watch = (request: { url(): string }) => {
      if (request.url().endsWith('.wasm')) fetched.push(request.url());
    };
    h.page.context().on('request', watch);
    const result = await h.page.evaluate(async (compiles) => {
      const { loadCore, compileCore, createProjectXmlParser, readProjectXml, fetchBytes } = window.harness;
      const core = await loadCore();
      const coreModule = compiles ? compileCore() : Promise.reject(new Error('No module.'));
      const parser = createProjectXmlParser({ coreModule });
      const scope = core.openScope();
      const buffer = await fetchBytes('/samples/Yolean__quarkus-mpxj__example-project.xml');
      const copy = new Uint8Array(buffer.slice(0));
      const parsed = await parser.parse(buffer, scope);
      const inPage = readProjectXml(core, copy, scope);
      const same = JSON.stringify(parsed.plan.toProject()) === JSON.stringify(inPage.plan.toProject());
      const tasks = parsed.plan.taskCount();
      scope.close();
      parser.dispose();
      return { same, tasks };
    }, compiles);
    h.page.context().off('request', watch);
    expect(result).toEqual({ same: true, tasks: 100 });
    expect(fetched).toHaveLength(wasmFetches);
  });

  it("writes each sample's plan, an edited one and a plan of many steps in the worker as the page writes them", async () => {
    const files = readdirSync(SAMPLES_DIR).filter((f) => f.endsWith('.xml'));
    const results = await h.page.evaluate(async (names) => {
      const h = window.harness;
      const core = await h.loadCore();
      const parser = h.createProjectXmlParser();
      const same = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);
      const out: Record<string, unknown>[] = [];
      async function compare(name: string, plan: PlanHandle, sourceElements: string[]) {
        const inPage = h.writeProjectXml(plan);
        const checked = await parser.write(plan, sourceElements);
        const bare = await parser.write(plan, null);
        out.push({
          name,
          sameBytes: same(checked.bytes, inPage) && same(bare.bytes, inPage),
          sameNames: JSON.stringify(checked.elementNames) === JSON.stringify(h.elementNamesOf(core, inPage)),
          sameLoss: checked.fieldLoss === h.fieldLossSentence(core, sourceElements, inPage, plan),
          loss: checked.fieldLoss,
          bare: [bare.elementNames, bare.fieldLoss],
        });
      }
      type PlanHandle = ReturnType<typeof h.readProjectXml>['plan'];
      for (const name of names) {
        const scope = core.openScope();
        const read = h.readProjectXml(core, new Uint8Array(await h.fetchBytes(`/samples/${name}`)), scope);
        await compare(name, read.plan, read.sourceElements);
        scope.close();
      }
      // A plan after edits: renamed, a task inserted, a link drawn.
      const scope = core.openScope();
      const read = h.readProjectXml(
        core,
        new Uint8Array(await h.fetchBytes('/samples/joniles__mpxj__sample.xml')),
        scope,
      );
      const [first, second] = read.plan.tasks(1, 2);
      let session = h.session.createEditSession(scope, read.plan, { today: '2024-03-04' });
      session = h.session.applySessionEdit(scope, session, {
        type: 'rename',
        uid: first!.uid,
        name: 'Édité <&>',
      });
      session = h.session.applySessionEdit(scope, session, {
        type: 'insert',
        anchorUid: second!.uid,
        mode: 'after',
        name: 'Inserted',
      });
      await compare('edited', session.plan, read.sourceElements);
      // A task finishing before it starts, which the save writes finishing at its start.
      const lunch = h.readProjectXml(
        core,
        new TextEncoder().encode(
          '<Project><Tasks><Task><UID>1</UID><Name>Lunch</Name><Start>2025-03-04T13:00:00</Start>' +
            '<Finish>2025-03-04T12:00:00</Finish></Task></Tasks></Project>',
        ),
        scope,
      );
      await compare('lunch', lunch.plan, lunch.sourceElements);
      // A plan whose snapshot takes several steps of the page.
      let xml = '<Project><Name>Many</Name><Tasks>';
      for (let i = 1; i <= 45_000; i += 1)
        xml += `<Task><UID>${i}</UID><ID>${i}</ID><Name>Task ${i}</Name><Start>2024-02-05T08:00:00</Start></Task>`;
      xml += '</Tasks></Project>';
      const many = h.readProjectXml(core, new TextEncoder().encode(xml), scope);
      await compare('many', many.plan, many.sourceElements);
      scope.close();
      parser.dispose();
      return { out, held: core.heldCount(), writing: core.module._vx_plan_snapshots_running() };
    }, files);
    expect(results.out).toHaveLength(files.length + 3);
    expect(results.out.find((r) => r.name === 'lunch')?.loss).toBe(
      'Saving will not write back the finish of 1 task that finishes before it starts.',
    );
    for (const r of results.out)
      expect(r, String(r.name)).toMatchObject({
        sameBytes: true,
        sameNames: true,
        sameLoss: true,
        bare: [null, null],
      });
    expect(results).toMatchObject({ held: 0, writing: 0 });
  });

  it('sends a large plan in parts while it reads, and the page adopts the plan it reads itself', async () => {
    const result = await h.page.evaluate(async (xml) => {
      const { loadCore, createProjectXmlParser, readProjectXml } = window.harness;
      const core = await loadCore();
      let parts = 0;
      const parser = createProjectXmlParser({
        createWorker: () => {
          const worker = new Worker('/parseWorker.js', { type: 'module' });
          // Counts the parts on their way to the parser.
          return {
            postMessage: (message: unknown, transfer: Transferable[]) =>
              worker.postMessage(message, transfer),
            terminate: () => worker.terminate(),
            set onmessage(handler: ((event: MessageEvent) => void) | null) {
              worker.onmessage =
                handler && ((event: MessageEvent) => ('part' in event.data && parts++, handler(event)));
            },
            get onmessage() {
              return worker.onmessage;
            },
            set onerror(handler: ((event: ErrorEvent) => void) | null) {
              worker.onerror = handler;
            },
            get onerror() {
              return worker.onerror;
            },
            set onmessageerror(handler: ((event: MessageEvent) => void) | null) {
              worker.onmessageerror = handler;
            },
            get onmessageerror() {
              return worker.onmessageerror;
            },
          } as never;
        },
      });
      const bytes = new TextEncoder().encode(xml);
      const scope = core.openScope();
      const parsed = await parser.parse(bytes, scope);
      const inPage = readProjectXml(core, bytes, scope);
      const out = {
        parts,
        tasks: parsed.plan.taskCount(),
        samePlan: JSON.stringify(parsed.plan.toProject()) === JSON.stringify(inPage.plan.toProject()),
        sameElements: JSON.stringify(parsed.sourceElements) === JSON.stringify(inPage.sourceElements),
      };
      scope.close();
      parser.dispose();
      return { ...out, held: core.heldCount() };
    }, largePlanXml(6000));
    expect(result).toEqual({
      parts: expect.any(Number),
      tasks: 6000,
      samePlan: true,
      sameElements: true,
      held: 0,
    });
    expect(result.parts).toBeGreaterThanOrEqual(2);
  });

  it('refuses a file nested too deep in its last task after parts of its plan were sent, keeping nothing of it', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, createProjectXmlParser } = window.harness;
      const core = await loadCore();
      let parts = 0;
      // Counts the parts on their way to the parser.
      class CountingWorker extends Worker {
        override set onmessage(handler: ((event: MessageEvent) => void) | null) {
          super.onmessage =
            handler && ((event: MessageEvent) => ('part' in event.data && parts++, handler(event)));
        }
        override get onmessage() {
          return super.onmessage;
        }
      }
      const parser = createProjectXmlParser({
        createWorker: () => new CountingWorker('/parseWorker.js', { type: 'module' }) as never,
      });
      let xml = '<Project><Name>Deep</Name><Tasks>';
      for (let i = 1; i <= 6000; i += 1) {
        xml += `<Task><UID>${i}</UID><ID>${i}</ID><Name>Task number ${i} of the deep plan</Name>`;
        xml +=
          '<Start>2024-02-05T08:00:00</Start><Finish>2024-02-05T17:00:00</Finish><Duration>PT8H0M0S</Duration></Task>';
      }
      // The project, its tasks, the task and Extra hold 97 more: 101 deep.
      xml += `<Task><UID>6001</UID><Extra>${'<d>'.repeat(97)}x${'</d>'.repeat(97)}</Extra></Task></Tasks></Project>`;
      const scope = core.openScope();
      const failure = await parser.parse(new TextEncoder().encode(xml), scope).then(
        () => null,
        (e: Error) => ({ name: e.name, message: e.message }),
      );
      const refused = { parts, held: core.heldCount(), inScope: scope.size };
      const next = await parser.parse('<Project><Name>After</Name></Project>', scope);
      const out = {
        failure,
        ...refused,
        next: next.plan.info().name,
        adopting: core.module._vx_plan_adoptions_running(),
      };
      scope.close();
      parser.dispose();
      return { ...out, heldAtEnd: core.heldCount() };
    });
    expect(result).toEqual({
      failure: { name: 'ParseError', message: 'Its elements are nested more than 100 deep.' },
      parts: expect.any(Number),
      held: 0,
      inScope: 0,
      next: 'After',
      adopting: 0,
      heldAtEnd: 0,
    });
    expect(result.parts).toBeGreaterThanOrEqual(1);
  });

  it('settles parses in flight, each with its own plan, and parses text as well as bytes', async () => {
    const names = await h.page.evaluate(async () => {
      const { loadCore, createProjectXmlParser } = window.harness;
      const core = await loadCore();
      const parser = createProjectXmlParser();
      const scope = core.openScope();
      const plans = await Promise.all([
        parser.parse('<Project><Name>One</Name></Project>', scope),
        parser.parse(new TextEncoder().encode('<Project><Name>Two</Name></Project>'), scope),
        parser.parse(
          new Uint8Array([
            0xff,
            0xfe,
            ...[...'<Project><Name>Drei</Name></Project>'].flatMap((c) => [c.charCodeAt(0), 0]),
          ]),
          scope,
        ),
      ]);
      const out = plans.map((p) => p.plan.info().name);
      scope.close();
      parser.dispose();
      return out;
    });
    expect(names).toEqual(['One', 'Two', 'Drei']);
  });

  it('decodes characters and faults that the pieces of a large file cut as the page decodes its text', async () => {
    const results = await h.page.evaluate(async () => {
      const { loadCore, createProjectXmlParser, decodeScheduleText } = window.harness;
      const core = await loadCore();
      const parser = createProjectXmlParser();
      const encoder = new TextEncoder();
      // The file is placed in the core 256 KiB at a time: each name below has
      // its odd bytes end `cut` bytes after the first piece's end.
      const piece = 256 * 1024;
      const odd: [string, number[], number][] = [
        ['euro', [0xe2, 0x82, 0xac], 1],
        ['euro', [0xe2, 0x82, 0xac], 2],
        ['face', [0xf0, 0x9f, 0x98, 0x80], 1],
        ['face', [0xf0, 0x9f, 0x98, 0x80], 3],
        ['bad continuation', [0xc3, 0x28], 1],
        ['cut sequence', [0xe2, 0x82, 0x78], 1],
      ];
      const out = [];
      for (const [label, bytes, cut] of odd) {
        let head = '<Project><Name>Cut</Name><Tasks>';
        for (let i = 1; head.length < piece - 400; i += 1)
          head += `<Task><UID>${i}</UID><Name>Filler ${i}</Name></Task>`;
        head += '<Task><UID>99999</UID><Name>';
        head += 'x'.repeat(piece - head.length - bytes.length + cut);
        const tail = encoder.encode('</Name></Task></Tasks></Project>');
        const file = new Uint8Array([...encoder.encode(head), ...bytes, ...tail]);
        const scope = core.openScope();
        const fromBytes = await parser.parse(file.slice(), scope);
        const fromText = await parser.parse(decodeScheduleText(file), scope);
        const name = (p: typeof fromBytes) =>
          p.plan
            .toProject()
            .tasks.find((t) => t.uid === '99999')
            ?.name.replace(/x+/, '');
        out.push({
          label,
          cut,
          name: name(fromBytes),
          expected: new TextDecoder().decode(new Uint8Array(bytes)),
          samePlan: JSON.stringify(fromBytes.plan.toProject()) === JSON.stringify(fromText.plan.toProject()),
        });
        scope.close();
      }
      parser.dispose();
      return out;
    });
    for (const r of results)
      expect(r, `${r.label} cut ${r.cut}`).toMatchObject({ name: r.expected, samePlan: true });
    expect(results.map((r) => r.name)).toContain('\u20ac');
    expect(results.map((r) => r.name)).toContain('\ufffd(');
  });

  it('refuses malformed, truncated, empty, binary, deeply nested and NUL-holding files with a ParseError', async () => {
    const failures = await h.page.evaluate(async () => {
      const { loadCore, createProjectXmlParser } = window.harness;
      const core = await loadCore();
      const parser = createProjectXmlParser();
      const scope = core.openScope();
      const binary = new Uint8Array(4096).map((_, i) => (i * 7919) % 256);
      const inputs: (string | Uint8Array)[] = [
        '<Project><Name>A</Title></Project>',
        '<Project><Tasks><Task><UID>1</U',
        '',
        binary,
        '<a>'.repeat(5000) + '</a>'.repeat(5000),
        `<!DOCTYPE P [<!ENTITY a "${'x'.repeat(100)}"><!ENTITY b "${'&a;'.repeat(100)}"><!ENTITY c "${'&b;'.repeat(100)}">]><P>&c;</P>`,
        '<Project>\n<Name>A\u0000B</Name></Project>',
      ];
      const out = await Promise.all(
        inputs.map((input) =>
          parser.parse(input, scope).then(
            () => null,
            (e: Error) => ({ name: e.name, message: e.message }),
          ),
        ),
      );
      parser.dispose();
      return { out, held: scope.size };
    });
    expect(failures.held).toBe(0);
    expect(failures.out).toEqual([
      {
        name: 'ParseError',
        message: expect.stringMatching(
          /^The XML is not well formed: an end tag does not match the element it closes \(line 1, column \d+\)\.$/,
        ),
      },
      { name: 'ParseError', message: expect.stringMatching(/^The XML /) },
      { name: 'ParseError', message: 'The file is empty.' },
      { name: 'ParseError', message: 'It holds no XML element.' },
      { name: 'ParseError', message: 'Its elements are nested more than 100 deep.' },
      {
        name: 'ParseError',
        message: expect.stringMatching(/^Its declared entities expand to more text than is allowed/),
      },
      {
        name: 'ParseError',
        message:
          'The XML is not well formed: it holds a NUL character, which XML does not allow (line 2, column 8).',
      },
    ]);
  });

  it('expands only the entities a file refers to, within one cap for all of them', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, createProjectXmlParser } = window.harness;
      const core = await loadCore();
      const parser = createProjectXmlParser();
      // Six thousand declarations, each expanding to nearly the 1 MiB cap:
      // expanding them all would take 6 GB, past the module's memory.
      const flood = (references: number) => {
        let xml = `<!DOCTYPE Project [<!ENTITY k "${'k'.repeat(1000)}"><!ENTITY m "${'&k;'.repeat(1000)}">`;
        for (let i = 0; i < 6000; i += 1) xml += `<!ENTITY e${i} "&m;">\n`;
        xml += ']><Project><Name>';
        for (let i = 0; i < references; i += 1) xml += `&e${i};`;
        return `${xml}</Name></Project>`;
      };
      const scope = core.openScope();
      const out = [];
      for (const references of [0, 1, 2]) {
        out.push(
          await parser.parse(flood(references), scope).then(
            (read) => ({ nameLength: read.plan.info().name.length }),
            (e: Error) => ({ name: e.name, message: e.message }),
          ),
        );
      }
      scope.close();
      parser.dispose();
      return out;
    });
    expect(result).toEqual([
      { nameLength: 'Imported Project'.length },
      { nameLength: 1000000 },
      {
        name: 'ParseError',
        message: expect.stringMatching(/^Its declared entities expand to more text than is allowed/),
      },
    ]);
  });

  it('treats a trap of the module as a failure of the worker, and one read that traps twice as failed', async () => {
    const result = await h.page.evaluate(async (trapping) => {
      const { loadCore, createProjectXmlParser } = window.harness;
      const core = await loadCore();
      const script = trapping.replace('__ORIGIN__', JSON.stringify(location.origin));
      const url = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
      // The first file's read and its second try trap; the third worker is sound.
      let started = 0;
      const parser = createProjectXmlParser({
        createWorker: () =>
          (started++ < 2
            ? new Worker(url, { type: 'module' })
            : new Worker('/parseWorker.js', { type: 'module' })) as never,
      });
      const scope = core.openScope();
      const pending = [
        parser.parse('<Project><Name>A</Name></Project>', scope),
        parser.parse('<Project/>', scope),
      ];
      const failures = await Promise.all(
        pending.map((p) =>
          p.then(
            () => null,
            (e: Error) => ({ name: e.name, message: e.message }),
          ),
        ),
      );
      const next = await parser.parse('<Project><Name>After</Name></Project>', scope);
      const out = { failures, started, next: next.plan.info().name };
      scope.close();
      parser.dispose();
      return out;
    }, trappingWorkerScript('reading'));
    expect(result.started).toBe(3);
    expect(result.next).toBe('After');
    for (const failure of result.failures) {
      expect(failure).toEqual({
        name: 'ParseError',
        message: expect.stringMatching(/RuntimeError: memory access out of bounds/),
      });
    }
  });

  it('reads a file once more in a fresh worker when the first traps after sending parts, and never reads a refused file again', async () => {
    const result = await h.page.evaluate(
      async ({ trapping, xml }) => {
        const { loadCore, createProjectXmlParser, readProjectXml } = window.harness;
        const core = await loadCore();
        const script = trapping.replace('__ORIGIN__', JSON.stringify(location.origin));
        const url = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
        // Each worker started, with the reads it was sent and the parts it answered.
        const workers: { reads: number; parts: number }[] = [];
        const parser = createProjectXmlParser({
          createWorker: () => {
            const seen = { reads: 0, parts: 0 };
            const worker = new Worker(workers.length === 0 ? url : '/parseWorker.js', { type: 'module' });
            workers.push(seen);
            const post = worker.postMessage.bind(worker) as (
              message: unknown,
              transfer: Transferable[],
            ) => void;
            Object.assign(worker, {
              postMessage: (message: { bytes?: unknown }, transfer: Transferable[]) => {
                if (message.bytes) seen.reads += 1;
                post(message, transfer);
              },
            });
            worker.addEventListener('message', (event) => {
              if ('part' in event.data) seen.parts += 1;
            });
            return worker as never;
          },
        });
        performance.clearMarks();
        const bytes = new TextEncoder().encode(xml);
        const buffer = bytes.slice().buffer;
        const scope = core.openScope();
        const parsed = await parser.parse(buffer, scope);
        const inPage = readProjectXml(core, bytes, scope);
        const out = {
          transferred: buffer.byteLength === 0,
          tasks: parsed.plan.taskCount(),
          samePlan: JSON.stringify(parsed.plan.toProject()) === JSON.stringify(inPage.plan.toProject()),
          sameElements: JSON.stringify(parsed.sourceElements) === JSON.stringify(inPage.sourceElements),
          readAgain: performance.getEntriesByName('vendrix-open:read-again').length,
          adopting: core.module._vx_plan_adoptions_running(),
          workers: workers.map((w) => ({ ...w })),
        };
        // A file the reader refuses keeps the reader's words and is read once.
        const broken = new TextEncoder().encode('<Project><Tasks><Task>');
        let refusedInPage = '';
        try {
          readProjectXml(core, broken, scope);
        } catch (error) {
          refusedInPage = (error as Error).message;
        }
        const refused = await parser.parse(broken.slice(), scope).then(
          () => null,
          (e: Error & { failure?: string }) => ({ name: e.name, message: e.message, failure: e.failure }),
        );
        scope.close();
        parser.dispose();
        return {
          ...out,
          refused,
          refusedInPage,
          workersAfterRefusal: workers.map((w) => w.reads),
          held: core.heldCount(),
        };
      },
      { trapping: trappingWorkerScript('after a part'), xml: largePlanXml(6000) },
    );
    expect(result).toMatchObject({
      transferred: true,
      tasks: 6000,
      samePlan: true,
      sameElements: true,
      readAgain: 1,
      adopting: 0,
      held: 0,
    });
    // The first worker sent one part before it trapped; the second read the whole file.
    expect(result.workers).toEqual([
      { reads: 1, parts: 1 },
      { reads: 1, parts: expect.any(Number) },
    ]);
    expect(result.workers[1]!.parts).toBeGreaterThanOrEqual(2);
    expect(result.refusedInPage).not.toBe('');
    expect(result.refused).toEqual({ name: 'ParseError', message: result.refusedInPage, failure: 'refused' });
    expect(result.workersAfterRefusal).toEqual([1, 2]);
  });
});
