// The resource sheet: the editor's third view, one row per resource of the plan. Every
// editable cell sends one resource edit; a value a cell cannot take is refused with a note
// and the resource's value shows again. The task count links back to the Gantt view,
// filtered to that resource.
import type {
  ResourceSheet as SheetModel,
  ResourceSheetRow,
  SheetColumn,
  SheetCommit,
} from '../core/details';
import { formatDay } from '../core/format';
import type { EditOperation } from '../core/session';
import { useEffect } from 'preact/hooks';
import { CellInput } from './cells';
import { stop } from './cellParts';

/** What the editor gives the sheet for editing. */
export interface ResourceSheetEditing {
  onEdit(edit: EditOperation): void;
  /** What committing a cell's text sends, or the note when the cell cannot take it. */
  commit(resourceUid: string, column: SheetColumn, text: string): SheetCommit;
  selectedUid: string | null;
  onSelect(uid: string): void;
  /** The resource whose name cell should take the caret (a new one), or null. */
  focusUid: string | null;
  onFocusConsumed(): void;
  notify(message: string): void;
}

export interface ResourceSheetProps {
  sheet: SheetModel;
  locale?: string;
  onShowTasks(uid: string): void;
  editing: ResourceSheetEditing;
}

const kindChoices = [
  { kind: 'work', label: 'Work' },
  { kind: 'material', label: 'Material' },
  { kind: 'cost', label: 'Cost' },
] as const;

export function ResourceSheet({ sheet, locale, onShowTasks, editing }: ResourceSheetProps) {
  const { rows } = sheet;
  // A caret asked for a resource that is not a row goes nowhere, at once.
  const focusIsRow = editing.focusUid === null || rows.some((row) => row.uid === editing.focusUid);
  useEffect(() => {
    if (!focusIsRow) editing.onFocusConsumed();
  }, [focusIsRow]);
  return (
    <div class="vr-sheet-wrap" data-testid="resource-sheet" data-grid-keys="">
      {rows.length === 0 ? (
        <p class="vr-sheet-empty">This plan has no resources yet. Add one with Add resource.</p>
      ) : (
        <table class="vr-sheet vr-sheet-editing" role="grid" aria-label="Resource sheet">
          <thead>
            <tr>
              <th>ID</th>
              <th>Resource name</th>
              <th>Type</th>
              <th>Material label</th>
              <th>Initials</th>
              <th>Group</th>
              <th title="Maximum units: how much of the resource is available">Max. units</th>
              <th title="Standard rate">Std. rate</th>
              {sheet.showOvertimeRate && <th title="Overtime rate">Ovt. rate</th>}
              {sheet.showCostPerUse && <th title="Cost per use">Cost/use</th>}
              <th>Email</th>
              <th>Tasks</th>
              <th>Start</th>
              <th>Finish</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <ResourceRow
                key={row.uid}
                row={row}
                sheet={sheet}
                editing={editing}
                locale={locale}
                onShowTasks={onShowTasks}
              />
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

function ResourceRow({
  row,
  sheet,
  editing,
  locale,
  onShowTasks,
}: {
  row: ResourceSheetRow;
  sheet: SheetModel;
  editing: ResourceSheetEditing;
  locale?: string;
  onShowTasks(uid: string): void;
}) {
  const n = row.id;
  const select = () => editing.onSelect(row.uid);
  const commit = (column: SheetColumn) => (text: string) => {
    const answer = editing.commit(row.uid, column, text);
    if (answer.notice) {
      editing.notify(answer.notice);
      return false;
    }
    if (answer.edit) editing.onEdit(answer.edit);
    return true;
  };
  const text = (column: SheetColumn, value: string, label: string) => (
    <CellInput
      value={value}
      ariaLabel={`${label} of resource ${n}`}
      onFocus={select}
      onCommit={commit(column)}
    />
  );
  const date = (day: number | null) => (day === null ? '' : formatDay(day, 'label', locale));
  const rate = row.rateField;
  const rateUnit = rate?.unit.slice(1) ?? '';
  return (
    <tr
      role="row"
      aria-rowindex={n}
      aria-selected={row.uid === editing.selectedUid ? 'true' : 'false'}
      data-testid="resource-row"
      onClick={select}
    >
      <td role="gridcell" data-column="id" class="vr-sheet-id">
        {n}
      </td>
      <td role="gridcell" data-column="name" class="vr-sheet-name">
        <CellInput
          value={row.unnamed ? '' : row.name}
          ariaLabel={`Name of resource ${n}`}
          takeCaret={editing.focusUid === row.uid}
          onCaretTaken={editing.onFocusConsumed}
          onFocus={select}
          onCommit={commit('name')}
        />
      </td>
      <td role="gridcell" data-column="kind">
        <select
          class="vr-cell-input"
          aria-label={`Type of resource ${n}`}
          value={row.type}
          onFocus={select}
          onClick={stop}
          onChange={(event) => commit('kind')(event.currentTarget.value)}
        >
          {kindChoices.map((choice) => (
            <option key={choice.kind} value={choice.kind}>
              {choice.label}
            </option>
          ))}
        </select>
      </td>
      <td role="gridcell" data-column="materialLabel">
        {row.type === 'material' && text('materialLabel', row.materialLabel, 'Material label')}
      </td>
      <td role="gridcell" data-column="initials">
        {text('initials', row.initials, 'Initials')}
      </td>
      <td role="gridcell" data-column="group">
        {text('group', row.group, 'Group')}
      </td>
      <td role="gridcell" data-column="maxUnits" class="vr-sheet-number">
        {row.type === 'work' && (
          <AmountCell
            value={row.maxUnitsPercent}
            unit="%"
            ariaLabel={`Max units of resource ${n}`}
            onFocus={select}
            onCommit={commit('maxUnits')}
          />
        )}
      </td>
      <td role="gridcell" data-column="standardRate" class="vr-sheet-number">
        {rate && (
          <AmountCell
            value={rate.value}
            unit={rate.unit}
            ariaLabel={
              rateUnit ? `Standard rate per ${rateUnit} of resource ${n}` : `Standard rate of resource ${n}`
            }
            onFocus={select}
            onCommit={commit('standardRate')}
          />
        )}
      </td>
      {sheet.showOvertimeRate && (
        <td role="gridcell" data-column="overtimeRate" class="vr-sheet-read">
          {row.overtimeRate}
        </td>
      )}
      {sheet.showCostPerUse && (
        <td role="gridcell" data-column="costPerUse" class="vr-sheet-read">
          {row.costPerUse}
        </td>
      )}
      <td role="gridcell" data-column="email">
        {text('email', row.email, 'Email')}
      </td>
      <td role="gridcell" data-column="tasks" class="vr-sheet-read">
        <TaskCountCell row={row} onShowTasks={onShowTasks} />
      </td>
      <td role="gridcell" data-column="start" class="vr-sheet-read">
        {date(row.start)}
      </td>
      <td role="gridcell" data-column="finish" class="vr-sheet-read">
        {date(row.finish)}
      </td>
    </tr>
  );
}

/** A number field with its unit after it ("%", "/day"). */
function AmountCell(props: {
  value: number | null;
  unit: string;
  ariaLabel: string;
  onFocus(): void;
  onCommit(text: string): boolean;
}) {
  return (
    <span class="vr-sheet-unit">
      <CellInput
        value={props.value === null ? '' : String(props.value)}
        ariaLabel={props.ariaLabel}
        type="number"
        min={0}
        step="any"
        inputMode="decimal"
        onFocus={props.onFocus}
        onCommit={props.onCommit}
      />
      {props.unit && <span>{props.unit}</span>}
    </span>
  );
}

function TaskCountCell({ row, onShowTasks }: { row: ResourceSheetRow; onShowTasks(uid: string): void }) {
  if (row.tasks === 0) return <>0</>;
  return (
    <button
      type="button"
      class="vr-link-btn"
      aria-label={`Show the ${row.tasks} ${row.tasks === 1 ? 'task' : 'tasks'} for ${row.name} on the Gantt`}
      title="Show these tasks on the Gantt"
      onClick={(event) => {
        event.stopPropagation();
        onShowTasks(row.uid);
      }}
    >
      {row.tasks}
    </button>
  );
}
