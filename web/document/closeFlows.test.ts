import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../platform/testing/fakeShellBridge';
import { detectFileKind } from '../core/fileKinds';
import { openStateOf, type OpenDocument } from './appState';
import { FakeCloud, writtenPlan } from './testing/fakeCore';
import { flush, openDoc, openSite, startRig, type Rig } from './testing/fakeDisk';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function dirtySite(rig: Rig) {
  await openSite(rig);
  rig.ctl.edit({ type: 'rename', name: 'Unsaved' });
  await vi.advanceTimersByTimeAsync(1_500);
  return openDoc(rig);
}

describe('closing the document', () => {
  it('closes a clean document at once', async () => {
    const rig = await startRig();
    const doc = await openSite(rig);
    rig.ctl.closeDocument();
    expect(rig.ctl.state.status).toBe('home');
    expect(doc.scope.closed).toBe(true);
  });

  it('asks first with unsaved changes; "Don\'t save" closes and drops the recovery copy', async () => {
    const rig = await startRig();
    await dirtySite(rig);
    rig.ctl.closeDocument();
    expect(rig.ctl.state).toMatchObject({ status: 'open', dialog: 'discard' });
    expect(rig.ctl.pendingDiscard).toEqual({ kind: 'close' });
    await rig.ctl.confirmDiscard();
    await flush();
    expect(rig.ctl.state.status).toBe('home');
    expect(rig.disk.copies.size).toBe(0);
    expect(rig.disk.dirty).toBe(false);
  });

  it('"Save" closes after a save that wrote', async () => {
    const rig = await startRig();
    await dirtySite(rig);
    rig.ctl.closeDocument();
    await rig.ctl.saveAndContinue();
    expect(rig.ctl.state.status).toBe('home');
    expect(writtenPlan(rig.disk.files.get('/plans/site.xml')!).name).toBe('Unsaved');
    expect(rig.ctl.pendingDiscard).toBeNull();
  });
});

describe('closing the window', () => {
  it('closes at once when nothing is unsaved', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.bridge.emit('schedule:close-requested');
    await flush();
    expect(rig.disk.windowClosed).toBe(1);
  });

  it('asks with unsaved changes; "Don\'t save" drops the copy, then closes the window', async () => {
    const rig = await startRig();
    await dirtySite(rig);
    rig.bridge.emit('schedule:close-requested');
    expect(rig.ctl.pendingDiscard).toEqual({ kind: 'closeWindow' });
    expect(rig.ctl.state).toMatchObject({ dialog: 'discard' });
    expect(rig.disk.windowClosed).toBe(0);
    await rig.ctl.confirmDiscard();
    expect(rig.disk.copies.size).toBe(0);
    expect(rig.disk.windowClosed).toBe(1);
    const log = rig.bridge.log();
    expect(log.lastIndexOf('invoke recovery_discard')).toBeLessThan(log.lastIndexOf('invoke close_window'));
  });

  it('"Keep editing" keeps everything open', async () => {
    const rig = await startRig();
    const doc = await dirtySite(rig);
    rig.ctl.requestClose();
    rig.ctl.cancelDiscard();
    expect(rig.ctl.state).toEqual(openStateOf(doc));
    expect(rig.disk.windowClosed).toBe(0);
    expect(rig.disk.copies.size).toBe(1);
  });

  it('a close requested during a save asks, and "Save" closes only after its own save wrote', async () => {
    const rig = await startRig();
    await dirtySite(rig);
    rig.disk.writeGate = deferred<void>();
    const saving = rig.ctl.save();
    await flush();
    rig.bridge.emit('schedule:close-requested');
    expect(rig.ctl.state).toMatchObject({ dialog: 'discard' });
    expect(rig.ctl.saveState).toEqual({ status: 'saving' });
    const answering = rig.ctl.saveAndContinue();
    await flush();
    expect(rig.disk.windowClosed).toBe(0);
    rig.disk.writeGate.resolve();
    await Promise.all([saving, answering]);
    expect(rig.disk.writes()).toHaveLength(2);
    expect(rig.disk.windowClosed).toBe(1);
  });

  it('"Save" for a converted file asks for a name; cancelling it keeps the document and drops the close', async () => {
    const rig = await startRig({ cloud: new FakeCloud(), settings: { privacyNoticeDismissed: '1' } });
    await rig.ctl.openFile(rig.disk.put('/plans/plan.mpp', {}));
    await flush();
    rig.ctl.edit({ type: 'rename' });
    rig.ctl.requestClose();
    await rig.ctl.saveAndContinue();
    expect(rig.bridge.invocations('pick_save_file')).toHaveLength(1);
    expect(rig.ctl.state).toMatchObject({ status: 'open', dialog: null });
    expect(rig.ctl.pendingDiscard).toBeNull();
    expect(rig.disk.windowClosed).toBe(0);
  });

  it('"Save" that raises the field-loss question closes both questions and keeps the window', async () => {
    const rig = await startRig();
    await openSite(rig, '/plans/site.xml', { elements: ['Project', 'Tasks', 'Task', 'WBS'] });
    rig.ctl.edit({ type: 'rename' });
    rig.ctl.requestClose();
    await rig.ctl.saveAndContinue();
    expect(rig.ctl.state).toMatchObject({ dialog: null });
    expect(rig.disk.windowClosed).toBe(0);
    expect(rig.disk.writes()).toEqual([]);
  });
});

describe('documents held behind an optimized plan', () => {
  // An optimized plan is opened over the document it was made from by the
  // cloud's optimization flow, through the same load step used here.
  it('asks before closing a clean plan when a held document is dirty, and "Don\'t save" closes both', async () => {
    const rig = await startRig();
    const held = await dirtySite(rig);
    const top = await withHeld(rig, held);
    expect(rig.ctl.recent.map((entry) => entry.path)).toEqual(['/plans/site.xml']);
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    expect(rig.disk.dirty).toBe(true);
    // The held plan's changes are still only in its recovery copy.
    await vi.advanceTimersByTimeAsync(5_000);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(true);
    rig.ctl.closeDocument();
    expect(rig.ctl.pendingDiscard).toEqual({ kind: 'close' });
    await rig.ctl.confirmDiscard();
    await flush();
    expect(rig.ctl.state.status).toBe('home');
    expect(rig.disk.copies.size).toBe(0);
    expect(top.scope.closed).toBe(true);
    expect(held.scope.closed).toBe(true);
  });

  it('goes straight back from an untouched plan; after an edit it asks, and "Don\'t save" returns to the held plan as left', async () => {
    const rig = await startRig();
    const held = await dirtySite(rig);
    await withHeld(rig, held, { unsaved: true });
    rig.ctl.returnToHeld();
    expect(rig.ctl.state).toEqual(openStateOf(held));

    await withHeld(rig, held, { unsaved: true });
    rig.ctl.edit({ type: 'rename', name: 'Optimized and edited' });
    rig.ctl.returnToHeld();
    expect(rig.ctl.pendingDiscard).toEqual({ kind: 'back' });
    await rig.ctl.confirmDiscard();
    expect(rig.ctl.state).toEqual(openStateOf(held));
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(writtenPlan(rig.disk.copies.get('/plans/site.xml')!).name).toBe('Unsaved');
  });
});

/** Opens an optimized plan over `held`, as the optimization flow does. */
async function withHeld(rig: Rig, held: OpenDocument, options: { unsaved?: boolean } = {}) {
  const file = { path: 'vendrix-optimized:1:site.xml', name: 'site (optimized).xml' };
  const bytes = new TextEncoder().encode(JSON.stringify({ name: 'Optimized' }));
  await rig.parts.opens.load(file, detectFileKind(file.name), async () => bytes, {
    held,
    origin: 'optimized',
    ...options,
  });
  await flush();
  return openDoc(rig);
}
