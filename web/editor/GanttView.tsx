// The editor's main view: the task table beside the timeline, or the table on
// its own ("Task sheet"). It configures our chart component from the plan's
// rows, lets it change nothing by itself (every final action is refused and
// turned into one edit for the editor), keeps the component's selection and
// the editor's in step, and adds row movement, range selection, panning and
// the Today and baseline-finish lines.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { GanttChart } from './gantt/GanttChart';
import type { DisplayMode, KitAction, KitApi, KitColumn, KitLink } from './gantt/kit';
import { dayToX, type ScaleState } from './gantt/layout';
import { CellContext, TaskCell, type RowCommand, type TaskCellContext } from './cells';
import { AddTaskRow, ColumnFilterPopover, ColumnHeader, ColumnHeaderContext } from './columns';
import { BarTemplate, BarTooltip } from './bars';
import { viewKeyFor } from './viewKeys';
import {
  addLinkEdit,
  asOneStep,
  chartMenuOptions,
  columnsFor,
  dayOfDate,
  insertTaskEdit,
  moveTaskEdit,
  nonWorkingDayTest,
  paneWidthFor,
  pixelsPerDay,
  removeLinkEdit,
  shownColumns,
  sundayOfRows,
  taskUpdateEdits,
  timelineScaleConfig,
  tooltipContent,
  ROW_HEIGHT_PX,
  type ColumnFilter,
  type Day,
  type EditOperation,
  type GanttTaskRow,
  type PlanRows,
  type SortState,
  type TaskColumn,
  type TimelineScale,
  type ViewFlags,
} from './standIns';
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
  sort: SortState;
  filters: Readonly<Record<string, ColumnFilter>>;
  onSort(columnId: string): void;
  onFilter(columnId: string, filter: ColumnFilter | null): void;
  onWidths(widths: Record<string, number>): void;
  paneWidth: number | null;
  onPaneWidth(width: number): void;
}

export interface GanttViewProps {
  plan: PlanRows;
  scale: TimelineScale;
  zoomWidth: number | null;
  locale?: string;
  editing: GanttEditing;
  view?: ViewFlags;
  /** The rows after the editor's find, filters and sort; none: all the plan's rows. */
  rows?: readonly GanttTaskRow[];
  forceOpen?: boolean;
  displayMode: 'all' | 'grid';
  onDisplayModeChange?: (mode: DisplayMode) => void;
  columnView: ColumnView;
  outline?: { open: boolean; seq: number } | null;
  reveal?: { uid: string; seq: number } | null;
  baselineName?: string;
  /** The latest baseline finish plus one day, when the baseline is shown. */
  baselineFinish?: Day | null;
  /** Today, for the Today line (tests fix it). */
  today?: Day;
}

const PANE_DEBOUNCE_MS = 180;

export function GanttView(props: GanttViewProps) {
  const { plan, editing, columnView } = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const kit = useRef<KitApi | null>(null);
  const [openOverrides, setOpenOverrides] = useState<ReadonlyMap<string, boolean>>(new Map());
  const [filterOpenFor, setFilterOpenFor] = useState<string | null>(null);
  const [measuredWidth, setMeasuredWidth] = useState<number | null>(null);
  const range = useRef<{ anchor: string; edge: string } | null>(null);
  const lastColumn = useRef('text');
  const syncing = useRef(false);
  const keyboardRange = useRef(false);
  const swallowClick = useRef(false);
  const latest = useRef(props);
  latest.current = props;

  // Rows with the view's open states.
  const rows = props.rows ?? plan.rows;
  // Looked up on demand (drags, selection, focus): made once per rows value.
  const byId = useRef<{ rows: readonly GanttTaskRow[]; map: Map<string, GanttTaskRow> } | null>(null);
  const rowsById = (): Map<string, GanttTaskRow> => {
    if (byId.current?.rows !== rows) byId.current = { rows, map: new Map(rows.map((r) => [r.id, r])) };
    return byId.current.map;
  };
  const links = useMemo<KitLink[]>(() => {
    if (!props.rows) return plan.links;
    const shown = rowsById();
    return plan.links.filter((l) => shown.has(l.source) && shown.has(l.target));
  }, [plan.links, props.rows]);
  const isOpen = (r: GanttTaskRow) => (props.forceOpen ? true : (openOverrides.get(r.id) ?? r.open));

  // Columns: recomputed when the plan's columns or the column state change.
  const taskColumns = useMemo(() => columnsFor(plan), [plan.hasResources, plan.customFields]);
  const shown = useMemo(
    () => shownColumns(taskColumns, columnView.widths, columnView.hidden, columnView.order),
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

  // Scale.
  const config = useMemo(() => timelineScaleConfig(props.scale, props.locale), [props.scale, props.locale]);
  const columnWidth = props.zoomWidth ?? config.cellWidth;
  const ppd = pixelsPerDay(props.scale, columnWidth);
  const start = useMemo(
    () => (props.scale === 'Week' ? sundayOfRows(plan.rows) : null),
    [props.scale, plan.rows],
  );
  const highlight = useMemo(
    () => nonWorkingDayTest(plan.calendar, props.scale),
    [plan.calendar, props.scale],
  );

  // The table pane: the stored width, else the columns' sum, kept so the chart has room.
  const tableWidth = shown.reduce((sum, c) => sum + c.width, 0);
  const gridWidth = paneWidthFor(columnView.paneWidth ?? tableWidth, measuredWidth);
  useLayoutEffect(() => {
    const el = rootRef.current!;
    const observer = new ResizeObserver(() => setMeasuredWidth(el.clientWidth));
    observer.observe(el);
    setMeasuredWidth(el.clientWidth);
    return () => observer.disconnect();
  }, []);

  const paneTimer = useRef(0);
  useEffect(() => () => window.clearTimeout(paneTimer.current), []);

  const intercept = (action: KitAction<GanttTaskRow>): boolean => {
    const { editing: ed, columnView: cv } = latest.current;
    switch (action.type) {
      case 'show-editor':
        ed.onOpenDetails(action.id);
        return false;
      case 'add-task':
        ed.onEdit(insertTaskEdit(action));
        return false;
      case 'drag-task': {
        const row = rowsById().get(action.id);
        return !!row && !row.isSummary;
      }
      case 'update-task': {
        if (action.inProgress) return true;
        const edit = asOneStep(
          taskUpdateEdits({ ...action, task: action.task }, rowsById(), plan.calendar, 'day'),
        );
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'move-task': {
        if (cv.sort) {
          ed.notify('Clear the sort to move rows by dragging.');
          return false;
        }
        if (action.inProgress) return true;
        const edit = moveTaskEdit(action);
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'add-link': {
        const edit = addLinkEdit(action.link);
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'delete-link': {
        const edit = removeLinkEdit(action, links);
        if (edit) ed.onEdit(edit);
        return false;
      }
      case 'change-display-mode':
        latest.current.onDisplayModeChange?.(action.mode);
        return true;
      case 'resize-column':
        if (Object.keys(action.widths).length) cv.onWidths(action.widths);
        return true;
      case 'resize-grid':
        window.clearTimeout(paneTimer.current);
        paneTimer.current = window.setTimeout(() => {
          if (Number.isFinite(action.width) && action.width >= 240) cv.onPaneWidth(Math.round(action.width));
        }, PANE_DEBOUNCE_MS);
        return true;
      case 'select-task':
        if (!syncing.current) {
          if (action.selection.length) ed.onSelectMany(action.selection);
          else ed.onSelect(null);
        }
        return true;
      case 'open-task':
        setOpenOverrides((m) => new Map(m).set(action.id, action.open));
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
    if (!uid || !rowsById().has(uid)) return;
    editing.onSelect(uid);
    kit.current?.select(uid, { scroll: true });
  }, [editing.focusUid]);

  // Outline commands and reveal requests.
  useEffect(() => {
    if (!props.outline) return;
    const open = props.outline.open;
    setOpenOverrides(new Map(rows.filter((r) => r.open !== undefined).map((r) => [r.id, open])));
  }, [props.outline?.seq]);
  useEffect(() => {
    if (!props.reveal) return;
    const closed: string[] = [];
    for (let p = plan.parentOf.get(props.reveal.uid); p; p = plan.parentOf.get(p)) {
      const r = rowsById().get(p);
      if (r && isOpen(r) === false) closed.push(p);
    }
    if (closed.length) setOpenOverrides((m) => new Map([...m, ...closed.map((c) => [c, true] as const)]));
    const uid = props.reveal.uid;
    requestAnimationFrame(() => kit.current?.scrollToRow(uid));
  }, [props.reveal?.seq]);

  // Keyboard on the root: row movement and range selection.
  const focusRowCell = (uid: string, tries = 10) => {
    const el = kit.current?.rowElement(uid);
    const cell = el?.querySelector<HTMLElement>(
      `[data-column="${CSS.escape(lastColumn.current)}"] input, [data-column="${CSS.escape(lastColumn.current)}"] button`,
    );
    if (cell) {
      cell.focus();
      if (cell instanceof HTMLInputElement && cell.type !== 'date') cell.select();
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
      onEdit: (e) => latest.current.editing.onEdit(e),
      onSelect: (uid) => {
        if (!selectionEquals([uid])) latest.current.editing.onSelect(uid);
      },
      get minutesPerDay() {
        return latest.current.plan.minutesPerDay;
      },
      get rowNumberToUid() {
        return latest.current.plan.rowNumberToUid;
      },
      get focusUid() {
        return latest.current.editing.focusUid;
      },
      onFocusConsumed: () => latest.current.editing.onFocusConsumed(),
      notify: (m) => latest.current.editing.notify(m),
      get resources() {
        return latest.current.plan.resources;
      },
      onCommand: (c, uid) => latest.current.editing.onCommand(c, uid),
      get rowMenuShortcuts() {
        return latest.current.editing.rowMenuShortcuts;
      },
      locale: props.locale,
    }),
    [],
  );
  const headerContext = useMemo(
    () => ({
      sort: columnView.sort,
      filters: columnView.filters,
      onSort: columnView.onSort,
      filterOpenFor,
      openFilter: setFilterOpenFor,
    }),
    [columnView.sort, columnView.filters, columnView.onSort, filterOpenFor],
  );

  const today = props.today ?? dayOfDate(new Date());
  const markers = useMemo(() => {
    const list: { key: string; day: Day; label: string; tone?: string }[] = [
      { key: 'today', day: today, label: 'Today' },
    ];
    if (props.view?.baseline && props.baselineFinish != null) {
      list.push({
        key: 'baseline-finish',
        day: props.baselineFinish,
        label: props.baselineName ? `${props.baselineName} finish` : 'Baseline finish',
        tone: 'baseline',
      });
    }
    return list;
  }, [today, props.view?.baseline, props.baselineFinish, props.baselineName]);
  const chartOverlay = (scale: ScaleState, height: number) => (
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
  );
  const headerOverlay = (scale: ScaleState) => (
    <div class="vr-marker-labels">
      {markers.map((m) => (
        <span
          key={m.key}
          class={`vr-marker-label${m.tone === 'baseline' ? ' vr-marker-baseline' : ''}`}
          style={{ transform: `translateX(${Math.round(dayToX(m.day, scale))}px)` }}
        >
          {m.label}
        </span>
      ))}
    </div>
  );

  const nameOf = (uid: string) => rowsById().get(uid)?.text;
  const tooltip = (target: { task: GanttTaskRow } | { link: KitLink }) => {
    const tip = tooltipContent(target, nameOf, true);
    return tip ? <BarTooltip tip={tip} /> : null;
  };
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
      style={{ '--vr-col': `${columnWidth}px`, '--vr-row': `${ROW_HEIGHT_PX}px` }}
      onKeyDown={onKeyDown}
      onPointerDownCapture={onPointerDownCapture}
      onClickCapture={onClickCapture}
      onFocusIn={onFocusIn}
    >
      <CellContext.Provider value={cellContext}>
        <ColumnHeaderContext.Provider value={headerContext}>
          <GanttChart<GanttTaskRow>
            key={props.scale}
            tasks={rows}
            openOverrides={openOverrides}
            forceOpen={props.forceOpen}
            links={links}
            columns={kitColumns}
            scales={config.scales}
            cellWidth={props.scale === 'Week' ? columnWidth / 7 : columnWidth}
            pixelsPerDay={ppd}
            cellHeight={ROW_HEIGHT_PX}
            gridWidth={gridWidth}
            displayMode={props.displayMode}
            start={start}
            readonly={false}
            barTemplate={(task, width) => <BarTemplate task={task} width={width} />}
            highlightDay={highlight}
            tooltip={tooltip}
            contextMenu={chartMenuOptions}
            intercept={intercept}
            chartOverlay={chartOverlay}
            headerOverlay={headerOverlay}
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
          onChange={(f) => columnView.onFilter(filterColumn.id, f)}
          onClose={() => setFilterOpenFor(null)}
        />
      )}
    </div>
  );
}

export type { TaskColumn };
