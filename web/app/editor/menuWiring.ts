// What the editor's menus and filters read of the open document beyond its rows: whether
// its health check is current, and which tasks one resource is on.
import type { ChartModelHandle } from '../../core/chartModel';
import type { HealthReportState } from '../../commands/menuCommands';
import { analysisOutdated, type OpenDocument } from '../../document/appState';

export function healthReportState(doc: OpenDocument): HealthReportState {
  const status = doc.health.status;
  if (status !== 'ready' && status !== 'report') return 'none';
  return analysisOutdated(doc) ? 'outdated' : 'current';
}

/** The uids of the tasks a resource is assigned to. */
export function resourceTaskUids(model: ChartModelHandle, resourceUid: string): Set<string> {
  const uids = new Set<string>();
  for (const task of model.tasks(0, model.taskCount())) {
    if (task.resourceUids.includes(resourceUid)) uids.add(task.uid);
  }
  return uids;
}
