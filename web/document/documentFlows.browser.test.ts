// The document flows with the real parse worker and core in headless
// Chromium: real sample files, files that are not schedules, and a large
// plan, each read from the disk where it lies.
import { mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SAMPLES_DIR } from '../core/testing/harnessPage';
import { RawAnswer, StandInShell, type SchedulePage } from '../testing/schedulePage';
import { openTestPage } from '../testing/testPage';
import { generatedPlan } from './testing/generatedPlan';

const here = dirname(fileURLToPath(import.meta.url));
const SAMPLE = 'Yolean__quarkus-mpxj__example-project.xml';
const READ_FAILED = 'This file could not be read as a Microsoft Project schedule. ';

/** Two tasks, the second after the first, each marked critical or not as the file has it. */
function chainMarked(critical: [boolean, boolean], cycle = false): string {
  const task = (uid: number, day: number, after: number | null, isCritical: boolean) =>
    `<Task><UID>${uid}</UID><ID>${uid}</ID><Name>Step ${uid}</Name><Start>2024-02-0${day}T08:00:00</Start>` +
    `<Finish>2024-02-0${day}T17:00:00</Finish><Duration>PT8H0M0S</Duration><Critical>${isCritical ? 1 : 0}</Critical>` +
    (after === null ? '' : `<PredecessorLink><PredecessorUID>${after}</PredecessorUID></PredecessorLink>`) +
    '</Task>';
  return `<Project><Tasks>${task(1, 5, cycle ? 2 : null, critical[0])}${task(2, 6, 1, critical[1])}</Tasks></Project>`;
}

function nestedTooDeep(): string {
  return `<Project><Tasks><Task><UID>1</UID><Name>${'<X>'.repeat(300)}${'</X>'.repeat(300)}</Name></Task></Tasks></Project>`;
}

describe('the document flows in a browser', () => {
  let app: SchedulePage;
  let folder: string;
  const shell = new StandInShell();

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'vendrix-flows-'));
    const sample = readFileSync(join(SAMPLES_DIR, SAMPLE));
    writeFileSync(join(folder, 'not-xml.xml'), 'Meeting notes, not a schedule.\n');
    writeFileSync(join(folder, 'cut-short.xml'), sample.subarray(0, Math.floor(sample.length / 2)));
    writeFileSync(join(folder, 'too-deep.xml'), nestedTooDeep());
    writeFileSync(join(folder, 'no-tasks.xml'), '<Project><Name>Empty</Name><Tasks/></Project>');
    writeFileSync(
      join(folder, 'dangling-link.xml'),
      '<Project><Tasks><Task><UID>1</UID><ID>1</ID><Name>Alone</Name><Start>2024-02-01T08:00:00</Start>' +
        '<Finish>2024-02-01T17:00:00</Finish><PredecessorLink><PredecessorUID>99</PredecessorUID></PredecessorLink>' +
        '</Task></Tasks></Project>',
    );
    writeFileSync(join(folder, 'critical-as-worked.xml'), chainMarked([true, true]));
    writeFileSync(join(folder, 'critical-unmarked.xml'), chainMarked([false, false]));
    writeFileSync(join(folder, 'critical-in-a-cycle.xml'), chainMarked([false, false], true));
    writeFileSync(
      join(folder, 'lunch-backwards.xml'),
      '<Project><Tasks><Task><UID>1</UID><ID>1</ID><Name>Lunch</Name><Start>2025-03-04T13:00:00</Start>' +
        '<Finish>2025-03-04T12:00:00</Finish></Task></Tasks></Project>',
    );
    writeFileSync(join(folder, 'plan-100k.xml'), generatedPlan(100_000));
    symlinkSync(SAMPLES_DIR, join(folder, 'samples'));
    shell
      .answer('recent_add', null)
      .answer('recovery_probe', null)
      .answer('recovery_write_bytes', null)
      .answer('recovery_discard', null);
    app = await openTestPage({
      entry: join(here, 'testing', 'documentHarness.ts'),
      ready: 'documentHarness',
      links: { files: folder },
      shell,
    });
    await app.page.evaluate(() => window.documentHarness.start());
  });

  afterAll(async () => {
    await app?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  const open = (path: string) => app.page.evaluate((p) => window.documentHarness.open(p), path);
  const summary = () => app.page.evaluate(() => window.documentHarness.summary());
  /** Renames the open plan's first task, as an edit in the table would. */
  const renameFirst = (name: string) =>
    app.page.evaluate((n) => {
      const ctl = window.documentHarness.controller();
      const state = ctl.state;
      if (state.status !== 'open') throw new Error('not open');
      const [first] = (
        state.doc.project as unknown as { tasks(a: number, b: number): { uid: string }[] }
      ).tasks(0, 1);
      ctl.edit({ type: 'rename', uid: first!.uid, name: n });
    }, name);
  /** Asks to save: whether it wrote, and the question it asked instead. */
  const askToSave = () =>
    app.page.evaluate(async () => {
      const ctl = window.documentHarness.controller();
      const wrote = await ctl.save();
      return {
        wrote,
        dialog: ctl.state.status === 'open' ? ctl.state.dialog : null,
        fieldLoss: ctl.fieldLoss,
      };
    });
  /** The texts the shell is asked to write from now on. */
  const recordWrites = () => {
    const written: string[] = [];
    shell.on('write_schedule_bytes', (request) => {
      written.push(new TextDecoder().decode(request.body));
      return null;
    });
    return written;
  };

  it('opens a real file in the parse worker, showing its steps, and adds it to Recent', async () => {
    await open(`/files/samples/${SAMPLE}`);
    expect(await summary()).toMatchObject({ status: 'open', file: SAMPLE, tasks: 100, dirty: false });
    const seen = await app.page.evaluate(() => window.documentHarness.seen());
    expect(seen.steps).toEqual(['Reading the file', 'Reading the schedule']);
    const added = shell.requests.find((request) => request.command === 'recent_add');
    expect(added?.args).toMatchObject({ file: { path: `/files/samples/${SAMPLE}`, name: SAMPLE } });
    expect(shell.commands()).toContain('recovery_probe');
  });

  it.each([
    ['a file that is not XML', 'not-xml.xml'],
    ['a file cut short', 'cut-short.xml'],
    ['a file nested too deep', 'too-deep.xml'],
    ['a plan without tasks', 'no-tasks.xml'],
  ])("ends %s in the reader's reason and leaves the open document untouched", async (_label, name) => {
    await open(`/files/samples/${SAMPLE}`);
    await app.page.evaluate(() => window.documentHarness.mark());
    const held = await app.page.evaluate(() => window.documentHarness.heldCount());
    await open(`/files/${name}`);
    const failed = await summary();
    expect(failed).toMatchObject({ status: 'error', file: name, previous: SAMPLE });
    expect(failed.message!.startsWith(READ_FAILED)).toBe(true);
    expect(failed.message!.length).toBeGreaterThan(READ_FAILED.length + 10);
    expect(await app.page.evaluate(() => window.documentHarness.stillMarked())).toBe(true);
    // Nothing of the refused file is held.
    expect(await app.page.evaluate(() => window.documentHarness.heldCount())).toBe(held);
    await app.page.evaluate(() => window.documentHarness.controller().dismissError());
    expect(await summary()).toMatchObject({ status: 'open', file: SAMPLE, tasks: 100 });
    expect(await app.page.evaluate(() => window.documentHarness.stillMarked())).toBe(true);
  });

  it("opens with the chart model's notes on the plan", async () => {
    await open('/files/dangling-link.xml');
    const opened = await summary();
    expect(opened).toMatchObject({ status: 'open', tasks: 1 });
    expect(opened.warnings).toHaveLength(1);
    expect(opened.warnings[0]).toMatch(/^1 dependency pointed at a task/);
  });

  it.each([
    ['marks the tasks worked out as critical', 'critical-as-worked.xml', false],
    ['marks none of the two critical ones', 'critical-unmarked.xml', true],
    ['links its tasks in a cycle, so nothing is worked out', 'critical-in-a-cycle.xml', false],
  ])('tells whether the critical path differs from the file when it %s', async (_label, name, differs) => {
    await open(`/files/${name}`);
    expect(await summary()).toMatchObject({ status: 'open', tasks: 2, criticalDiffersFromFile: differs });
  });

  it('names the reason a file is refused', async () => {
    await open('/files/too-deep.xml');
    expect((await summary()).message).toMatch(/deep/);
    await open('/files/no-tasks.xml');
    expect((await summary()).message).toBe(`${READ_FAILED}It contains no tasks.`);
  });

  it('opens a 100,000-task plan with its steps shown, the page running all along', async () => {
    await open('/files/plan-100k.xml');
    expect(await summary()).toMatchObject({ status: 'open', file: 'plan-100k.xml', tasks: 100_000 });
    const seen = await app.page.evaluate(() => window.documentHarness.seen());
    expect(seen.steps).toEqual(['Reading the file', 'Reading the schedule']);
    expect(seen.turnsWhileLoading).toBeGreaterThan(0);
  });

  it('refuses a plan the page has no memory left to open, before its core runs out', async () => {
    await open(`/files/samples/${SAMPLE}`);
    await app.page.evaluate(() => window.documentHarness.mark());
    const held = await app.page.evaluate(() => window.documentHarness.heldCount());
    // As if each task took 100 KB to open: 100,000 of them cannot fit in 2 GiB.
    await app.page.evaluate(() => window.documentHarness.setOpeningCost(100_000));
    try {
      await open('/files/plan-100k.xml');
    } finally {
      await app.page.evaluate(() => window.documentHarness.setOpeningCost(1536));
    }
    expect(await summary()).toMatchObject({
      status: 'error',
      message: `${READ_FAILED}It has 100,000 tasks: opening it needs more memory than is left.`,
      previous: SAMPLE,
    });
    expect(await app.page.evaluate(() => window.documentHarness.stillMarked())).toBe(true);
    expect(await app.page.evaluate(() => window.documentHarness.heldCount())).toBe(held);
    // The core is alive and well: the same file opens once there is room.
    await open('/files/plan-100k.xml');
    expect(await summary()).toMatchObject({ status: 'open', tasks: 100_000 });
  });

  it('saves an edit with the real writer, asking first when the file carries more than is written back', async () => {
    await open(`/files/samples/${SAMPLE}`);
    const written = recordWrites();
    await renameFirst('Renamed in the browser');
    const dialog = await askToSave();
    if (dialog.dialog === 'fieldLoss') {
      expect(dialog.fieldLoss?.sentence).toMatch(/^Saving (will not write back|keeps what Vendrix Schedule)/);
      await app.page.evaluate(() => window.documentHarness.controller().saveOverOriginal());
    } else {
      expect(dialog.wrote).toBe(true);
    }
    expect(written).toHaveLength(1);
    expect(written[0]).toContain('<Name>Renamed in the browser</Name>');
    expect(await summary()).toMatchObject({ status: 'open', dirty: false });
  });

  it('warns on save that a task finishing before it starts is written finishing at its start', async () => {
    await open('/files/lunch-backwards.xml');
    const written = recordWrites();
    try {
      await renameFirst('Late lunch');
      expect(await askToSave()).toMatchObject({
        wrote: false,
        dialog: 'fieldLoss',
        fieldLoss: {
          sentence: 'Saving will not write back the finish of 1 task that finishes before it starts.',
        },
      });
      expect(written).toHaveLength(0);
      await app.page.evaluate(() => window.documentHarness.controller().saveOverOriginal());
      expect(written).toHaveLength(1);
      expect(written[0]).toContain('<Name>Late lunch</Name>');
      expect(written[0]).not.toContain('<Finish>2025-03-04T12:00:00</Finish>');
    } finally {
      await app.page.evaluate(() => window.documentHarness.controller().closeDocument({ force: true }));
    }
  });

  it('writes a recovery copy of an edit in the parse worker and sends its bytes raw, keyed in a header', async () => {
    await open(`/files/samples/${SAMPLE}`);
    const copies: { key: string; text: string }[] = [];
    shell.on('recovery_write_bytes', (request) => {
      copies.push({
        key: decodeURIComponent(request.headers['x-schedule-path'] ?? ''),
        text: new TextDecoder().decode(request.body),
      });
      return null;
    });
    try {
      await renameFirst('Kept in the copy');
      await expect.poll(() => copies.length, { timeout: 10_000 }).toBe(1);
      expect(copies[0]!.key).toBe(`/files/samples/${SAMPLE}`);
      expect(copies[0]!.text.startsWith('<?xml')).toBe(true);
      expect(copies[0]!.text).toContain('<Name>Kept in the copy</Name>');
      expect(shell.commands()).not.toContain('recovery_write');
    } finally {
      shell.answer('recovery_write_bytes', null);
      await app.page.evaluate(() => window.documentHarness.controller().closeDocument({ force: true }));
    }
  });

  it('follows a plan that was never saved through its edits until a save marks it', async () => {
    const held = await app.page.evaluate(() => window.documentHarness.heldCount());
    const line = await app.page.evaluate(
      (p) => window.documentHarness.neverSavedLine(p),
      `/files/samples/${SAMPLE}`,
    );
    expect(line).toEqual({ saved: [false, false, false, true], dirty: [true, true, true, false] });
    expect(await app.page.evaluate(() => window.documentHarness.heldCount())).toBe(held);
  });

  it('recovers a copy found on open, read by the parse worker', async () => {
    const copyName = 'joniles__mpxj__sample.xml';
    const copy = readFileSync(join(SAMPLES_DIR, copyName));
    await open(`/files/samples/${copyName}`);
    const { tasks } = await summary();
    shell
      .answer('recovery_probe', { writtenAtMs: Date.UTC(2024, 4, 1, 9), sizeBytes: copy.length })
      .on('recovery_read', () => new RawAnswer(new Uint8Array(copy)));
    await open(`/files/samples/${SAMPLE}`);
    await app.page.waitForFunction(() => {
      const state = window.documentHarness.controller().state;
      return state.status === 'open' && state.dialog === 'recover';
    });
    await app.page.evaluate(() => window.documentHarness.controller().recover());
    expect(await summary()).toMatchObject({ status: 'open', file: SAMPLE, tasks, dirty: true });
    expect(tasks).not.toBe(100);
    shell.answer('recovery_probe', null);
  });
});
