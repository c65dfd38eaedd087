// The editor's main view: the task table beside the timeline, or the table on
// its own ("Task sheet"). It configures our chart component from the plan's
// rows, lets it change nothing by itself (every final action is refused and
// turned into one edit for the editor), keeps the component's selection and
// the editor's in step, and adds row movement, range selection, panning and
// the Today and baseline-finish lines.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ColumnDef, TimelineScale } from '../core/chartModel';
import type { PathRoles } from '../core/drivers';
import { dayOfIso, localDateOfDay, today as todayOf, type Day } from '../core/days';
import type { ColumnFilter, GanttTaskRow, SortState, ViewFlags } from '../core/rowView';
import type { EditOperation, EditSessionHandle } from '../core/session';
import {
  addLinkEdit,
  chartLook,
  type ChartLook,
  columnWidthsFromKit,
  insertTaskEdit,
  isColumnFilterActive,
  moveTaskEdit,
  nonWorkingDays,
  oneStep,
  paneWidthFor,
  parsePaneWidth,
  pixelsPerDay,
  scaleCells,
  shownColumns,
} from '../core/views';
import { chartMenuOptions, rowCommandLabel, type RowCommand } from '../commands/rowCommands';
import { GanttChart } from './gantt/GanttChart';
import type { DisplayMode, KitAction, KitApi, KitColumn, KitScaleRow } from './gantt/kit';
import { dayToX, markerLabelSide, type ScaleState } from './gantt/layout';
import { CellContext, TaskCell, type TaskCellContext, type TaskColumn } from './cells';
import { CELL_TARGET } from './cellParts';
import { AddTaskRow, ColumnFilterPopover, ColumnHeader, ColumnHeaderContext } from './columns';
import { BarTemplate, BarTooltip, type BaselinePlace } from './bars';
import type { ListedRows, ListedRowsControl } from './listedRows';
import { viewKeyFor } from './viewKeys';
import './editor.css';

export interface GanttEditing {
  onEdit(edit: EditOperation): void;
  selectedUids: readonly string[];
  onSelect(uid: string | null): void;
  onSelectMany(uids: string[]): void;
  focusUid: string | null;
  onFocusConsumed(): void;
  notify(message: string): void;
  onOpenDetails(uid: string): void;
  onCommand(command: RowCommand, uid: string): void;
  rowMenuShortcuts: TaskCellContext['rowMenuShortcuts'];
  onAddTask?: (name: string) => void;
}

export interface ColumnView {
  widths: Readonly<Record<string, number>>;
  hidden: readonly string[];
  order: readonly string[];
  sort: SortState | null;
  filters: Readonly<Record<string, ColumnFilter>>;
  onSort(columnId: string): void;
  onFilter(columnId: string, filter: ColumnFilter | null): void;
  onWidths(widths: Record<string, number>): void;
  paneWidth: number | null;
  onPaneWidth(width: number): void;
}

export interface GanttViewProps {
  /** The open plan: its chart model, plan and facts. */
  session: EditSessionHandle;
  /** The rows the view lists (the editor's find, filters and sort applied) and their open states. */
  listed: ListedRowsControl;
  scale: TimelineScale;
  zoomWidth: number | null;
  locale?: string;
  editing: GanttEditing;
  view?: ViewFlags;
  displayMode: 'all' | 'grid';
  onDisplayModeChange?: (mode: DisplayMode) => void;
  columnView: ColumnView;
  outline?: { open: boolean; seq: number } | null;
  reveal?: { uid: string; seq: number } | null;
  baselineName?: string;
  /** Why each task has its dates, for the tooltips; asked only when a tooltip opens. */
  why?: { get(uid: string): string | undefined };
  /** The task path around the selected task, while the task path shows. */
  path?: PathRoles | null;
  /** Today, for the Today line (tests fix it). */
  today?: Day;
}

const PANE_DEBOUNCE_MS = 180;

// A marker label's width, near enough to place it without reading layout:
// its 10.5 px text averages under 6 px a character, plus its padding.
const markerLabelWidth = (label: string) => label.length * 6 + 10;

export function GanttView(props: GanttViewProps) {
  const { session, editing, columnView } = props;
  const rows = props.listed.rows;
  const core = session.core;
  const model = session.model;
  const look = chartLook(core);
  const rowHeight = look.rowHeight;
  const rootRef = useRef<HTMLDivElement>(null);
  const kit = useRef<KitApi | null>(null);
  const [filterOpenFor, setFilterOpenFor] = useState<string | null>(null);
  // The view's width, first taken as the window's: the view's own comes with the
  // first layout, which a measure made now would force on the page a second time.
  const [measuredWidth, setMeasuredWidth] = useState<number | null>(() => window.innerWidth);
  const range = useRef<{ anchor: string; edge: string } | null>(null);
  const lastColumn = useRef('text');
  const syncing = useRef(false);
  const keyboardRange = useRef(false);
  const swallowClick = useRef(false);
  const latest = useRef(props);
  latest.current = props;
  const rowOf = (uid: string): GanttTaskRow | undefined => {
    const listed = latest.current.listed.rows;
    const index = listed.indexOf(uid);
    return index < 0 ? undefined : listed.row(index);
  };

  // Columns: the same list (and so no row drawn again) while the plan's
  // columns and the column state stay as they are.
  const facts = model.facts();
  const defs = useMemo(() => model.columns(false), [model]);
  const columnsKey = JSON.stringify(defs) + JSON.stringify(facts.customFields);
  const taskColumns = useMemo(() => withFieldKinds(defs, facts.customFields), [columnsKey]);
  const shown = useMemo(
    () =>
      withFieldKindsOf(
        shownColumns(
          core,
          taskColumns,
          { ...columnView.widths },
          [...columnView.hidden],
          [...columnView.order],
        ),
        taskColumns,
      ),
    [taskColumns, columnView.widths, columnView.hidden, columnView.order],
  );
  const kitColumns = useMemo<KitColumn<GanttTaskRow>[]>(
    () =>
      shown.map((c) => ({
        id: c.id,
        width: c.width,
        align: c.align,
        tree: c.id === 'text',
        header: () => <ColumnHeader column={c} />,
        cell: (row: GanttTaskRow) => <TaskCell row={row} column={c} />,
      })),
    [shown],
  );

  // Scale: the core's look of it, its header cells written in the locale.
  const scaleLook = look.scales[props.scale];
  const columnWidth = props.zoomWidth ?? scaleLook.columnWidth;
  const ppd = useMemo(() => pixelsPerDay(core, props.scale, columnWidth), [props.scale, columnWidth]);
  const scales = useMemo<KitScaleRow[]>(
    () =>
      scaleLook.rows.map((row) => ({
        cells: (from: Day, to: Day) => scaleCells(core, row, from, to, props.locale),
      })),
    [props.scale, props.locale],
  );
  const today = props.today ?? todayOf();
  const span = useMemo(() => model.timeline(props.scale, today), [model, props.scale, today]);
  const plan = session.plan;
  const shading = useMemo(
    () => (scaleLook.showsDays ? (from: Day, to: Day) => nonWorkingDays(plan, from, to) : null),
    [plan, props.scale],
  );

  // The table pane: the stored width, else the columns' sum, kept so the chart has room.
  const tableWidth = shown.reduce((sum, c) => sum + c.width, 0);
  const paneWanted = columnView.paneWidth ?? tableWidth;
  const gridWidth = useMemo(() => paneWidthFor(core, paneWanted, measuredWidth), [paneWanted, measuredWidth]);
  useLayoutEffect(() => {
    const el = rootRef.current!;
    const observer = new ResizeObserver(() => setMeasuredWidth(el.clientWidth));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const paneTimer = useRef(0);
  useEffect(() => () => window.clearTimeout(paneTimer.current), []);

  const intercept = (action: KitAction): boolean => {
    const { editing: ed, columnView: cv, listed } = latest.current;
    const view = listed.rows.view;
    switch (action.type) {
      case 'show-editor':
        ed.onOpenDetails(action.id);
        return false;
      case 'add-task':
        ed.onEdit(insertTaskEdit(core, { targetUid: action.target, mode: action.mode, text: action.text }));
        return false;
      case 'drag-task': {
        const row = rowOf(action.id);
        return !!row && !row.isSummary;
      }
      case 'update-task': {
        if (action.inProgress) return true;
        const { task } = action;
        const edits = view.taskUpdateEdits({
          uid: action.id,
          text: task.text,
          progress: task.progress,
          start: task.startDay === undefined ? undefined : localDateOfDay(task.startDay),
          end: task.endDay === undefined ? undefined : localDateOfDay(task.endDay),
          diff: action.diff,
        });
        const edit = oneStep(core, edits);
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'move-task': {
        if (cv.sort) {
          ed.notify('Clear the sort to move rows by dragging.');
          return false;
        }
        if (action.inProgress) return true;
        const edit = moveTaskEdit(core, { uid: action.id, targetUid: action.target, mode: action.mode });
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'add-link': {
        const edit = addLinkEdit(core, action.link);
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'delete-link': {
        const edit = view.removeLinkEdit(action.index);
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'change-display-mode':
        latest.current.onDisplayModeChange?.(action.mode);
        return true;
      case 'resize-column': {
        const widths = columnWidthsFromKit(
          core,
          Object.entries(action.widths).map(([id, width]) => ({ id, width })),
        );
        if (Object.keys(widths).length) cv.onWidths(widths);
        return true;
      }
      case 'resize-grid':
        window.clearTimeout(paneTimer.current);
        paneTimer.current = window.setTimeout(() => {
          const width = Number.isFinite(action.width) ? parsePaneWidth(core, String(action.width)) : null;
          if (width !== null) cv.onPaneWidth(width);
        }, PANE_DEBOUNCE_MS);
        return true;
      case 'select-task':
        if (!syncing.current) {
          if (action.selection.length) ed.onSelectMany(action.selection);
          else ed.onSelect(null);
        }
        return true;
      case 'open-task':
        listed.setOpen(action.id, action.open);
        return true;
      case 'context-menu-click':
        ed.onCommand(action.action as RowCommand, action.id);
        return true;
      default:
        // Delete, indent, undo, redo, copy, paste, split and link changes are
        // the application's own commands.
        return false;
    }
  };

  // Selection sync: the editor's selection shown in the component.
  useEffect(() => {
    const api = kit.current;
    if (!api) return;
    const wanted = editing.selectedUids.filter((u) => api.indexOf(u) >= 0);
    const current = api.getSelection();
    if (wanted.length === current.length && wanted.every((u) => current.includes(u))) return;
    syncing.current = true;
    try {
      const edge = range.current?.edge;
      const scrollTo = keyboardRange.current ? (edge ?? null) : (wanted[0] ?? null);
      api.setSelection(wanted, { scroll: scrollTo });
    } finally {
      syncing.current = false;
      keyboardRange.current = false;
    }
  }, [editing.selectedUids, rows]);

  // Focus requests: the named row is selected, scrolled to, and its name cell takes the caret.
  useEffect(() => {
    const uid = editing.focusUid;
    if (!uid || rows.indexOf(uid) < 0) return;
    editing.onSelect(uid);
    kit.current?.select(uid, { scroll: true });
  }, [editing.focusUid]);

  // Outline commands and reveal requests.
  useEffect(() => {
    if (props.outline) props.listed.setAllOpen(props.outline.open);
  }, [props.outline?.seq]);
  useEffect(() => {
    if (!props.reveal) return;
    const uid = props.reveal.uid;
    props.listed.reveal(uid);
    requestAnimationFrame(() => kit.current?.scrollToRow(uid));
  }, [props.reveal?.seq]);

  // Keyboard on the root: row movement and range selection.
  const focusRowCell = (uid: string, tries = 10) => {
    const el = kit.current?.rowElement(uid);
    const cell = el
      ?.querySelector(`[data-column="${CSS.escape(lastColumn.current)}"]`)
      ?.querySelector<HTMLElement>(CELL_TARGET);
    if (cell) {
      cell.focus();
      return;
    }
    if (tries > 0) requestAnimationFrame(() => focusRowCell(uid, tries - 1));
  };
  const selectionEquals = (ids: string[]) => {
    const s = latest.current.editing.selectedUids;
    return s.length === ids.length && ids.every((u) => s.includes(u));
  };
  const rangeIds = (anchor: string, edge: string) => {
    const listed = kit.current!.listed();
    const a = listed.indexOf(anchor);
    const b = listed.indexOf(edge);
    const ids = listed.slice(Math.min(a, b), Math.max(a, b) + 1);
    return a <= b ? ids : ids.reverse();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const action = viewKeyFor(event);
    const api = kit.current;
    if (!action || !api) return;
    const selected = latest.current.editing.selectedUids;
    const memory = range.current;
    const memoryHolds = memory !== null && selectionEquals(rangeIds(memory.anchor, memory.edge));
    const listed = api.listed();
    if (action === 'extendDown' || action === 'extendUp') {
      const target = event.target as HTMLElement;
      if (
        target.closest('[role="dialog"], [role="listbox"], [aria-expanded="true"]') &&
        target !== rootRef.current
      )
        return;
      const rowOfKey = target.closest<HTMLElement>('[role="row"][data-id]')?.dataset.id;
      if (!rowOfKey && target !== rootRef.current) return;
      const start = rowOfKey ?? selected[selected.length - 1];
      if (!start) return;
      event.preventDefault();
      const anchor = memoryHolds ? memory!.anchor : start;
      const edge = memoryHolds ? memory!.edge : start;
      (document.activeElement as HTMLElement | null)?.blur?.();
      rootRef.current!.focus();
      const at = listed.indexOf(edge) + (action === 'extendDown' ? 1 : -1);
      if (at < 0 || at >= listed.length) {
        range.current = { anchor, edge };
        return;
      }
      const newEdge = listed[at]!;
      range.current = { anchor, edge: newEdge };
      keyboardRange.current = true;
      latest.current.editing.onSelectMany(rangeIds(anchor, newEdge));
      return;
    }
    if (event.target !== rootRef.current || !selected.length) return;
    event.preventDefault();
    const current = memoryHolds ? memory!.edge : selected[selected.length - 1]!;
    let index = listed.indexOf(current);
    if (action === 'rowDown') index = Math.min(listed.length - 1, index + 1);
    if (action === 'rowUp') index = Math.max(0, index - 1);
    const uid = listed[index];
    if (!uid) return;
    range.current = null;
    latest.current.editing.onSelect(uid);
    api.scrollToRow(uid);
    focusRowCell(uid);
  };

  // Pointer selection with Ctrl, Meta or Shift, taken before the component.
  const onPointerDownCapture = (event: PointerEvent) => {
    const target = event.target as HTMLElement;
    markHandleDrag(event);
    if (event.button !== 0 || !(event.ctrlKey || event.metaKey || event.shiftKey)) return;
    const id = target.closest<HTMLElement>('.vr-gk-row[data-id], .vr-gk-bar[data-id]')?.dataset.id;
    if (!id) return;
    event.preventDefault();
    event.stopPropagation();
    const focused = document.activeElement as HTMLElement | null;
    if (focused && rootRef.current!.contains(focused) && focused !== rootRef.current) {
      const column = focused.closest<HTMLElement>('[data-column]')?.dataset.column;
      if (column) lastColumn.current = column;
      focused.blur();
    }
    rootRef.current!.focus({ preventScroll: true });
    kit.current?.select(id, { toggle: event.ctrlKey || event.metaKey, range: event.shiftKey });
    swallowClick.current = true;
  };
  const onClickCapture = (event: MouseEvent) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      event.stopPropagation();
      event.preventDefault();
    }
  };
  const onFocusIn = (event: FocusEvent) => {
    const column = (event.target as HTMLElement).closest<HTMLElement>('[role="gridcell"][data-column]')
      ?.dataset.column;
    if (column) lastColumn.current = column;
  };

  // While a resize or bar handle is dragged, no text gets selected.
  const markHandleDrag = (event: PointerEvent) => {
    const handle = (event.target as HTMLElement).closest(
      '.vr-gk-resize, .vr-gk-col-resize, .vr-gk-pane-resize, .vr-gk-progress-handle, .vr-gk-linker',
    );
    if (!handle || event.button !== 0) return;
    const root = rootRef.current!;
    root.classList.add('vendrix-dragging-handle');
    const clear = () => {
      root.classList.remove('vendrix-dragging-handle');
      window.getSelection()?.removeAllRanges();
      window.removeEventListener('pointerup', clear, true);
      window.removeEventListener('pointercancel', clear, true);
      window.removeEventListener('blur', clear);
    };
    window.addEventListener('pointerup', clear, true);
    window.addEventListener('pointercancel', clear, true);
    window.addEventListener('blur', clear);
  };

  // Timeline panning: drag the chart's background.
  useEffect(() => {
    if (props.displayMode === 'grid') return;
    const onDown = (event: PointerEvent) => {
      const api = kit.current;
      const area = api?.chartArea();
      const scroller = api?.scroller();
      const target = event.target as HTMLElement;
      if (!area || !scroller || event.button !== 0 || !area.contains(target)) return;
      if (target.closest('.vr-gk-bar, .vr-gk-link, button, input, select, textarea, a, [role="button"]'))
        return;
      const x0 = event.clientX;
      const y0 = event.clientY;
      const left0 = scroller.scrollLeft;
      const top0 = scroller.scrollTop;
      let active = false;
      const onMove = (e: PointerEvent) => {
        const dx = e.clientX - x0;
        const dy = e.clientY - y0;
        if (!active && Math.abs(dx) < 4 && Math.abs(dy) < 4) return;
        if (!active) {
          active = true;
          document.body.style.cursor = 'grabbing';
          document.body.style.userSelect = 'none';
        }
        scroller.scrollLeft = Math.max(0, Math.min(scroller.scrollWidth - scroller.clientWidth, left0 - dx));
        scroller.scrollTop = Math.max(0, Math.min(scroller.scrollHeight - scroller.clientHeight, top0 - dy));
      };
      const onEnd = () => {
        window.removeEventListener('pointermove', onMove);
        window.removeEventListener('pointerup', onEnd);
        window.removeEventListener('pointercancel', onEnd);
        if (active) {
          document.body.style.cursor = '';
          document.body.style.userSelect = '';
        }
      };
      window.addEventListener('pointermove', onMove);
      window.addEventListener('pointerup', onEnd);
      window.addEventListener('pointercancel', onEnd);
    };
    const root = rootRef.current!;
    root.addEventListener('pointerdown', onDown);
    return () => root.removeEventListener('pointerdown', onDown);
  }, [props.displayMode]);

  // The cells' context: stable, reading the latest props through a ref.
  const cellContext = useMemo<TaskCellContext>(
    () => ({
      core,
      onEdit: (e) => latest.current.editing.onEdit(e),
      onSelect: (uid) => {
        if (!selectionEquals([uid])) latest.current.editing.onSelect(uid);
      },
      parsePredecessors: (text) => {
        const s = latest.current.session;
        return s.model.parsePredecessorText(text, s.facts().minutesPerDay);
      },
      get focusUid() {
        return latest.current.editing.focusUid;
      },
      onFocusConsumed: () => latest.current.editing.onFocusConsumed(),
      notify: (m) => latest.current.editing.notify(m),
      get resources() {
        return latest.current.session.model.facts().resourceNames;
      },
      onCommand: (c, uid) => latest.current.editing.onCommand(c, uid),
      get rowMenuShortcuts() {
        return latest.current.editing.rowMenuShortcuts;
      },
    }),
    [],
  );
  const filtered = useMemo(
    () =>
      new Set(
        Object.entries(columnView.filters)
          .filter(([, f]) => isColumnFilterActive(core, f))
          .map(([id]) => id),
      ),
    [columnView.filters],
  );
  // The editor hands a new sort callback with every drawing: reached through
  // the latest props, it leaves the headers alone after an edit.
  const onSort = useMemo(() => (columnId: string) => latest.current.columnView.onSort(columnId), []);
  const headerContext = useMemo(
    () => ({
      sort: columnView.sort,
      filtered,
      onSort,
      filterOpenFor,
      openFilter: setFilterOpenFor,
    }),
    [columnView.sort, filtered, filterOpenFor],
  );

  const baselineFinish = facts.baselineFinishMarker === null ? null : dayOfIso(facts.baselineFinishMarker);
  const markers = useMemo(() => {
    // Each label sits on a header row: Today on the upper one, the baseline
    // finish on the lower; the start of the next cell there decides its side.
    const nextCellStart = (row: KitScaleRow | undefined, day: Day) =>
      row?.cells(day, day + 93).find((c) => c.start > day)?.start ?? null;
    const list: { key: string; day: Day; label: string; tone?: string; next: Day | null }[] = [
      { key: 'today', day: today, label: 'Today', next: nextCellStart(scales[0], today) },
    ];
    if (props.view?.baseline && baselineFinish !== null) {
      list.push({
        key: 'baseline-finish',
        day: baselineFinish,
        label: props.baselineName ? `${props.baselineName} finish` : 'Baseline finish',
        tone: 'baseline',
        next: nextCellStart(scales[scales.length - 1], baselineFinish),
      });
    }
    return list;
  }, [today, props.view?.baseline, baselineFinish, props.baselineName, scales]);
  const overlays = useMemo(
    () => ({
      chart: (scale: ScaleState, height: number) => (
        <div class="vr-markers" style={{ height: `${height}px` }}>
          {markers.map((m) => (
            <div
              key={m.key}
              class={`vr-marker${m.tone === 'baseline' ? ' vr-marker-baseline' : ''}`}
              data-testid={`marker-${m.key}`}
              style={{ transform: `translateX(${Math.round(dayToX(m.day, scale))}px)` }}
            />
          ))}
        </div>
      ),
      header: (scale: ScaleState) => (
        <div class="vr-marker-labels">
          {markers.map((m) => (
            <span
              key={m.key}
              class={`vr-marker-label${m.tone === 'baseline' ? ' vr-marker-baseline' : ''}${
                markerLabelSide(
                  dayToX(m.day, scale),
                  m.next === null ? null : dayToX(m.next, scale),
                  markerLabelWidth(m.label),
                ) === 'before'
                  ? ' vr-marker-label-before'
                  : ''
              }`}
              data-testid={`marker-label-${m.key}`}
              style={{ transform: `translateX(${Math.round(dayToX(m.day, scale))}px)` }}
            >
              {m.label}
            </span>
          ))}
        </div>
      ),
    }),
    [markers],
  );

  // Tooltips come from the core, built when the pointer rests on a bar or link.
  const tooltip = (target: { task: GanttTaskRow } | { link: number }) => {
    const { listed, why, baselineName, locale } = latest.current;
    const view = listed.rows.view;
    let tip;
    if ('task' in target) {
      const uid = target.task.id;
      tip = view.barTooltip(uid, { editable: true, baselineName, why: why?.get(uid), locale });
    } else {
      const link = listed.rows.links().linkAt(target.link);
      const ids = listed.rows.ids;
      tip = view.linkTooltip(ids[link.from]!, ids[link.to]!, link.type);
    }
    return tip ? <BarTooltip tip={tip} /> : null;
  };
  const barTemplate = useBarTemplate(look, props.path, ppd);
  const chartMenu = useMemo(() => chartMenuOptions.map((id) => ({ id, text: rowCommandLabel(id) })), []);
  const filterColumn = filterOpenFor ? shown.find((c) => c.id === filterOpenFor) : undefined;
  const filterAnchor = filterOpenFor
    ? rootRef.current?.querySelector<HTMLElement>(`[data-filter-for="${CSS.escape(filterOpenFor)}"]`)
    : null;

  return (
    <div
      ref={rootRef}
      class="vr-gantt"
      role="region"
      aria-label="Schedule"
      data-testid="schedule-gantt"
      data-grid-keys=""
      data-editing="true"
      data-display={props.displayMode}
      tabIndex={-1}
      style={{ '--vr-col': `${columnWidth}px`, '--vr-row': `${rowHeight}px` }}
      onKeyDown={onKeyDown}
      onPointerDownCapture={onPointerDownCapture}
      onClickCapture={onClickCapture}
      onFocusIn={onFocusIn}
    >
      <CellContext.Provider value={cellContext}>
        <ColumnHeaderContext.Provider value={headerContext}>
          <GanttChart<GanttTaskRow>
            key={props.scale}
            rows={rows}
            columns={kitColumns}
            scales={scales}
            pixelsPerDay={ppd}
            cellHeight={rowHeight}
            gridWidth={gridWidth}
            displayMode={props.displayMode}
            span={span}
            readonly={false}
            barTemplate={barTemplate}
            shading={shading}
            tooltip={tooltip}
            contextMenu={chartMenu}
            intercept={intercept}
            chartOverlay={overlays.chart}
            headerOverlay={overlays.header}
            label="Tasks"
            onReady={(api) => {
              kit.current = api;
            }}
          />
        </ColumnHeaderContext.Provider>
      </CellContext.Provider>
      {editing.onAddTask && (
        <AddTaskRow onAdd={editing.onAddTask} indent={shown.find((c) => c.id === 'rowNumber')?.width ?? 0} />
      )}
      {filterColumn && filterAnchor && (
        <ColumnFilterPopover
          key={filterColumn.id}
          anchor={filterAnchor}
          label={filterColumn.header}
          kind={filterColumn.kind}
          filter={columnView.filters[filterColumn.id] ?? null}
          active={filtered.has(filterColumn.id)}
          onChange={(f) => columnView.onFilter(filterColumn.id, f)}
          onClose={() => setFilterOpenFor(null)}
        />
      )}
    </div>
  );
}

// A baseline shorter than this (a milestone's) shows as a mark of this width.
const BASELINE_MARK_PX = 6;

/** Where a row's baseline bar lies against its bar, or null without a baseline span. */
function baselinePlace(task: GanttTaskRow, pixelsPerDay: number): BaselinePlace | null {
  if (task.baselineStartDay === null || task.baselineEndDay === null) return null;
  const left = (task.baselineStartDay - task.startDay) * pixelsPerDay;
  const width = (task.baselineEndDay - task.baselineStartDay) * pixelsPerDay;
  if (width >= BASELINE_MARK_PX) return { left, width };
  return { left: left + width / 2 - BASELINE_MARK_PX / 2, width: BASELINE_MARK_PX };
}

/**
 * One bar's inside, with its ring when it lies on the task path and its
 * baseline while the baseline shows. The same function while the path and
 * the scale stay, so drawn bars are not drawn again; a new path draws again
 * only the rows in the page, and a row that mounts later asks for its role.
 */
function useBarTemplate(look: ChartLook, path: PathRoles | null | undefined, pixelsPerDay: number) {
  return useMemo(
    () => (task: GanttTaskRow, width: number) => {
      const role = path?.get(task.id);
      const style = role ? look.taskPathStyles[role] : undefined;
      return (
        <BarTemplate
          task={task}
          width={width}
          ring={role && style ? { role, color: style.color, width: style.ring } : null}
          baseline={baselinePlace(task, pixelsPerDay)}
        />
      );
    },
    [look, path, pixelsPerDay],
  );
}

type CustomField = ReturnType<EditSessionHandle['model']['facts']>['customFields'][number];

/** The columns with what a custom field's cell needs: its type and choices. */
function withFieldKinds(columns: ColumnDef[], fields: readonly CustomField[]): TaskColumn[] {
  const byId = new Map(fields.map((f) => [f.fieldId, f]));
  return columns.map((c) => {
    const field = c.fieldId === undefined ? undefined : byId.get(c.fieldId);
    return field ? { ...c, fieldType: field.fieldType, choices: field.choices } : c;
  });
}

/** Shown columns (ids, order and widths as the core answers them) with their own kinds again. */
function withFieldKindsOf(shown: ColumnDef[], columns: readonly TaskColumn[]): TaskColumn[] {
  const byId = new Map(columns.map((c) => [c.id, c]));
  return shown.map((c) => ({ ...byId.get(c.id), ...c }));
}
