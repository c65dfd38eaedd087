// What the editor's menus read of the open document beyond its rows: whether its health
// check is current.
import type { HealthReportState } from '../../commands/menuCommands';
import { analysisOutdated, type OpenDocument } from '../../document/appState';

export function healthReportState(doc: OpenDocument): HealthReportState {
  const status = doc.health.status;
  if (status !== 'ready' && status !== 'report') return 'none';
  return analysisOutdated(doc) ? 'outdated' : 'current';
}
