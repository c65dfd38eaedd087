// The open document as the editor's views read it. The document flows keep their plans
// and sessions as opaque values; in this page they are the core's handles, and this is
// the one place that says so.
import type { PlanHandle } from '../../core/plan';
import type { EditSessionHandle, SessionFacts } from '../../core/session';
import type { OpenDocument } from '../../document/appState';

export function planOf(doc: OpenDocument): PlanHandle {
  return doc.project as unknown as PlanHandle;
}

export function sessionFactsOf(doc: OpenDocument): SessionFacts {
  return (doc.session as unknown as EditSessionHandle).facts();
}
