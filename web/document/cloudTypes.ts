// The records of the cloud service that the document state carries. The
// cloud clients build and read them; the document only keeps them with the
// document they belong to.

/** A project of the user's cloud workspace, as the workspace lists it. */
export interface WorkspaceProject {
  id: string;
  name: string;
  status: string | null;
  taskCount: number | null;
  updatedAt: string | null;
}

/** One task of a plan tied to its workspace task. */
export interface WorkspaceLinkTask {
  uid: string;
  taskId: string;
  updateRevision: number | null;
  epicId: string | null;
}

/** What ties an open plan to its workspace project. */
export interface WorkspaceLink {
  projectId: string;
  projectName: string;
  capturedAt: string;
  tasks: WorkspaceLinkTask[];
  [more: string]: unknown;
}

export type HealthSeverity = 'critical' | 'warning' | 'info';

/** The short health answer of an analysis. */
export interface HealthTeaser {
  projectName: string;
  taskCount: number;
  overallScore: number;
  overallSeverity: HealthSeverity;
  topFindings: unknown[];
  hiddenCount: number;
}

/** The full health report of an analysis, as the service sends it. */
export type HealthReport = Record<string, unknown>;
