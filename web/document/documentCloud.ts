// The cloud service as the document flows use it: converting a file that
// does not open on this machine, and the upload actions of an open document
// (health check, publishing, sharing, read-only links). The cloud clients
// fill this in; until they do, every request is refused in words the user
// reads, and nothing pretends to have worked.
import type { BusyPurpose, OpenDocument } from './appState';
import type { DocumentScope, Plan } from './sessionPort';

/** A plan the service converted from another format. */
export interface CloudConversion {
  project: Plan;
  /** The source format the service reported. */
  source: string;
  analysisId: string | null;
  snapshotToken: string | null;
  warnings: string[];
}

export interface ConversionRequest {
  bytes: Uint8Array;
  fileName: string;
  /** Where the converted plan is held. */
  scope: DocumentScope;
  /** Shows the step under way ("Uploading a copy", …). */
  step(text: string): void;
}

export interface DocumentCloud {
  convert(request: ConversionRequest): Promise<CloudConversion>;
  /** Runs an upload action on the open document, after its consent. */
  runUploadAction(purpose: BusyPurpose, doc: OpenDocument): Promise<void>;
  /** The recovery copy of a workspace plan (its envelope), or null when none can be written. */
  workspaceRecoveryContents(doc: OpenDocument, plan: Plan): string | null;
}

export const CLOUD_UNAVAILABLE_MESSAGE =
  'This needs the Vendrix service, and this build of Vendrix Schedule cannot reach it.';

export class CloudUnavailableError extends Error {
  constructor() {
    super(CLOUD_UNAVAILABLE_MESSAGE);
    this.name = 'CloudUnavailableError';
  }
}

/** The cloud of a build that has none. */
export const cloudUnavailable: DocumentCloud = {
  convert: () => Promise.reject(new CloudUnavailableError()),
  runUploadAction: () => Promise.reject(new CloudUnavailableError()),
  workspaceRecoveryContents: () => null,
};
