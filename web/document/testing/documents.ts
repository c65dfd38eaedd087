// Open documents for unit tests, built over the stand-in sessions.
import { detectFileKind } from '../../core/fileKinds';
import type { FileHandle } from '../../platform/desktopHost';
import type { OpenDocument } from '../appState';
import { FakePlan, FakeScope, type FakeSessions } from './fakeSessions';

export function fileNamed(name: string, folder = '/plans'): FileHandle {
  return { path: `${folder}/${name}`, name };
}

/** A local Project XML document whose session starts saved (clean). */
export function openDocument(
  sessions: FakeSessions,
  name = 'site.xml',
  fields: Partial<OpenDocument> = {},
): OpenDocument {
  const scope = new FakeScope();
  const plan = new FakePlan(name);
  const session = sessions.createEditSession(scope, plan);
  const file = fileNamed(name);
  return {
    file,
    kind: detectFileKind(file.name),
    project: plan,
    model: sessions.modelFor(plan),
    source: 'xml',
    local: true,
    sourceElements: ['Project', 'Tasks', 'Task'],
    analysisId: null,
    snapshotToken: null,
    health: { status: 'none' },
    warnings: [],
    session,
    openedProject: plan,
    analysisProject: null,
    recovery: null,
    lastSavedAt: null,
    workspaceLink: null,
    scope,
    ...fields,
  };
}
