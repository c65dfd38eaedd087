// The editor's status bar: how big the plan is, whether its critical path differs from
// the file's, what is selected, the bar colours on the Gantt view, and one message: a
// refusal when something could not be done, else where the plan came from.
import type { LegendEntry } from '../../core/views';
import type { OpenDocument } from '../../document/appState';
import { CRITICAL_DIFFERS_NOTE, sourceSentence } from './editorTexts';

export interface StatusBarProps {
  doc: OpenDocument;
  /** "<n> tasks", as the core counts the plan's tasks. */
  taskCount: string;
  selected: number;
  /** The bar colours the chart uses, on the Gantt view; else empty. */
  legend: readonly LegendEntry[];
  refusal: string | null;
  /** A hint after an edit (where a typed date landed), shown when nothing was refused. */
  info?: string | null;
}

export function StatusBar({ doc, taskCount, selected, legend, refusal, info }: StatusBarProps) {
  const notes = doc.warnings.length;
  return (
    <footer class="vr-statusbar" data-testid="editor-status">
      <span>{taskCount}</span>
      {doc.criticalDiffersFromFile && <span data-testid="critical-differs">{CRITICAL_DIFFERS_NOTE}</span>}
      {selected > 1 && <span>{`${selected} tasks selected.`}</span>}
      {legend.length > 0 && (
        <ul class="vr-legend" aria-label="Bar colours" data-testid="legend">
          {legend.map((entry) => (
            <li key={entry.label}>
              <span class="vr-legend-swatch" style={{ background: entry.color }} aria-hidden="true" />
              {entry.label}
            </li>
          ))}
        </ul>
      )}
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
