import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../platform/testing/fakeShellBridge';
import { FakeCloud, writtenPlan } from './testing/fakeCore';
import { flush, openDoc, openSite, startRig, type Rig } from './testing/fakeDisk';
import type { FakePlan } from './testing/fakeSessions';

const LOSSY = { name: 'Site', elements: ['Project', 'Tasks', 'Task', 'Work', 'BarStyles'] };

function savedEvents(rig: Rig) {
  return rig.bridge
    .fetches()
    .map((call) => JSON.parse(String(call.init?.body)).events[0])
    .filter((event) => event.name === 'schedule_file_saved')
    .map((event) => event.props.mode);
}

function lastWrite(rig: Rig) {
  const write = rig.disk.writes().at(-1);
  return write && { path: write.path, ...writtenPlan(write.body) };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('saving over the file', () => {
  it('writes the plan, marks it saved and clean, and drops the recovery copy', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'Renamed' });
    await vi.advanceTimersByTimeAsync(1_500);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(true);
    expect(rig.disk.dirty).toBe(true);
    const plan = openDoc(rig).project as FakePlan;
    await expect(rig.ctl.save()).resolves.toBe(true);
    await flush();
    expect(lastWrite(rig)).toMatchObject({ path: '/plans/site.xml', plan: plan.id, name: 'Renamed' });
    expect(rig.ctl.hasUnsavedChanges).toBe(false);
    expect(rig.disk.dirty).toBe(false);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(false);
    expect(openDoc(rig).lastSavedAt).toBe('2024-05-01T10:00:00.000Z');
    expect(rig.ctl.saveState).toEqual({ status: 'idle' });
    expect(savedEvents(rig)).toEqual(['save']);
    // The next change writes a fresh copy 1,500 ms later.
    rig.ctl.edit({ type: 'rename', name: 'Again' });
    await vi.advanceTimersByTimeAsync(1_499);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(writtenPlan(rig.disk.copies.get('/plans/site.xml')!).name).toBe('Again');
  });

  it('keeps an edit made while the file was written: unsaved, flagged, and with its recovery copy', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'Written' });
    await vi.advanceTimersByTimeAsync(1_500);
    const written = openDoc(rig).project as FakePlan;
    rig.disk.writeGate = deferred<void>();
    const saving = rig.ctl.save();
    await flush();
    expect(rig.ctl.saveState).toEqual({ status: 'saving' });
    rig.ctl.edit({ type: 'rename', name: 'During the save' });
    // The plan on its way to the disk is held while the edit's session replaces its own.
    expect(rig.core.pins.get(written)).toBe(1);
    rig.disk.writeGate.resolve();
    await expect(saving).resolves.toBe(true);
    await flush();
    expect(rig.core.pins.size).toBe(0);
    expect(lastWrite(rig)).toMatchObject({ plan: written.id });
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    expect(rig.disk.dirty).toBe(true);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(true);
    await vi.advanceTimersByTimeAsync(1_500);
    expect(writtenPlan(rig.disk.copies.get('/plans/site.xml')!).name).toBe('During the save');
    // Undoing the edit returns to the plan on disk: clean again.
    rig.ctl.undo();
    await flush();
    expect(rig.ctl.hasUnsavedChanges).toBe(false);
    expect(rig.disk.dirty).toBe(false);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(false);
  });

  it('shows a failed write and keeps the document dirty', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename' });
    rig.disk.writeFailure = 'The file could not be replaced: Permission denied (os error 13)';
    await expect(rig.ctl.save()).resolves.toBe(false);
    expect(rig.ctl.saveState).toEqual({
      status: 'failed',
      message: 'The file could not be saved. The file could not be replaced: Permission denied (os error 13)',
    });
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    rig.core.writeFailure = 'The plan is no longer open.';
    rig.disk.writeFailure = null;
    await expect(rig.ctl.save()).resolves.toBe(false);
    expect(rig.ctl.saveState).toEqual({
      status: 'failed',
      message: 'The file could not be saved. The plan is no longer open.',
    });
    expect(rig.disk.writes()).toHaveLength(1);
  });

  it('answers false without an open document', async () => {
    const rig = await startRig();
    await expect(rig.ctl.save()).resolves.toBe(false);
    await expect(rig.ctl.saveCopy()).resolves.toBeNull();
  });
});

describe('saving under another name', () => {
  it('takes the new name and kind, adds it to Recent, and moves the recovery copy', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(1_500);
    rig.disk.savePicks.push({ path: '/plans/copy.xml', name: 'copy.xml' });
    await expect(rig.ctl.saveAs()).resolves.toBe(true);
    await flush();
    expect(rig.bridge.invocations('pick_save_file')[0]!.args).toEqual({
      suggestedName: 'site.xml',
      format: null,
    });
    expect(openDoc(rig).file).toEqual({ path: '/plans/copy.xml', name: 'copy.xml' });
    expect(rig.disk.copies.size).toBe(0);
    expect(rig.ctl.recent.map((entry) => entry.path)).toEqual(['/plans/copy.xml', '/plans/site.xml']);
    expect(savedEvents(rig)).toEqual(['saveAs']);
  });

  it('does nothing when the name dialog is cancelled', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename' });
    await expect(rig.ctl.saveAs()).resolves.toBe(false);
    expect(rig.disk.writes()).toEqual([]);
    expect(rig.ctl.saveState).toEqual({ status: 'idle' });
  });

  it('asks a name ending in ".xml" for a converted file and never writes the original', async () => {
    const rig = await startRig({ cloud: new FakeCloud(), settings: { privacyNoticeDismissed: '1' } });
    await rig.ctl.openFile(rig.disk.put('/plans/plan.mpp', {}));
    await flush();
    const original = rig.disk.files.get('/plans/plan.mpp');
    rig.disk.savePicks.push({ path: '/plans/plan.xml', name: 'plan.xml' });
    await expect(rig.ctl.save()).resolves.toBe(true);
    expect(rig.bridge.invocations('pick_save_file')[0]!.args).toMatchObject({ suggestedName: 'plan.xml' });
    expect(rig.disk.files.get('/plans/plan.mpp')).toBe(original);
    expect(openDoc(rig)).toMatchObject({
      file: { path: '/plans/plan.xml' },
      kind: { kind: 'xml', local: true },
    });
  });

  it('saves a copy without touching the document, its saved mark or Recent', async () => {
    const rig = await startRig();
    const doc = await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'Copied' });
    rig.disk.savePicks.push({ path: '/elsewhere/copy.xml', name: 'copy.xml' });
    await expect(rig.ctl.saveCopy()).resolves.toBe('copy.xml');
    await flush();
    expect(lastWrite(rig)).toMatchObject({ path: '/elsewhere/copy.xml', name: 'Copied' });
    expect(openDoc(rig).file).toEqual(doc.file);
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    expect(rig.ctl.recent.map((entry) => entry.path)).toEqual(['/plans/site.xml']);
    expect(savedEvents(rig)).toEqual(['copy']);
  });
});

describe('the field-loss question', () => {
  it('asks before a lossy save, and an overwrite answered once is not asked again for that file', async () => {
    const rig = await startRig();
    await openSite(rig, '/plans/site.xml', LOSSY);
    rig.ctl.edit({ type: 'rename' });
    await expect(rig.ctl.save()).resolves.toBe(false);
    expect(rig.ctl.state).toMatchObject({ dialog: 'fieldLoss' });
    expect(rig.ctl.fieldLoss).toEqual({
      sentence: 'Saving will not write back Work and BarStyles.',
      kind: 'overwrite',
    });
    expect(rig.disk.writes()).toEqual([]);
    await expect(rig.ctl.saveOverOriginal()).resolves.toBe(true);
    expect(rig.ctl.state).toMatchObject({ dialog: null });
    expect(rig.ctl.fieldLoss).toBeNull();
    expect(lastWrite(rig)).toMatchObject({ path: '/plans/site.xml' });
    // What was just written is the new base: nothing more is lost, and the answer holds.
    expect(openDoc(rig).sourceElements).toEqual(['Project', 'Tasks', 'Task']);
    rig.ctl.edit({ type: 'rename' });
    await expect(rig.ctl.save()).resolves.toBe(true);
  });

  it('"Save a copy…" saves elsewhere and asks again for the new path only when it loses something', async () => {
    const rig = await startRig();
    await openSite(rig, '/plans/site.xml', LOSSY);
    rig.ctl.edit({ type: 'rename' });
    await rig.ctl.save();
    rig.disk.savePicks.push({ path: '/plans/other.xml', name: 'other.xml' });
    await expect(rig.ctl.saveElsewhereInstead()).resolves.toBe(true);
    expect(openDoc(rig).file.path).toBe('/plans/other.xml');
    expect(lastWrite(rig)).toMatchObject({ path: '/plans/other.xml' });
  });

  it('a lossy copy under a new name asks as a copy, and "Save the copy" writes it', async () => {
    const rig = await startRig();
    await openSite(rig, '/plans/site.xml', LOSSY);
    await rig.ctl.saveAs();
    expect(rig.ctl.fieldLoss).toMatchObject({ kind: 'copy' });
    rig.disk.savePicks.push({ path: '/plans/reduced.xml', name: 'reduced.xml' });
    await expect(rig.ctl.keepReducedCopy()).resolves.toBe(true);
    expect(lastWrite(rig)).toMatchObject({ path: '/plans/reduced.xml' });
  });

  it('"Don\'t save" writes nothing', async () => {
    const rig = await startRig();
    await openSite(rig, '/plans/site.xml', LOSSY);
    rig.ctl.edit({ type: 'rename' });
    await rig.ctl.save();
    rig.ctl.dismissFieldLoss();
    expect(rig.ctl.state).toMatchObject({ dialog: null });
    expect(rig.ctl.fieldLoss).toBeNull();
    expect(rig.disk.writes()).toEqual([]);
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
  });
});

describe('autosave', () => {
  async function autosaving(settings: Record<string, string> = { autosaveProjectXml: '1' }) {
    const rig = await startRig({ settings });
    await openSite(rig);
    return rig;
  }

  it('saves a dirty local file 3,000 ms after the last change', async () => {
    const rig = await autosaving();
    rig.ctl.edit({ type: 'rename', name: 'one' });
    await vi.advanceTimersByTimeAsync(2_000);
    rig.ctl.edit({ type: 'rename', name: 'two' });
    await vi.advanceTimersByTimeAsync(2_999);
    expect(rig.disk.writes()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(lastWrite(rig)).toMatchObject({ name: 'two' });
    expect(rig.ctl.hasUnsavedChanges).toBe(false);
    expect(savedEvents(rig)).toEqual(['autosave']);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(rig.disk.writes()).toHaveLength(1);
  });

  it.each<[string, (rig: Rig) => Promise<void> | void]>([
    ['autosave is off', (rig) => void rig.ctl.setAutosave(false)],
    [
      'the leave question is showing',
      async (rig) => void (await rig.ctl.openFile(rig.disk.put('/p/n.xml', {}))),
    ],
    [
      'a save is running',
      async (rig) => {
        rig.disk.savePicks.push({ path: '/p/copy.xml', name: 'copy.xml' });
        rig.disk.writeGate = deferred<void>();
        void rig.ctl.saveCopy();
      },
    ],
  ])('does not save while %s', async (_label, setup) => {
    const rig = await autosaving();
    rig.ctl.edit({ type: 'rename' });
    await setup(rig);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.disk.writes().filter((write) => write.path === '/plans/site.xml')).toEqual([]);
  });

  it('never saves a document that was never saved, nor a converted one', async () => {
    const rig = await startRig({
      settings: { autosaveProjectXml: '1', privacyNoticeDismissed: '1' },
      cloud: new FakeCloud(),
    });
    await rig.ctl.openFile(rig.disk.put('/plans/plan.mpp', {}));
    await flush();
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.disk.writes()).toEqual([]);
    rig.disk.copies.set('/plans/site.xml', JSON.stringify({ name: 'Recovered' }));
    await rig.ctl.openFile(rig.disk.put('/plans/site.xml', { name: 'Site' }), { force: true });
    await flush();
    await rig.ctl.recover();
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.disk.writes()).toEqual([]);
  });

  it('keeps an edit made during an autosave unsaved, and saves it in turn', async () => {
    const rig = await autosaving();
    rig.ctl.edit({ type: 'rename', name: 'first' });
    const first = openDoc(rig).project as FakePlan;
    rig.disk.writeGate = deferred<void>();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(rig.ctl.saveState).toEqual({ status: 'saving' });
    rig.ctl.edit({ type: 'rename', name: 'during' });
    await vi.advanceTimersByTimeAsync(1_500);
    rig.disk.writeGate.resolve();
    rig.disk.writeGate = null;
    await flush();
    expect(lastWrite(rig)).toMatchObject({ plan: first.id });
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    expect(rig.disk.dirty).toBe(true);
    expect(writtenPlan(rig.disk.copies.get('/plans/site.xml')!).name).toBe('during');
    await vi.advanceTimersByTimeAsync(3_000);
    expect(lastWrite(rig)).toMatchObject({ name: 'during' });
    expect(rig.ctl.hasUnsavedChanges).toBe(false);
    expect(rig.disk.copies.size).toBe(0);
  });

  it('does not try a failed autosave again until the plan changes', async () => {
    const rig = await autosaving();
    rig.disk.writeFailure = 'The disk is full.';
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(rig.ctl.saveState).toEqual({
      status: 'failed',
      message: 'The file could not be saved. The disk is full.',
    });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(rig.disk.writes()).toHaveLength(1);
    rig.disk.writeFailure = null;
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(rig.disk.writes()).toHaveLength(2);
    expect(rig.ctl.hasUnsavedChanges).toBe(false);
  });

  it('never writes nor asks when the save would lose parts of the file', async () => {
    const rig = await startRig({ settings: { autosaveProjectXml: '1' } });
    await openSite(rig, '/plans/site.xml', LOSSY);
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(rig.disk.writes()).toEqual([]);
    expect(rig.ctl.state).toMatchObject({ dialog: null });
    expect(rig.ctl.fieldLoss).toBeNull();
  });

  it('stores the switch, and puts it back when it cannot be stored', async () => {
    const rig = await startRig();
    await rig.ctl.setAutosave(true);
    expect(rig.store.get('autosaveProjectXml')).toBe('1');
    expect(rig.ctl.autosave).toBe(true);
    rig.bridge.fail('store_set', 'The settings file is read-only.');
    await rig.ctl.setAutosave(false);
    expect(rig.ctl.autosave).toBe(true);
  });
});

describe('recovery copies while editing', () => {
  it('writes the copy 1,500 ms after the last change, once per plan', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'one' });
    await vi.advanceTimersByTimeAsync(1_000);
    rig.ctl.edit({ type: 'rename', name: 'two' });
    await vi.advanceTimersByTimeAsync(1_499);
    expect(rig.bridge.invocations('recovery_write_bytes')).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(rig.bridge.invocations('recovery_write_bytes')).toHaveLength(1);
    expect(writtenPlan(rig.disk.copies.get('/plans/site.xml')!).name).toBe('two');
    rig.ctl.showDialog('quality');
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.bridge.invocations('recovery_write_bytes')).toHaveLength(1);
  });

  it('keeps the copy found on open while its question is open, and writes after it is answered', async () => {
    const rig = await startRig();
    rig.disk.copies.set('/plans/site.xml', JSON.stringify({ name: 'Earlier work' }));
    await openSite(rig);
    expect(rig.ctl.state).toMatchObject({ dialog: 'recover' });
    rig.ctl.closeDialog(); // "Later"
    rig.ctl.edit({ type: 'rename', name: 'new work' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(rig.disk.copies.get('/plans/site.xml')).toBe(JSON.stringify({ name: 'Earlier work' }));
    await rig.ctl.dismissRecovery();
    await vi.advanceTimersByTimeAsync(1_500);
    expect(writtenPlan(rig.disk.copies.get('/plans/site.xml')!).name).toBe('new work');
  });

  it('does not write before the probe for a copy has answered', async () => {
    const rig = await startRig();
    const probe = deferred<unknown>();
    rig.bridge.on('recovery_probe', () => probe.promise);
    await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'quick' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.bridge.invocations('recovery_write_bytes')).toEqual([]);
    probe.resolve(null);
    await vi.advanceTimersByTimeAsync(1_500);
    expect(rig.bridge.invocations('recovery_write_bytes')).toHaveLength(1);
  });

  it.each([
    [
      'a copy that cannot be read',
      { fail: 'The recovery copy could not be read: Input/output error (os error 5)' },
      true,
      'The file could not be opened. The recovery copy could not be read: Input/output error (os error 5)',
    ],
    [
      'a parser that stopped',
      { crash: 'The parser stopped unexpectedly.' },
      true,
      'This file could not be read as a Microsoft Project schedule. The parser stopped unexpectedly.',
    ],
    [
      'a copy the page has no memory left for',
      { tasks: 3, tooLarge: true },
      true,
      'This file could not be read as a Microsoft Project schedule. It has 3 tasks: opening it needs more memory than is left.',
    ],
    [
      'a copy that is not a plan',
      { refuse: 'The XML is not well formed.' },
      false,
      'This file could not be read as a Microsoft Project schedule. The XML is not well formed.',
    ],
    [
      'an empty copy',
      { tasks: 0 },
      false,
      'This file could not be read as a Microsoft Project schedule. The recovery copy is empty.',
    ],
  ])('after a failed restore of %s, keeps the copy: %s', async (_label, copy, kept, reason) => {
    const rig = await startRig();
    rig.disk.copies.set('/plans/site.xml', JSON.stringify('fail' in copy ? {} : copy));
    if ('fail' in copy) rig.bridge.fail('recovery_read', copy.fail);
    const doc = await openSite(rig);
    await rig.ctl.recover();
    await flush();
    expect(rig.ctl.saveState).toEqual({
      status: 'failed',
      message: `The recovery copy could not be read. ${reason}`,
    });
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(kept);
    expect(openDoc(rig).project).toBe(doc.project);
    expect(rig.ctl.state).toMatchObject({ dialog: null });
    // A copy kept stays offered, and the timer leaves it alone.
    expect(openDoc(rig).recovery !== null).toBe(kept);
    rig.ctl.edit({ type: 'rename' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.bridge.invocations('recovery_write_bytes')).toHaveLength(kept ? 0 : 1);
  });
});
