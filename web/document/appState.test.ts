import { describe, expect, it } from 'vitest';
import { detectFileKind } from '../core/fileKinds';
import {
  analysisOutdated,
  changedSinceOpened,
  createDocumentState,
  documentsOf,
  freshHealthScore,
  homeState,
  openStateOf,
  teaserFromReport,
  type AppAction,
  type AppActionType,
  type AppState,
  type OpenDocument,
  type OpenState,
} from './appState';
import type { HealthTeaser } from './cloudTypes';
import { fileNamed, openDocument } from './testing/documents';
import { FakePlan, FakeSessions, type FakeSession } from './testing/fakeSessions';

const sessions = new FakeSessions();
const { appReducer, withSession, dirtyHeldDocument, hasUnsavedChanges } = createDocumentState(sessions);

const teaser: HealthTeaser = {
  projectName: 'Site',
  taskCount: 3,
  overallScore: 71,
  overallSeverity: 'warning',
  topFindings: [],
  hiddenCount: 0,
};

function edited(doc: OpenDocument, name = 'edited'): OpenDocument {
  const state = appReducer(openStateOf(doc), { type: 'EDIT', edit: { type: 'rename', name } }) as OpenState;
  return state.doc;
}

// One of every kind of state the reducer meets.
function states() {
  const previous = openDocument(sessions, 'before.xml');
  const doc = openDocument(sessions, 'site.xml');
  const file = fileNamed('next.xml');
  const held = edited(openDocument(sessions, 'original.xml'));
  const analysed = openDocument(sessions, 'analysed.xml');
  return {
    home: homeState,
    consent: {
      status: 'consent',
      file: fileNamed('plan.mpp'),
      kind: detectFileKind('plan.mpp'),
      previous: null,
    },
    consentBehind: {
      status: 'consent',
      file: fileNamed('plan.mpp'),
      kind: detectFileKind('plan.mpp'),
      previous,
    },
    loading: { status: 'loading', file, mode: 'local', step: 'Reading the file', previous },
    error: { status: 'error', file, message: 'No.', previous: null },
    open: openStateOf(doc),
    openPrivacy: openStateOf(doc, { dialog: 'privacy', consentFor: 'health' }),
    openHeld: openStateOf(openDocument(sessions, 'optimized.xml', { held, origin: 'optimized' })),
    openAnalysed: openStateOf({
      ...analysed,
      analysisId: 'a-1',
      snapshotToken: 't-1',
      analysisProject: analysed.project,
      health: { status: 'ready', teaser },
    }),
  } satisfies Record<string, AppState>;
}

type StateName = keyof ReturnType<typeof states>;
const STATE_NAMES = Object.keys(states()) as StateName[];
const OPEN_NAMES: StateName[] = ['open', 'openPrivacy', 'openHeld', 'openAnalysed'];

function actions(): Record<AppActionType, AppAction> {
  return {
    OPEN_REQUESTED: {
      type: 'OPEN_REQUESTED',
      file: fileNamed('x.xml'),
      kind: detectFileKind('x.xml'),
      needsConsent: false,
    },
    CONSENT_ACCEPTED: { type: 'CONSENT_ACCEPTED' },
    CONSENT_DECLINED: { type: 'CONSENT_DECLINED' },
    LOAD_STEP: { type: 'LOAD_STEP', step: 'Reading the schedule' },
    OPENED: { type: 'OPENED', doc: openDocument(sessions, 'opened.xml') },
    LOAD_FAILED: { type: 'LOAD_FAILED', message: 'It broke.' },
    LOAD_CANCELLED: { type: 'LOAD_CANCELLED' },
    ERROR_DISMISSED: { type: 'ERROR_DISMISSED' },
    DOCUMENT_CLOSED: { type: 'DOCUMENT_CLOSED' },
    DIALOG_SHOWN: { type: 'DIALOG_SHOWN', dialog: 'quality' },
    DIALOG_CLOSED: { type: 'DIALOG_CLOSED' },
    UPLOAD_ACTION_REQUESTED: { type: 'UPLOAD_ACTION_REQUESTED', purpose: 'health', needsConsent: false },
    BUSY: { type: 'BUSY', busy: 'share' },
    ANALYSIS_ATTACHED: {
      type: 'ANALYSIS_ATTACHED',
      analysisId: 'a-2',
      snapshotToken: 't-2',
      source: 'mpp',
      project: new FakePlan('analysed'),
    },
    HEALTH_RESET: { type: 'HEALTH_RESET' },
    HEALTH_PENDING: { type: 'HEALTH_PENDING' },
    HEALTH_READY: { type: 'HEALTH_READY', teaser },
    HEALTH_FAILED: { type: 'HEALTH_FAILED', message: 'The check failed.' },
    HEALTH_REPORT: { type: 'HEALTH_REPORT', report: { overallScore: 55 } },
    EDIT: { type: 'EDIT', edit: { type: 'rename', name: 'renamed' } },
    UNDO: { type: 'UNDO' },
    UNDO_TO: { type: 'UNDO_TO', project: new FakePlan('elsewhere') },
    REDO: { type: 'REDO' },
    FOCUS_CONSUMED: { type: 'FOCUS_CONSUMED' },
    SAVED: {
      type: 'SAVED',
      file: fileNamed('saved.xml'),
      at: '2024-05-01T10:00:00.000Z',
      plan: new FakePlan('w'),
    },
    RECOVERY_FOUND: {
      type: 'RECOVERY_FOUND',
      info: { writtenAt: '2024-05-01T09:00:00.000Z', sizeBytes: 10 },
    },
    RECOVERED: { type: 'RECOVERED', project: new FakePlan('recovered') },
    RECOVERY_DISMISSED: { type: 'RECOVERY_DISMISSED' },
    HELD_RESTORED: { type: 'HELD_RESTORED' },
  };
}

// Where each action changes the state; everywhere else it must answer the
// identical value.
const CHANGES: Record<AppActionType, StateName[]> = {
  OPEN_REQUESTED: STATE_NAMES,
  CONSENT_ACCEPTED: ['consent', 'consentBehind', 'openPrivacy'],
  CONSENT_DECLINED: ['consent', 'consentBehind', 'openPrivacy'],
  LOAD_STEP: ['loading'],
  OPENED: STATE_NAMES,
  LOAD_FAILED: ['consent', 'consentBehind', 'loading'],
  LOAD_CANCELLED: ['consent', 'consentBehind', 'loading'],
  ERROR_DISMISSED: ['error'],
  DOCUMENT_CLOSED: STATE_NAMES.filter((name) => name !== 'home'),
  DIALOG_SHOWN: OPEN_NAMES,
  DIALOG_CLOSED: ['openPrivacy'],
  UPLOAD_ACTION_REQUESTED: OPEN_NAMES,
  BUSY: OPEN_NAMES,
  ANALYSIS_ATTACHED: OPEN_NAMES,
  HEALTH_RESET: [],
  HEALTH_PENDING: OPEN_NAMES,
  HEALTH_READY: OPEN_NAMES,
  HEALTH_FAILED: OPEN_NAMES,
  HEALTH_REPORT: OPEN_NAMES,
  EDIT: OPEN_NAMES,
  UNDO: [],
  UNDO_TO: [],
  REDO: [],
  FOCUS_CONSUMED: [],
  SAVED: OPEN_NAMES,
  RECOVERY_FOUND: OPEN_NAMES,
  RECOVERED: OPEN_NAMES,
  RECOVERY_DISMISSED: ['openPrivacy'],
  HELD_RESTORED: ['openHeld'],
};

describe('appReducer against every state', () => {
  const cases = (Object.keys(CHANGES) as AppActionType[]).flatMap((type) =>
    STATE_NAMES.map((name) => ({ type, name, changes: CHANGES[type].includes(name) })),
  );

  it.each(cases)('$type in $name changes the state: $changes', ({ type, name, changes }) => {
    const state = states()[name];
    const next = appReducer(state, actions()[type]);
    if (changes) expect(next).not.toBe(state);
    else expect(next).toBe(state);
  });

  it('leaves the state alone for an action type it does not know', () => {
    const state = states().open;
    expect(appReducer(state, { type: 'NOT_AN_ACTION' } as unknown as AppAction)).toBe(state);
  });
});

describe('opening', () => {
  it('asks for consent or starts loading, keeping the open document to go back to', () => {
    const s = states();
    const mpp = detectFileKind('plan.mpp');
    const consent = appReducer(s.open, {
      type: 'OPEN_REQUESTED',
      file: fileNamed('plan.mpp'),
      kind: mpp,
      needsConsent: true,
    });
    expect(consent).toEqual({
      status: 'consent',
      file: fileNamed('plan.mpp'),
      kind: mpp,
      previous: s.open.doc,
    });
    const upload = appReducer(s.home, {
      type: 'OPEN_REQUESTED',
      file: fileNamed('plan.mpp'),
      kind: mpp,
      needsConsent: false,
    });
    expect(upload).toMatchObject({
      status: 'loading',
      mode: 'upload',
      step: 'Reading the file',
      previous: null,
    });
    const local = appReducer(s.open, actions().OPEN_REQUESTED);
    expect(local).toMatchObject({ status: 'loading', mode: 'local', previous: s.open.doc });
  });

  it('keeps the document behind a loading file when a second open replaces the first', () => {
    const s = states();
    const second = appReducer(s.loading, actions().OPEN_REQUESTED);
    expect(second).toMatchObject({
      status: 'loading',
      file: fileNamed('x.xml'),
      previous: s.loading.previous,
    });
    const failed = appReducer(second, { type: 'LOAD_FAILED', message: 'No.' });
    expect(appReducer(failed, { type: 'ERROR_DISMISSED' })).toEqual(openStateOf(s.loading.previous));
  });

  it.each([
    ['declining consent', 'consentBehind', 'CONSENT_DECLINED'],
    ['cancelling a load', 'loading', 'LOAD_CANCELLED'],
  ] as const)('%s reopens the previous document with no dialog and nothing busy', (_l, name, type) => {
    const state = states()[name];
    expect(appReducer(state, { type } as AppAction)).toEqual(openStateOf(state.previous!));
  });

  it.each([
    ['consent', 'CONSENT_DECLINED'],
    ['consent', 'LOAD_CANCELLED'],
    ['error', 'ERROR_DISMISSED'],
  ] as const)('%s with nothing behind goes home on %s', (name, type) => {
    expect(appReducer(states()[name], { type } as AppAction)).toBe(homeState);
  });

  it('accepting consent loads the file as an upload', () => {
    const s = states();
    expect(appReducer(s.consentBehind, { type: 'CONSENT_ACCEPTED' })).toEqual({
      status: 'loading',
      file: s.consentBehind.file,
      mode: 'upload',
      step: 'Reading the file',
      previous: s.consentBehind.previous,
    });
  });

  it('shows each step while loading, and the same step again is no change', () => {
    const s = states();
    const next = appReducer(s.loading, { type: 'LOAD_STEP', step: 'Reading the schedule' });
    expect(next).toMatchObject({ status: 'loading', step: 'Reading the schedule' });
    expect(appReducer(next, { type: 'LOAD_STEP', step: 'Reading the schedule' })).toBe(next);
  });

  it('a failure keeps the document behind; OPENED replaces a consent or error screen', () => {
    const s = states();
    expect(appReducer(s.loading, { type: 'LOAD_FAILED', message: 'It broke.' })).toEqual({
      status: 'error',
      file: s.loading.file,
      message: 'It broke.',
      previous: s.loading.previous,
    });
    const doc = openDocument(sessions, 'opened.xml');
    for (const state of [s.consent, s.error, s.openPrivacy])
      expect(appReducer(state, { type: 'OPENED', doc })).toEqual(openStateOf(doc));
  });
});

describe('an open document', () => {
  it('edits through the session and copies its plan and model; no change is the same state', () => {
    const s = states();
    const next = appReducer(s.open, actions().EDIT) as OpenState;
    const session = next.doc.session as FakeSession;
    expect(next.doc.project).toBe(session.plan);
    expect(next.doc.model).toBe(session.model);
    expect(next.doc.project).not.toBe(s.open.doc.project);
    expect(appReducer(next, { type: 'EDIT', edit: { type: 'noop' } })).toBe(next);

    const undone = appReducer(next, { type: 'UNDO' }) as OpenState;
    expect(undone.doc.project).toBe(s.open.doc.project);
    expect(undone.doc.model).toBe(s.open.doc.model);
    const redone = appReducer(undone, { type: 'REDO' }) as OpenState;
    expect(redone.doc.project).toBe(next.doc.project);
    const back = appReducer(redone, { type: 'UNDO_TO', project: s.open.doc.project }) as OpenState;
    expect(back.doc.project).toBe(s.open.doc.project);
  });

  it('consumes the focus an insert set', () => {
    const s = states();
    const inserted = appReducer(s.open, { type: 'EDIT', edit: { type: 'insert', focus: '7' } }) as OpenState;
    expect((inserted.doc.session as FakeSession).focusUid).toBe('7');
    const consumed = appReducer(inserted, { type: 'FOCUS_CONSUMED' }) as OpenState;
    expect((consumed.doc.session as FakeSession).focusUid).toBeNull();
    expect(consumed.doc.project).toBe(inserted.doc.project);
  });

  it('marks the session saved with the plan that was written, not the newest one', () => {
    const s = states();
    const first = appReducer(s.open, { type: 'EDIT', edit: { type: 'rename', name: 'one' } }) as OpenState;
    const written = first.doc.project;
    const second = appReducer(first, { type: 'EDIT', edit: { type: 'rename', name: 'two' } }) as OpenState;
    const saved = appReducer(second, {
      type: 'SAVED',
      file: second.doc.file,
      at: '2024-05-01T10:00:00.000Z',
      plan: written,
    }) as OpenState;
    expect(sessions.isSessionDirty(saved.doc.session)).toBe(true);
    expect(saved.doc.project).toBe(second.doc.project);
    expect(saved.doc.lastSavedAt).toBe('2024-05-01T10:00:00.000Z');
    const undone = appReducer(saved, { type: 'UNDO' }) as OpenState;
    expect(sessions.isSessionDirty(undone.doc.session)).toBe(false);
  });

  it('takes the new name, its kind and the names written on SAVED', () => {
    const s = states();
    const converted = openStateOf({
      ...s.open.doc,
      file: fileNamed('plan.mpp'),
      kind: detectFileKind('plan.mpp'),
    });
    delete (converted.doc as Partial<OpenDocument>).sourceElements;
    const saved = appReducer(converted, {
      type: 'SAVED',
      file: fileNamed('plan.xml'),
      at: 'now',
      plan: converted.doc.project,
    }) as OpenState;
    expect(saved.doc.kind).toEqual(detectFileKind('plan.xml'));
    expect(saved.doc.file).toEqual(fileNamed('plan.xml'));
    expect(saved.doc.sourceElements).toBeUndefined();
    const wrote = appReducer(s.open, {
      type: 'SAVED',
      file: s.open.doc.file,
      at: 'now',
      plan: s.open.doc.project,
      wrote: ['Project'],
    }) as OpenState;
    expect(wrote.doc.sourceElements).toEqual(['Project']);
  });

  it('offers a found copy, and a recovered plan starts dirty even when it is the file plan', () => {
    const s = states();
    const info = { writtenAt: '2024-05-01T09:00:00.000Z', sizeBytes: 10 };
    const found = appReducer(s.open, { type: 'RECOVERY_FOUND', info }) as OpenState;
    expect(found.dialog).toBe('recover');
    expect(found.doc.recovery).toBe(info);
    const recovered = appReducer(found, { type: 'RECOVERED', project: s.open.doc.project }) as OpenState;
    expect(recovered.dialog).toBeNull();
    expect(recovered.doc.recovery).toBeNull();
    expect(recovered.doc.project).toBe(s.open.doc.project);
    expect(sessions.isSessionDirty(recovered.doc.session)).toBe(true);
    expect(sessions.hasSavedPlan(recovered.doc.session)).toBe(false);
    expect(recovered.doc.openedProject).toBe(s.open.doc.openedProject);

    const base = new FakePlan('base');
    const link = { projectId: 'p1', projectName: 'Site', capturedAt: 'then', tasks: [] };
    const workspace = appReducer(found, {
      type: 'RECOVERED',
      project: new FakePlan('plan'),
      opened: { project: base, link },
    }) as OpenState;
    expect(workspace.doc.openedProject).toBe(base);
    expect(workspace.doc.workspaceLink).toBe(link);

    const dismissed = appReducer(found, { type: 'RECOVERY_DISMISSED' }) as OpenState;
    expect(dismissed).toEqual(s.open);
  });

  it('returns to the held document as it was left, dirty', () => {
    const s = states();
    const restored = appReducer(s.openHeld, { type: 'HELD_RESTORED' }) as OpenState;
    expect(restored).toEqual(openStateOf(s.openHeld.doc.held!));
    expect(sessions.isSessionDirty(restored.doc.session)).toBe(true);
  });

  it('holds one dialog; closing it clears the consent purpose too', () => {
    const s = states();
    const shown = appReducer(s.openPrivacy, { type: 'DIALOG_SHOWN', dialog: 'quality' });
    expect(shown).toMatchObject({ dialog: 'quality', consentFor: 'health' });
    expect(appReducer(shown, { type: 'DIALOG_SHOWN', dialog: 'quality' })).toBe(shown);
    expect(appReducer(shown, { type: 'DIALOG_CLOSED' })).toMatchObject({ dialog: null, consentFor: null });
  });
});

describe('cloud actions of an open document', () => {
  it('asks consent for an upload, or starts it with the health check pending', () => {
    const s = states();
    expect(
      appReducer(s.open, { type: 'UPLOAD_ACTION_REQUESTED', purpose: 'share', needsConsent: true }),
    ).toMatchObject({ dialog: 'privacy', consentFor: 'share', busy: null });
    const publish = appReducer(s.open, {
      type: 'UPLOAD_ACTION_REQUESTED',
      purpose: 'publish',
      needsConsent: false,
    });
    expect(publish).toMatchObject({
      dialog: 'publish',
      busy: 'publish',
      doc: { health: { status: 'pending' } },
    });
    const analysed = appReducer(s.openAnalysed, {
      type: 'UPLOAD_ACTION_REQUESTED',
      purpose: 'health',
      needsConsent: false,
    });
    expect(analysed).toMatchObject({ dialog: null, busy: 'health', doc: { health: { status: 'ready' } } });
  });

  it('accepting the privacy question makes its purpose busy; declining drops it', () => {
    const s = states();
    expect(appReducer(s.openPrivacy, { type: 'CONSENT_ACCEPTED' })).toMatchObject({
      dialog: null,
      busy: 'health',
      doc: { health: { status: 'pending' } },
    });
    expect(appReducer(s.openPrivacy, { type: 'CONSENT_DECLINED' })).toMatchObject({
      dialog: null,
      consentFor: null,
      busy: null,
    });
  });

  it('attaches an analysis and keeps a health answer across a reset only with one', () => {
    const s = states();
    const plan = new FakePlan('analysed');
    const attached = appReducer(s.open, {
      type: 'ANALYSIS_ATTACHED',
      analysisId: 'a',
      snapshotToken: 't',
      source: 'mpp',
      project: plan,
    }) as OpenState;
    expect(attached.doc).toMatchObject({ analysisId: 'a', snapshotToken: 't', source: 'mpp', local: false });
    expect(attached.doc.analysisProject).toBe(plan);
    const failed = appReducer(s.openAnalysed, { type: 'HEALTH_FAILED', message: 'No.' });
    expect(appReducer({ ...(failed as OpenState), busy: 'health' }, { type: 'HEALTH_RESET' })).toMatchObject({
      busy: null,
      doc: { health: { status: 'failed', message: 'No.' } },
    });
    const busy = appReducer(s.open, { type: 'BUSY', busy: 'health' });
    expect(appReducer(busy, { type: 'HEALTH_RESET' })).toMatchObject({
      busy: null,
      doc: { health: { status: 'none' } },
    });
  });

  it('a report keeps the teaser it had, or makes one from the report', () => {
    const s = states();
    const kept = appReducer(s.openAnalysed, {
      type: 'HEALTH_REPORT',
      report: { overallScore: 12 },
    }) as OpenState;
    expect(kept.doc.health).toEqual({ status: 'report', teaser, report: { overallScore: 12 } });
    const made = appReducer(s.open, { type: 'HEALTH_REPORT', report: { overallScore: 12 } }) as OpenState;
    expect(made.doc.health).toMatchObject({
      status: 'report',
      teaser: { overallScore: 12, overallSeverity: 'info' },
    });
  });
});

describe('derived values', () => {
  it.each([
    [
      { projectName: 'P', taskCount: 4, overallScore: 80, overallSeverity: 'critical' },
      ['P', 4, 80, 'critical'],
    ],
    [{ taskCount: Number.NaN, overallScore: 'high', overallSeverity: 'bad' }, ['', 0, 0, 'info']],
    [
      { projectName: 3, taskCount: Infinity, overallScore: 55.5, overallSeverity: 'warning' },
      ['', 0, 55.5, 'warning'],
    ],
  ])('teaserFromReport(%j)', (report, [projectName, taskCount, overallScore, overallSeverity]) => {
    expect(teaserFromReport(report)).toEqual({
      projectName,
      taskCount,
      overallScore,
      overallSeverity,
      topFindings: [],
      hiddenCount: 0,
    });
  });

  it('compares plans by identity: an equal plan made anew still counts as changed', () => {
    const doc = openDocument(sessions, 'site.xml');
    expect(changedSinceOpened(doc)).toBe(false);
    const again = new FakePlan(doc.project instanceof FakePlan ? doc.project.name : 'site.xml');
    expect(changedSinceOpened({ ...doc, project: again })).toBe(true);
  });

  it('gives a health score only for an analysis of the current plan', () => {
    const doc = states().openAnalysed.doc;
    expect(analysisOutdated(doc)).toBe(false);
    expect(freshHealthScore(doc)).toBe(71);
    const changed = edited(doc);
    expect(analysisOutdated(changed)).toBe(true);
    expect(freshHealthScore(changed)).toBeNull();
    expect(freshHealthScore({ ...doc, health: { status: 'pending' } })).toBeNull();
    expect(analysisOutdated(states().open.doc)).toBe(true);
  });

  it('finds unsaved changes in the document or anywhere down its held chain', () => {
    const clean = openDocument(sessions, 'clean.xml');
    const dirtyDeep = edited(openDocument(sessions, 'deep.xml'));
    const chain = openDocument(sessions, 'top.xml', {
      held: openDocument(sessions, 'middle.xml', { held: dirtyDeep }),
    });
    expect(dirtyHeldDocument(chain)).toBe(dirtyDeep);
    expect(dirtyHeldDocument(clean)).toBeNull();
    expect(hasUnsavedChanges(openStateOf(chain))).toBe(true);
    expect(hasUnsavedChanges(openStateOf(clean))).toBe(false);
    expect(hasUnsavedChanges(openStateOf(edited(clean)))).toBe(true);
    expect(
      hasUnsavedChanges({
        status: 'loading',
        file: clean.file,
        mode: 'local',
        step: 's',
        previous: edited(clean),
      }),
    ).toBe(false);
    expect(documentsOf(openStateOf(chain)).map((d) => d.file.name)).toEqual([
      'top.xml',
      'middle.xml',
      'deep.xml',
    ]);
  });

  it('withSession answers the same state for the same session', () => {
    const state = states().open;
    expect(withSession(state, state.doc.session)).toBe(state);
  });
});
