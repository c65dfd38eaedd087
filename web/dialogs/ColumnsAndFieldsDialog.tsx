// "Columns and fields": which task-table columns show and in what order, and, on its second
// side, the plan's custom fields. It holds no column state: the editor gives the columns in
// grid order with the hidden ones and carries out every change (and stores it).
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ActionButton } from '../widgets/buttons';
import { ModalPanel } from './ModalPanel';

export interface ColumnChoice {
  id: string;
  label: string;
  /** Cannot be hidden (the task name, which carries the outline). */
  locked: boolean;
}

export type ColumnsDialogSide = 'columns' | 'fields';

export interface ColumnsAndFieldsDialogProps {
  open: boolean;
  onClose(): void;
  /** The columns in grid order. */
  columns: readonly ColumnChoice[];
  hidden: readonly string[];
  onToggle(id: string): void;
  onShowAll(): void;
  onResetWidths(): void;
  widthsChanged: boolean;
  onMove(id: string, delta: -1 | 1): void;
  onResetOrder(): void;
  orderChanged: boolean;
  startOn: ColumnsDialogSide;
  /** The custom fields manager; without it the dialog shows the columns alone. */
  fields?: ComponentChildren;
}

export const LOCKED_COLUMN_TITLE = 'The task name carries the outline, so it always shows';

/** How many columns show: the total less the hidden ones that may be hidden at all. */
export function shownColumnCount(columns: readonly ColumnChoice[], hidden: readonly string[]): number {
  const hiddenSet = new Set(hidden);
  return columns.filter((column) => column.locked || !hiddenSet.has(column.id)).length;
}

export function columnsCaption(columns: readonly ColumnChoice[], hidden: readonly string[]): string {
  return `Top to bottom is left to right in the grid. ${shownColumnCount(columns, hidden)} of ${columns.length} shown.`;
}

const isFieldColumn = (id: string) => id.startsWith('cf:');

function ColumnRows(props: ColumnsAndFieldsDialogProps & { onAddField?: () => void }) {
  const { columns, hidden } = props;
  const list = useRef<HTMLUListElement>(null);
  // A moved row keeps the focus on its arrow (or on the other one, once it reached an end).
  const moved = useRef<{ id: string; delta: -1 | 1 } | null>(null);
  useLayoutEffect(() => {
    const last = moved.current;
    if (!last || !list.current) return;
    moved.current = null;
    const row = list.current.querySelector<HTMLElement>(`[data-column="${CSS.escape(last.id)}"]`);
    const buttons = row ? [...row.querySelectorAll<HTMLButtonElement>('.vr-colrow-move')] : [];
    const wanted = buttons[last.delta === -1 ? 0 : 1];
    (wanted && !wanted.disabled ? wanted : buttons.find((b) => !b.disabled))?.focus();
  });
  const hiddenSet = new Set(hidden);
  const move = (id: string, delta: -1 | 1) => {
    moved.current = { id, delta };
    props.onMove(id, delta);
  };

  return (
    <div class="vr-panel-body vr-columns" role="group" aria-label="Grid columns">
      <p class="vr-small">{columnsCaption(columns, hidden)}</p>
      <ul class="vr-colrows" ref={list}>
        {columns.map((column, index) => (
          <li key={column.id} class="vr-colrow" data-column={column.id}>
            <label class="vr-check" title={column.locked ? LOCKED_COLUMN_TITLE : undefined}>
              <input
                type="checkbox"
                checked={column.locked || !hiddenSet.has(column.id)}
                disabled={column.locked}
                onChange={() => props.onToggle(column.id)}
              />
              <span class="vr-colrow-label">{column.label}</span>
            </label>
            {isFieldColumn(column.id) && (
              <span class="vr-tag" title="A custom field of this plan">
                Field
              </span>
            )}
            <span class="vr-colrow-moves">
              <button
                type="button"
                class="vr-icon-btn vr-colrow-move"
                aria-label={`Move ${column.label} left`}
                title="Move up, further left in the grid"
                disabled={index === 0}
                onClick={() => move(column.id, -1)}
              >
                ▲
              </button>
              <button
                type="button"
                class="vr-icon-btn vr-colrow-move"
                aria-label={`Move ${column.label} right`}
                title="Move down, further right in the grid"
                disabled={index === columns.length - 1}
                onClick={() => move(column.id, 1)}
              >
                ▼
              </button>
            </span>
          </li>
        ))}
      </ul>
      {props.onAddField && (
        <button type="button" class="vr-link-btn vr-colrows-add" onClick={props.onAddField}>
          Add a column of your own…
        </button>
      )}
      <div class="vr-panel-actions">
        <ActionButton disabled={hidden.length === 0} onClick={props.onShowAll}>
          Show all
        </ActionButton>
        <ActionButton disabled={!props.widthsChanged} onClick={props.onResetWidths}>
          Reset widths
        </ActionButton>
        <ActionButton disabled={!props.orderChanged} onClick={props.onResetOrder}>
          Reset order
        </ActionButton>
        <ActionButton tone="primary" autofocus onClick={props.onClose}>
          Done
        </ActionButton>
      </div>
    </div>
  );
}

function DialogContent(props: ColumnsAndFieldsDialogProps) {
  const withFields = props.fields !== undefined;
  const [side, setSide] = useState<ColumnsDialogSide>(withFields ? props.startOn : 'columns');
  return (
    <>
      {withFields && (
        <div class="vr-columns-switch">
          <div class="vr-seg" role="group" aria-label="Show">
            {(['columns', 'fields'] as const).map((id) => (
              <button
                type="button"
                key={id}
                aria-pressed={side === id ? 'true' : 'false'}
                onClick={() => setSide(id)}
              >
                {id === 'columns' ? 'Columns' : 'Fields'}
              </button>
            ))}
          </div>
        </div>
      )}
      {side === 'fields' ? (
        <div class="vr-panel-body">
          {props.fields}
          <div class="vr-panel-actions">
            <ActionButton tone="primary" autofocus onClick={props.onClose}>
              Done
            </ActionButton>
          </div>
        </div>
      ) : (
        <ColumnRows {...props} onAddField={withFields ? () => setSide('fields') : undefined} />
      )}
    </>
  );
}

export function ColumnsAndFieldsDialog(props: ColumnsAndFieldsDialogProps) {
  return (
    <ModalPanel open={props.open} title="Columns and fields" onClose={props.onClose} width={420}>
      <DialogContent {...props} />
    </ModalPanel>
  );
}
