// The editor's status bar: how big the plan is, whether its critical path differs from
// the file's, what is selected, and one message: a refusal when something could not be
// done, else where the plan came from.
import type { OpenDocument } from '../../document/appState';
import { taskCountText } from '../../editor/standIns';
import { CRITICAL_DIFFERS_NOTE, sourceSentence } from './editorTexts';

export interface StatusBarProps {
  doc: OpenDocument;
  taskCount: number;
  selected: number;
  refusal: string | null;
  /** A hint after an edit (where a typed date landed), shown when nothing was refused. */
  info?: string | null;
}

export function StatusBar({ doc, taskCount, selected, refusal, info }: StatusBarProps) {
  const notes = doc.warnings.length;
  return (
    <footer class="vr-statusbar" data-testid="editor-status">
      <span>{taskCountText(taskCount)}</span>
      {doc.criticalDiffersFromFile && <span data-testid="critical-differs">{CRITICAL_DIFFERS_NOTE}</span>}
      {selected > 1 && <span>{`${selected} tasks selected.`}</span>}
      {refusal ? (
        <span class="vr-refusal" role="alert" data-testid="editor-refusal">
          {refusal}
        </span>
      ) : info ? (
        <span role="status" data-testid="editor-info">
          {info}
        </span>
      ) : (
        <>
          {notes > 0 && (
            <span class="vr-notes" title={doc.warnings.join('\n')}>
              {`${notes} ${notes === 1 ? 'note' : 'notes'}`}
            </span>
          )}
          <span>{sourceSentence(doc)}</span>
        </>
      )}
    </footer>
  );
}
