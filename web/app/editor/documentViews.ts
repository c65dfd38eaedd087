// The open document as the editor's views read it. The document flows keep their plans
// and sessions as opaque values; in this page they are the core's handles, and this is
// the one place that says so.
import type { EditSessionHandle, SessionFacts } from '../../core/session';
import type { OpenDocument } from '../../document/appState';

export function sessionOf(doc: OpenDocument): EditSessionHandle {
  return doc.session as unknown as EditSessionHandle;
}

export function sessionFactsOf(doc: OpenDocument): SessionFacts {
  return sessionOf(doc).facts();
}
