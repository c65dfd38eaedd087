import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../platform/testing/fakeShellBridge';
import { CLOUD_UNAVAILABLE_MESSAGE } from './documentCloud';
import { FakeCloud } from './testing/fakeCore';
import { flush, openDoc, openSite, startRig } from './testing/fakeDisk';
import type { FakeScope } from './testing/fakeSessions';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the controller starts', () => {
  it('sends its start requests in order', async () => {
    const rig = await startRig();
    await flush();
    // After the host's own app_version, store_get and take of the launch's files.
    const log = rig.bridge.log().slice(3);
    expect(log).toEqual([
      'invoke get_active_org',
      'invoke recent_list',
      'listen schedule:open-file',
      'invoke set_document_dirty',
      'invoke store_get',
      'listen schedule:close-requested',
      'invoke take_pending_opens',
    ]);
    expect(rig.bridge.invocations('set_document_dirty')[0]!.args).toEqual({ dirty: false });
    expect(rig.bridge.invocations('store_get').at(-1)!.args).toEqual({ key: 'autosaveProjectXml' });
  });

  it.each([
    ['1', true],
    ['0', false],
    [null, false],
  ])('reads autosave %s as %s', async (value, on) => {
    const rig = await startRig(value === null ? {} : { settings: { autosaveProjectXml: value } });
    await flush();
    expect(rig.ctl.autosave).toBe(on);
  });

  it('shows Recent as the shell keeps it, and an empty list when it cannot be read', async () => {
    const rig = await startRig({
      prepare: (disk) => disk.recent.push({ path: '/p/a.xml', name: 'a.xml', openedAt: 'then' }),
    });
    await flush();
    expect(rig.ctl.recent.map((entry) => entry.name)).toEqual(['a.xml']);
    const failing = await startRig({ prepare: (disk) => disk.bridge.fail('recent_list', 'No store.') });
    await flush();
    expect(failing.ctl.recent).toEqual([]);
  });
});

describe('opening a file', () => {
  it('reads the file once, shows its steps, and opens it with Recent, usage and the recovery probe', async () => {
    const rig = await startRig();
    const file = rig.disk.put('/plans/2024/Q3/site.xml', {
      name: 'Site',
      tasks: 4,
      elements: ['Project', 'Tasks', 'Task', 'Work'],
      warnings: ['A link to a missing task was dropped.', 'A link to a missing task was dropped.'],
    });
    const steps: string[] = [];
    rig.ctl.subscribe(() => {
      const state = rig.ctl.state;
      if (state.status === 'loading' && steps.at(-1) !== state.step) steps.push(state.step);
    });
    await rig.ctl.openFile(file);
    await flush();
    expect(steps).toEqual(['Reading the file', 'Reading the schedule']);
    const doc = openDoc(rig);
    expect(doc).toMatchObject({
      file,
      kind: { kind: 'xml', local: true, extension: '.xml' },
      source: 'xml',
      local: true,
      sourceElements: ['Project', 'Tasks', 'Task', 'Work'],
      warnings: ['A link to a missing task was dropped.'],
      health: { status: 'none' },
      recovery: null,
      lastSavedAt: null,
    });
    expect(doc.openedProject).toBe(doc.project);
    expect(rig.bridge.invocations('read_schedule_file')).toHaveLength(1);
    expect(rig.core.reads).toBe(1);
    expect(rig.disk.recent[0]).toEqual({
      path: file.path,
      name: 'site.xml',
      openedAt: '2024-05-01T10:00:00.000Z',
      location: '2024 / Q3',
    });
    expect(rig.ctl.recent.map((entry) => entry.path)).toEqual([file.path]);
    expect(rig.bridge.invocations('recovery_probe')[0]!.args).toEqual({ path: file.path });
    const opened = rig.bridge.fetches().map((call) => JSON.parse(String(call.init?.body)).events[0]);
    expect(opened).toContainEqual({
      name: 'schedule_file_opened',
      props: { kind: 'xml', tasks: 4, local: true, platform: 'linux', version: '0.1.22' },
    });
  });

  it('notes when the critical path it works out differs from the file', async () => {
    const rig = await startRig();
    const differs = rig.disk.put('/plans/a.xml', { critical: [3, 5] });
    await rig.ctl.openFile(differs);
    await flush();
    expect(openDoc(rig).criticalDiffersFromFile).toBe(true);
    const same = rig.disk.put('/plans/b.xml', { critical: [2, 2] });
    await rig.ctl.openFile(same);
    await flush();
    expect(openDoc(rig)).not.toHaveProperty('criticalDiffersFromFile');
  });

  it('opens a picked file, and nothing when the dialog is cancelled', async () => {
    const rig = await startRig();
    await rig.ctl.pickAndOpen();
    expect(rig.ctl.state.status).toBe('home');
    expect(rig.bridge.invocations('pick_schedule_file')[0]!.args).toEqual({ filter: null });
    rig.disk.picks.push(rig.disk.put('/plans/site.xml', { name: 'Site' }));
    await rig.ctl.pickAndOpen();
    await flush();
    expect(openDoc(rig).file.path).toBe('/plans/site.xml');
  });

  it('lets a failure of the open dialog itself reach the caller, not the screen', async () => {
    const rig = await startRig();
    rig.bridge.fail('pick_schedule_file', 'The dialog could not be shown.');
    await expect(rig.ctl.pickAndOpen()).rejects.toBe('The dialog could not be shown.');
    expect(rig.ctl.state.status).toBe('home');
  });

  it('opens files the shell hands over, by event and from its queue', async () => {
    const rig = await startRig({
      prepare: (disk) =>
        disk.bridge.answer('take_pending_opens', [{ path: '/plans/queued.xml', name: 'queued.xml' }]),
    });
    rig.disk.put('/plans/queued.xml', { name: 'Queued' });
    await flush();
    expect(openDoc(rig).file.name).toBe('queued.xml');
    rig.disk.put('/plans/dropped.xml', { name: 'Dropped' });
    rig.bridge.emit('schedule:open-file', {
      path: '/plans/dropped.xml',
      name: 'dropped.xml',
      sizeBytes: null,
    });
    await flush();
    expect(openDoc(rig).file).toEqual({ path: '/plans/dropped.xml', name: 'dropped.xml' });
  });

  it('drops the first file when a second open starts while it loads', async () => {
    const rig = await startRig();
    const gate = deferred<void>();
    rig.core.gate = gate.promise;
    const first = rig.disk.put('/plans/first.xml', { name: 'First' });
    const second = rig.disk.put('/plans/second.xml', { name: 'Second' });
    const opening = rig.ctl.openFile(first);
    await flush();
    expect(rig.ctl.state).toMatchObject({ status: 'loading', file: first, step: 'Reading the schedule' });
    const secondOpening = rig.ctl.openFile(second);
    await flush();
    expect(rig.ctl.state).toMatchObject({ status: 'loading', file: second });
    gate.resolve();
    await Promise.all([opening, secondOpening]);
    await flush();
    expect(openDoc(rig).file).toEqual(second);
    // The first file's plan went with its load; only the second is held.
    const [firstScope, secondScope] = rig.core.scopes;
    expect(firstScope!.closed).toBe(true);
    expect(secondScope!.closed).toBe(false);
    expect(rig.disk.recent.map((entry) => entry.name)).toEqual(['second.xml']);
  });

  it('gives the page its turn between the long steps of an open, and drops a plan replaced meanwhile', async () => {
    const rig = await startRig();
    const pause = deferred<void>();
    rig.core.pauseGate = pause.promise;
    const first = rig.disk.put('/plans/first.xml', { name: 'First' });
    const opening = rig.ctl.openFile(first);
    await flush();
    // Read, and waiting for its first pause: still loading, nothing opened yet.
    expect(rig.core.pauses).toBe(1);
    expect(rig.ctl.state).toMatchObject({ status: 'loading', file: first, step: 'Reading the schedule' });
    rig.core.pauseGate = Promise.resolve();
    const second = rig.disk.put('/plans/second.xml', { name: 'Second' });
    const secondOpening = rig.ctl.openFile(second);
    await flush();
    pause.resolve();
    await Promise.all([opening, secondOpening]);
    await flush();
    expect(openDoc(rig).file).toEqual(second);
    // The second open paused three times: before its recheck, its chart model and its session.
    expect(rig.core.pauses).toBe(4);
    const [firstScope, secondScope] = rig.core.scopes;
    expect(firstScope!.closed).toBe(true);
    expect(secondScope!.closed).toBe(false);
    expect(rig.disk.recent.map((entry) => entry.name)).toEqual(['second.xml']);
  });

  it('opens a plan whose steps are short in one stretch, and gives the page a turn once they add up', async () => {
    const rig = await startRig();
    const cases = [
      { stepMs: 30, pauses: 0 }, // the three steps take 90 ms together
      { stepMs: 40, pauses: 1 }, // the turn comes before the session, 120 ms in
    ];
    const seen = [];
    for (const { stepMs } of cases) {
      rig.core.stepMs = stepMs;
      const before = rig.core.pauses;
      const file = rig.disk.put(`/plans/steps-${stepMs}.xml`, { name: `Steps of ${stepMs} ms` });
      await rig.ctl.openFile(file, { force: true });
      await flush();
      seen.push({ stepMs, pauses: rig.core.pauses - before, opened: openDoc(rig).file.path });
    }
    expect(seen).toEqual(
      cases.map(({ stepMs, pauses }) => ({ stepMs, pauses, opened: `/plans/steps-${stepMs}.xml` })),
    );
  });

  it('drops a slow first sniff when a newer open has begun', async () => {
    const rig = await startRig();
    rig.disk.readGate = deferred<void>();
    const first = rig.ctl.openFile(rig.disk.put('/plans/first.xml', {}));
    await flush();
    rig.disk.readGate.resolve();
    rig.disk.readGate = null;
    await rig.ctl.openFile(rig.disk.put('/plans/second.xml', {}));
    await first;
    await flush();
    expect(openDoc(rig).file.name).toBe('second.xml');
    expect(rig.core.reads).toBe(1);
  });
});

describe('a file that cannot be opened', () => {
  it.each([
    [
      'a file the reader refuses',
      { refuse: 'The XML is not well formed: unexpected end of data at line 3, column 9.' },
      'This file could not be read as a Microsoft Project schedule. The XML is not well formed: unexpected end of data at line 3, column 9.',
    ],
    [
      'a plan without tasks',
      { tasks: 0 },
      'This file could not be read as a Microsoft Project schedule. It contains no tasks.',
    ],
    [
      'a plan the page has no memory left to open',
      { tasks: 3, tooLarge: true },
      'This file could not be read as a Microsoft Project schedule. It has 3 tasks: opening it needs more memory than is left.',
    ],
    [
      'a parser that stopped',
      { crash: 'The parser stopped unexpectedly.' },
      'This file could not be read as a Microsoft Project schedule. The parser stopped unexpectedly.',
    ],
  ])('%s ends in its message and leaves the open document as it was', async (_label, content, message) => {
    const rig = await startRig();
    const before = await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'kept' });
    const edited = openDoc(rig);
    await rig.ctl.openFile(rig.disk.put('/plans/bad.xml', content), { force: true });
    await flush();
    expect(rig.ctl.state).toEqual({
      status: 'error',
      file: { path: '/plans/bad.xml', name: 'bad.xml' },
      message,
      previous: edited,
    });
    expect(before.scope.closed).toBe(false);
    rig.ctl.dismissError();
    expect(openDoc(rig)).toBe(edited);
    expect(rig.core.scopes.filter((scope) => !scope.closed)).toEqual([before.scope]);
  });

  it('reports the read error of a file that is gone, also when the sniff could not read it', async () => {
    const rig = await startRig();
    await rig.ctl.openFile({ path: '/plans/gone.xml', name: 'gone.xml' });
    await flush();
    expect(rig.ctl.state).toMatchObject({
      status: 'error',
      message:
        'The file could not be opened. It is no longer at /plans/gone.xml. It may have been moved, renamed or deleted.',
      previous: null,
    });
    expect(rig.bridge.invocations('read_schedule_file')).toHaveLength(2);
    rig.ctl.dismissError();
    expect(rig.ctl.state.status).toBe('home');
  });
});

describe('files the cloud converts', () => {
  it('asks for consent first, and declining goes back', async () => {
    const rig = await startRig();
    const doc = await openSite(rig);
    await rig.ctl.openFile(rig.disk.put('/plans/plan.mpp', {}));
    expect(rig.ctl.state).toMatchObject({
      status: 'consent',
      kind: { kind: 'mpp', local: false },
      previous: doc,
    });
    rig.ctl.declineConsent();
    expect(openDoc(rig)).toBe(doc);
  });

  it('refuses in plain words when this build has no cloud, and remembers "don\'t ask again"', async () => {
    const rig = await startRig();
    await rig.ctl.openFile(rig.disk.put('/plans/plan.mpp', {}));
    await rig.ctl.acceptConsent(true);
    await flush();
    expect(rig.ctl.state).toMatchObject({
      status: 'error',
      message: `The file could not be opened. ${CLOUD_UNAVAILABLE_MESSAGE}`,
    });
    expect(rig.store.get('privacyNoticeDismissed')).toBe('1');
    await rig.ctl.openFile(rig.disk.put('/plans/other.mpp', {}));
    await flush();
    expect(rig.ctl.state).toMatchObject({ status: 'error' });
  });

  it('answers an upload the user agreed to with the refusal of this build, and nothing stays busy', async () => {
    const rig = await startRig();
    await openSite(rig);
    // The health check asks for consent first (its flow comes with the cloud clients).
    rig.parts.context.dispatch({ type: 'UPLOAD_ACTION_REQUESTED', purpose: 'health', needsConsent: true });
    expect(rig.ctl.state).toMatchObject({ dialog: 'privacy', consentFor: 'health' });
    await rig.ctl.acceptConsent(false);
    expect(rig.ctl.state).toMatchObject({
      dialog: null,
      busy: null,
      doc: { health: { status: 'failed', message: CLOUD_UNAVAILABLE_MESSAGE } },
    });
    expect(rig.store.has('privacyNoticeDismissed')).toBe(false);
  });

  it('opens a converted plan through the cloud, with its warnings first', async () => {
    const rig = await startRig({ cloud: new FakeCloud(), settings: { privacyNoticeDismissed: '1' } });
    await rig.ctl.openFile(rig.disk.put('/plans/plan.mpp', {}));
    await flush();
    expect(openDoc(rig)).toMatchObject({ source: 'mpp', local: false, warnings: ['Converted.'] });
    expect(openDoc(rig)).not.toHaveProperty('sourceElements');
  });

  it('reads a ".pod" file that holds Project XML here, without asking', async () => {
    const rig = await startRig();
    rig.disk.files.set('/plans/plan.pod', new TextEncoder().encode('\ufeff  <Project xmlns="x"/>'));
    await rig.ctl.openFile({ path: '/plans/plan.pod', name: 'plan.pod' });
    await flush();
    // The stand-in core cannot read this text, but it was handed to the reader, not the cloud.
    expect(rig.ctl.state).toMatchObject({ status: 'error' });
    expect(rig.core.reads).toBe(1);
  });
});

describe('the leave question before a document is replaced', () => {
  it('holds the open back until answered; "Don\'t save" opens without asking again and drops the copy', async () => {
    const rig = await startRig();
    const doc = await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'changed' });
    await vi.advanceTimersByTimeAsync(1_500);
    expect(rig.disk.copies.has(doc.file.path)).toBe(true);
    const next = rig.disk.put('/plans/next.xml', { name: 'Next' });
    await rig.ctl.openFile(next);
    expect(rig.ctl.state).toMatchObject({ status: 'open', dialog: 'discard' });
    expect(rig.ctl.pendingDiscard).toEqual({ kind: 'open', handle: next });
    await rig.ctl.confirmDiscard();
    await flush();
    expect(openDoc(rig).file).toEqual(next);
    expect(rig.ctl.pendingDiscard).toBeNull();
    expect(rig.disk.copies.has(doc.file.path)).toBe(false);
    expect(doc.scope.closed).toBe(true);
  });

  it('"Keep editing" keeps the document and forgets the open', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'changed' });
    const edited = openDoc(rig);
    await rig.ctl.openFile(rig.disk.put('/plans/next.xml', {}));
    rig.ctl.cancelDiscard();
    expect(rig.ctl.state).toEqual({
      status: 'open',
      doc: edited,
      dialog: null,
      consentFor: null,
      busy: null,
    });
    expect(rig.ctl.pendingDiscard).toBeNull();
  });
});

describe('recovery copies found on open', () => {
  it('offers the copy, and recovering it gives a dirty plan that is not autosaved', async () => {
    const rig = await startRig({ settings: { autosaveProjectXml: '1' } });
    rig.disk.copies.set('/plans/site.xml', JSON.stringify({ name: 'Recovered', tasks: 5 }));
    const doc = await openSite(rig);
    expect(rig.ctl.state).toMatchObject({ dialog: 'recover' });
    expect(openDoc(rig).recovery).toEqual({ writtenAt: '2024-05-01T09:00:00.000Z', sizeBytes: 30 });
    await rig.ctl.recover();
    await flush();
    const recovered = openDoc(rig);
    expect(rig.ctl.state).toMatchObject({ dialog: null });
    expect(recovered.recovery).toBeNull();
    expect(rig.core.taskCount(recovered.project)).toBe(5);
    expect(recovered.project).not.toBe(doc.project);
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    expect(rig.disk.dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    // Not autosaved, and the recovered plan counts as its own copy.
    expect(rig.disk.writes()).toEqual([]);
    expect(rig.bridge.invocations('recovery_write_bytes')).toEqual([]);
    expect(rig.disk.copies.has('/plans/site.xml')).toBe(true);
  });

  it('dismissing the copy discards it', async () => {
    const rig = await startRig();
    rig.disk.copies.set('/plans/site.xml', JSON.stringify({ name: 'Recovered' }));
    const doc = await openSite(rig);
    await rig.ctl.dismissRecovery();
    expect(rig.ctl.state).toMatchObject({ dialog: null, doc: { recovery: null } });
    expect(openDoc(rig).project).toBe(doc.project);
    expect(rig.disk.copies.size).toBe(0);
  });
});

describe('editing', () => {
  it('reports the first edit of each document once, with its undo label', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'noop' });
    rig.ctl.edit({ type: 'setDuration', label: 'Change duration' });
    rig.ctl.edit({ type: 'rename', label: 'Rename' });
    await flush();
    const edits = rig.bridge
      .fetches()
      .map((call) => JSON.parse(String(call.init?.body)).events[0])
      .filter((event) => event.name === 'schedule_file_edited');
    expect(edits).toEqual([
      {
        name: 'schedule_file_edited',
        props: { kind: 'xml', edit: 'Change duration', platform: 'linux', version: '0.1.22' },
      },
    ]);
  });

  it('undoes, redoes, steps back to a plan and consumes the focus', async () => {
    const rig = await startRig();
    const doc = await openSite(rig);
    rig.ctl.edit({ type: 'insert', focus: '9' });
    const inserted = openDoc(rig).project;
    rig.ctl.consumeFocus();
    rig.ctl.undo();
    expect(openDoc(rig).project).toBe(doc.project);
    rig.ctl.redo();
    expect(openDoc(rig).project).toBe(inserted);
    rig.ctl.undoTo(doc.project);
    expect(openDoc(rig).project).toBe(doc.project);
    rig.ctl.showDialog('quality');
    expect(rig.ctl.state).toMatchObject({ dialog: 'quality' });
    rig.ctl.closeDialog();
    expect(rig.ctl.state).toMatchObject({ dialog: null });
  });
});

describe('what the document holds', () => {
  it('lets go of the sessions edits replaced once the screens drew, and keeps the current one', async () => {
    const rig = await startRig();
    const doc = await openSite(rig);
    const scope = doc.scope as FakeScope;
    rig.ctl.edit({ type: 'rename', name: 'one' });
    const between = openDoc(rig).session;
    rig.ctl.edit({ type: 'rename', name: 'two' });
    // A screen drawing this change may still compare it with the session before.
    expect(scope.held.has(doc.session)).toBe(true);
    await flush();
    expect(scope.held.has(doc.session)).toBe(false);
    expect(scope.held.has(between)).toBe(false);
    expect(scope.held.has(openDoc(rig).session)).toBe(true);
    expect(scope.closed).toBe(false);
  });
});

describe('the controller ends', () => {
  it('clears the unsaved flag, stops listening and ends the parse worker', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename' });
    rig.ctl.dispose();
    await flush();
    expect(rig.disk.dirty).toBe(false);
    expect(rig.core.disposed).toBe(true);
    expect(rig.bridge.listenerCount('schedule:open-file')).toBe(0);
    expect(rig.bridge.listenerCount('schedule:close-requested')).toBe(0);
    expect(rig.core.scopes.every((scope) => scope.closed)).toBe(true);
  });
});
