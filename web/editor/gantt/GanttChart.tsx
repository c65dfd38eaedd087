// Our Gantt chart component: a task table beside a timeline, in ONE scroller,
// so rows and bars can never drift apart. Only the rows in view (plus a few
// above and below) are in the page, keyed by uid; a spacer gives the full
// height. Scale cells and links are drawn only where they cross the view;
// grid lines and shading are CSS gradients. A drag moves only the dragged
// element and ends in one event the view may refuse (kit.ts).
import { memo } from 'preact/compat';
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  dayRunsGradient,
  dayToX,
  dropMode,
  linesGradient,
  linkPath,
  linkSides,
  linkTypeOf,
  listedIndices,
  sameOutline,
  rowWindow,
  scaleCells,
  sundayOnOrBefore,
  type PlacedLink,
  type ScaleState,
} from './layout';
import type { DragMode, KitApi, KitColumn, KitLink, KitSettings, KitTask } from './kit';
import './gantt.css';

const OVERSCAN = 8;
const HEADER_ROW_PX = 36;
const BAR_HEIGHT = 22;
const LINE_COLOR = '#e2e8f0';
const SHADE_COLOR = '#eaeff5';

interface Props<T extends KitTask> extends KitSettings<T> {
  onReady?: (api: KitApi) => void;
}

interface Outline {
  /** Indices of the listed rows in the tasks. */
  order: number[];
  /** Listed position of a row id. */
  indexOf: Map<string, number>;
  /** Task index of a row id. */
  taskIndex: Map<string, number>;
  hasChildren: Set<string>;
}

function useOutline(
  tasks: readonly KitTask[],
  overrides: ReadonlyMap<string, boolean> | undefined,
  forceOpen: boolean | undefined,
): Outline {
  const last = useRef<{
    tasks: readonly KitTask[];
    overrides: unknown;
    forceOpen: unknown;
    outline: Outline;
  } | null>(null);
  const prev = last.current;
  if (
    prev &&
    prev.overrides === overrides &&
    prev.forceOpen === forceOpen &&
    sameOutline(prev.tasks, tasks)
  ) {
    prev.tasks = tasks;
    return prev.outline;
  }
  const order = listedIndices(tasks, { overrides: overrides ?? new Map(), forceOpen: !!forceOpen });
  const outline: Outline = {
    order,
    indexOf: new Map(order.map((t, i) => [tasks[t]!.id, i])),
    taskIndex: new Map(tasks.map((t, i) => [t.id, i])),
    hasChildren: new Set(tasks.map((t) => t.parent).filter(Boolean)),
  };
  last.current = { tasks, overrides, forceOpen, outline };
  return outline;
}

interface View {
  top: number;
  left: number;
  width: number;
  height: number;
}

export function GanttChart<T extends KitTask>(props: Props<T>) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const chartRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ top: 0, left: 0, width: 1200, height: 800 });
  const [selection, setSelectionState] = useState<ReadonlySet<string>>(new Set());
  const anchor = useRef<string | null>(null);
  const [pinned, setPinned] = useState<string | null>(null);
  const [widths, setWidths] = useState<Record<string, number> | null>(null);
  const [gridWidthLive, setGridWidthLive] = useState<number | null>(null);
  const [mode, setMode] = useState(props.displayMode);
  const [tip, setTip] = useState<{ x: number; y: number; content: ComponentChildren } | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const [chosenLink, setChosenLink] = useState<{ id: string; x: number; y: number } | null>(null);
  const [drop, setDrop] = useState<{ index: number; mode: 'before' | 'after' | 'child' } | null>(null);
  const [drawing, setDrawing] = useState<{ x1: number; y1: number; x2: number; y2: number } | null>(null);
  useEffect(() => setMode(props.displayMode), [props.displayMode]);

  const rowH = props.cellHeight;
  const headerH = props.scales.length * HEADER_ROW_PX;
  // The outline (which rows are listed, where each sits) changes with rows
  // added, moved or collapsed; an edit that only changes values keeps it, so
  // an edit on a large plan does not make the lookups again.
  const outline = useOutline(props.tasks, props.openOverrides, props.forceOpen);
  const { indexOf, hasChildren } = outline;
  const listed = useMemo(() => outline.order.map((i) => props.tasks[i]!), [outline, props.tasks]);
  const openOf = (task: T) =>
    task.open === undefined
      ? undefined
      : props.forceOpen
        ? true
        : (props.openOverrides?.get(task.id) ?? task.open);
  const taskById = (id: string) => {
    const i = outline.taskIndex.get(id);
    return i === undefined ? undefined : props.tasks[i];
  };

  // The time axis: the view's start, else a week before the earliest bar;
  // it runs a month past the latest and at least across the viewport.
  const scale = useMemo<ScaleState>(() => {
    let min = Infinity;
    for (const t of props.tasks) min = Math.min(min, t.start);
    const first = props.start ?? (Number.isFinite(min) ? sundayOnOrBefore(min - 7) : 0);
    return { start: first, unit: 'day', pixelsPerDay: props.pixelsPerDay };
  }, [props.tasks, props.start, props.pixelsPerDay]);
  const lastDay = useMemo(() => {
    let max = scale.start;
    for (const t of props.tasks) max = Math.max(max, t.end);
    return max + 35;
  }, [props.tasks, scale.start]);

  const columns = useMemo(
    () => props.columns.map((c) => (widths?.[c.id] ? { ...c, width: widths[c.id]! } : c)),
    [props.columns, widths],
  );
  useEffect(() => setWidths(null), [props.columns]);
  const tableWidth = columns.reduce((sum, c) => sum + c.width, 0);
  const gridWidth =
    mode === 'grid'
      ? Math.max(view.width, tableWidth)
      : mode === 'chart'
        ? 0
        : (gridWidthLive ?? props.gridWidth);
  const chartWidth = mode === 'grid' ? 0 : Math.max(dayToX(lastDay, scale), view.width - gridWidth, 0);
  const bodyHeight = listed.length * rowH;

  // Scrolling: one passive listener, one state update per animation frame.
  useLayoutEffect(() => {
    const el = scrollRef.current!;
    let frame = 0;
    const read = () => {
      frame = 0;
      setView({ top: el.scrollTop, left: el.scrollLeft, width: el.clientWidth, height: el.clientHeight });
    };
    const onScroll = () => {
      if (!frame) frame = requestAnimationFrame(read);
      setMenu(null);
      setTip(null);
    };
    read();
    el.addEventListener('scroll', onScroll, { passive: true });
    const observer = new ResizeObserver(() => {
      if (!frame) frame = requestAnimationFrame(read);
    });
    observer.observe(el);
    return () => {
      el.removeEventListener('scroll', onScroll);
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, []);

  const bodyTop = Math.max(0, view.top);
  const win = rowWindow(bodyTop, view.height - headerH, rowH, listed.length, OVERSCAN);
  const mounted = useMemo(() => {
    const out: number[] = [];
    for (let i = win.first; i <= win.last; i += 1) out.push(i);
    const pinIndex = pinned === null ? -1 : (indexOf.get(pinned) ?? -1);
    if (pinIndex >= 0 && (pinIndex < win.first || pinIndex > win.last)) out.push(pinIndex);
    return out;
  }, [win.first, win.last, pinned, indexOf]);

  // Visible days (with a screen of margin so small scrolls redraw nothing).
  const chartLeft = Math.max(0, view.left);
  const visibleWidth = Math.max(0, view.width - gridWidth);
  const dayFrom = Math.floor(scale.start + Math.max(0, chartLeft - visibleWidth) / scale.pixelsPerDay);
  const dayTo = Math.ceil(scale.start + (chartLeft + 2 * visibleWidth) / scale.pixelsPerDay);
  const bandFrom = Math.floor(dayFrom / 64) * 64;
  const bandTo = Math.ceil(dayTo / 64) * 64 + 64;
  const headerCells = useMemo(
    () => props.scales.map((row) => ({ row, cells: scaleCells(row.unit, bandFrom, bandTo, scale) })),
    [props.scales, bandFrom, bandTo, scale],
  );
  const bandX = dayToX(bandFrom, scale);
  const background = useMemo(() => {
    const finest = headerCells[headerCells.length - 1]?.cells ?? [];
    const lines = linesGradient(
      finest.map((c) => c.x),
      LINE_COLOR,
      bandX,
    );
    const shade = props.highlightDay
      ? dayRunsGradient(props.highlightDay, bandFrom, bandTo, scale, SHADE_COLOR, bandX)
      : 'none';
    return [lines, shade].filter((g) => g !== 'none').join(', ') || 'none';
  }, [headerCells, props.highlightDay, bandFrom, bandTo, scale, bandX]);

  // Links placed on listed rows: which rows they join follows the outline;
  // their ends are read from the rows when they are drawn.
  const linkRows = useMemo(() => {
    const out: { id: string; fromRow: number; toRow: number; fromStart: boolean; toStart: boolean }[] = [];
    for (const link of props.links) {
      const from = indexOf.get(link.source);
      const to = indexOf.get(link.target);
      if (from === undefined || to === undefined) continue;
      out.push({ id: link.id, fromRow: from, toRow: to, ...linkSides(link.type) });
    }
    return out;
  }, [props.links, indexOf]);
  const paths = useMemo(() => new Map<string, string>(), [linkRows, rowH, scale]);
  const pathOf = (l: PlacedLink) => {
    const key = `${l.id} ${l.x1} ${l.x2}`;
    let d = paths.get(key);
    if (d === undefined) paths.set(key, (d = linkPath(l, rowH, 0, 0)));
    return d;
  };
  // Links in the chart's own coordinates: a link's path stays as it is while
  // the view scrolls; only links coming into or leaving the view change.
  const shownLinks = useMemo(() => {
    const out: { id: string; d: string }[] = [];
    for (const l of linkRows) {
      if (Math.max(l.fromRow, l.toRow) < win.first || Math.min(l.fromRow, l.toRow) > win.last) continue;
      const a = listed[l.fromRow]!;
      const b = listed[l.toRow]!;
      const x1 = dayToX(l.fromStart ? a.start : a.end, scale);
      const x2 = dayToX(l.toStart ? b.start : b.end, scale);
      out.push({ id: l.id, d: pathOf({ ...l, x1, x2 }) });
    }
    return out;
  }, [linkRows, listed, win.first, win.last, rowH, scale]);

  // Selection.
  const select = (id: string, options: { toggle?: boolean; range?: boolean; scroll?: boolean } = {}) => {
    const { selection: current, indexOf: index, listed: rows } = latest.current;
    let next: Set<string>;
    let nextAnchor = anchor.current;
    if (options.range && anchor.current !== null && index.has(anchor.current)) {
      const a = index.get(anchor.current)!;
      const b = index.get(id) ?? a;
      next = new Set(rows.slice(Math.min(a, b), Math.max(a, b) + 1).map((r) => r.id));
    } else if (options.toggle) {
      next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      nextAnchor = id;
    } else {
      next = new Set([id]);
      nextAnchor = id;
    }
    const ok = props.intercept({
      type: 'select-task',
      id,
      toggle: !!options.toggle,
      range: !!options.range,
      selection: rows.filter((r) => next.has(r.id)).map((r) => r.id),
    });
    if (!ok) return;
    anchor.current = nextAnchor;
    latest.current.selection = next;
    setSelectionState(next);
    if (options.scroll) scrollRowIntoView(id);
  };

  const scrollRowIntoView = (id: string) => {
    const el = scrollRef.current;
    const index = indexOf.get(id);
    if (!el || index === undefined) return;
    const top = index * rowH;
    const viewH = el.clientHeight - headerH;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + rowH > el.scrollTop + viewH) el.scrollTop = top + rowH - viewH;
  };

  const api = useRef<KitApi | null>(null);
  const latest = useRef({ listed, indexOf, selection, scale });
  latest.current = { listed, indexOf, selection, scale };
  if (!api.current) {
    api.current = {
      select: (id, options) => select(id, options),
      setSelection: (ids, options) => {
        latest.current.selection = new Set(ids);
        setSelectionState(latest.current.selection);
        anchor.current = ids[0] ?? null;
        if (options?.scroll) scrollRowIntoView(options.scroll);
      },
      getSelection: () =>
        latest.current.listed.filter((r) => latest.current.selection.has(r.id)).map((r) => r.id),
      listed: () => latest.current.listed.map((r) => r.id),
      indexOf: (id) => latest.current.indexOf.get(id) ?? -1,
      scrollToRow: (id) => scrollRowIntoView(id),
      scroller: () => scrollRef.current,
      chartArea: () => chartRef.current,
      scale: () => latest.current.scale,
      setDisplayMode: (m) => setMode(m),
      rowElement: (id) =>
        scrollRef.current?.querySelector<HTMLElement>(`.vr-gk-row[data-id="${CSS.escape(id)}"]`) ?? null,
    };
  }
  // The api closes over the latest render through refs and this one rebinding.
  api.current.select = (id, options) => select(id, options);
  api.current.scrollToRow = (id) => scrollRowIntoView(id);
  useEffect(() => props.onReady?.(api.current!), []);

  // Keep the focused row mounted while it is scrolled away.
  const onFocusIn = (event: FocusEvent) => {
    const row = (event.target as HTMLElement).closest<HTMLElement>('[data-id]');
    if (row) setPinned(row.dataset.id!);
  };
  const onFocusOut = (event: FocusEvent) => {
    const next = event.relatedTarget as HTMLElement | null;
    const row = next?.closest<HTMLElement>('[data-id]');
    setPinned(row && scrollRef.current?.contains(row) ? row.dataset.id! : null);
  };

  const rowAt = (target: EventTarget | null) => {
    const el = (target as HTMLElement | null)?.closest<HTMLElement>('[data-id]');
    return el && scrollRef.current?.contains(el) ? el.dataset.id! : null;
  };
  const isControl = (target: EventTarget | null) =>
    !!(target as HTMLElement | null)?.closest('input, select, textarea, button, a, [role="button"]');

  const onClick = (event: MouseEvent) => {
    setMenu(null);
    const id = rowAt(event.target);
    if (!id || isControl(event.target) || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if ((event.target as HTMLElement).closest('.vr-gk-link')) return;
    setChosenLink(null);
    select(id);
  };
  const onDoubleClick = (event: MouseEvent) => {
    const id = rowAt(event.target);
    if (!id || isControl(event.target)) return;
    props.intercept({ type: 'show-editor', id });
  };
  const onContextMenu = (event: MouseEvent) => {
    const id = rowAt(event.target);
    if (!id || isControl(event.target) || !props.contextMenu.length) return;
    event.preventDefault();
    setMenu({ x: event.clientX, y: event.clientY, id });
  };

  // Tooltips: built on hover, one box for the whole chart.
  const tipTimer = useRef(0);
  const onPointerOver = (event: PointerEvent) => {
    if (dragging.current) return;
    const el = event.target as HTMLElement;
    const bar = el.closest<HTMLElement>('.vr-gk-bar');
    const link = el.closest<SVGElement>('.vr-gk-link');
    window.clearTimeout(tipTimer.current);
    if (!bar && !link) {
      setTip(null);
      return;
    }
    const x = event.clientX;
    const y = event.clientY;
    tipTimer.current = window.setTimeout(() => {
      const target = bar
        ? taskById(bar.dataset.id!)
          ? { task: taskById(bar.dataset.id!)! }
          : null
        : props.links.find((l) => l.id === link!.dataset.id)
          ? { link: props.links.find((l) => l.id === link!.dataset.id)! }
          : null;
      const content = target ? props.tooltip(target) : null;
      setTip(content ? { x, y, content } : null);
    }, 350);
  };
  const onPointerLeave = () => {
    window.clearTimeout(tipTimer.current);
    setTip(null);
  };

  // Bar drags: pointer capture on the bar, a transform while it moves, one
  // final update at the end.
  const dragging = useRef(false);
  const startBarDrag = (event: PointerEvent, task: T, dragMode: DragMode) => {
    if (event.button !== 0 || props.readonly) return;
    event.stopPropagation();
    if (!props.intercept({ type: 'drag-task', id: task.id, mode: dragMode })) return;
    const bar = (event.currentTarget as HTMLElement).closest<HTMLElement>('.vr-gk-bar')!;
    const fill = bar.querySelector<HTMLElement>('.vr-gk-progress-handle');
    const x0 = event.clientX;
    const width0 = bar.offsetWidth;
    const ppd = scale.pixelsPerDay;
    let units = 0;
    let progress = task.progress;
    let moved = false;
    bar.setPointerCapture(event.pointerId);
    dragging.current = true;
    setTip(null);
    const onMove = (e: PointerEvent) => {
      const dx = e.clientX - x0;
      if (!moved && Math.abs(dx) < 3) return;
      moved = true;
      bar.classList.add('vr-gk-dragging');
      if (dragMode === 'progress') {
        progress = Math.max(0, Math.min(100, Math.round(task.progress + (dx / Math.max(1, width0)) * 100)));
        bar.style.setProperty('--vr-gk-progress', `${progress}%`);
        if (fill) fill.style.left = `${progress}%`;
      } else if (dragMode === 'move') {
        bar.style.transform = `translateX(${dx}px)`;
      } else if (dragMode === 'end') {
        bar.style.width = `${Math.max(ppd, width0 + dx)}px`;
      } else {
        const shift = Math.min(dx, width0 - ppd);
        bar.style.transform = `translateX(${shift}px)`;
        bar.style.width = `${width0 - shift}px`;
      }
      const nextUnits = Math.round(dx / ppd);
      if (nextUnits !== units && dragMode !== 'progress') {
        units = nextUnits;
        props.intercept({
          type: 'update-task',
          id: task.id,
          task: {},
          diff: units,
          inProgress: true,
          fromDrag: true,
        });
      }
    };
    const finish = (e: PointerEvent, cancelled: boolean) => {
      bar.removeEventListener('pointermove', onMove);
      bar.removeEventListener('pointerup', onUp);
      bar.removeEventListener('pointercancel', onCancel);
      bar.classList.remove('vr-gk-dragging');
      bar.style.transform = '';
      bar.style.width = '';
      bar.style.removeProperty('--vr-gk-progress');
      if (fill) fill.style.left = '';
      dragging.current = false;
      if (!moved || cancelled) return;
      suppressClick.current = true;
      const dx = e.clientX - x0;
      units = Math.round(dx / ppd);
      if (dragMode === 'progress') {
        if (progress !== task.progress)
          props.intercept({
            type: 'update-task',
            id: task.id,
            task: { progress },
            inProgress: false,
            fromDrag: true,
          });
      } else if (dragMode === 'move') {
        if (units !== 0)
          props.intercept({
            type: 'update-task',
            id: task.id,
            task: { start: task.start, end: task.end },
            diff: units,
            inProgress: false,
            fromDrag: true,
          });
      } else if (units !== 0) {
        const end = dragMode === 'end' ? Math.max(task.start + 1, task.end + units) : task.end;
        const start = dragMode === 'start' ? Math.min(task.end - 1, task.start + units) : task.start;
        props.intercept({
          type: 'update-task',
          id: task.id,
          task: { start, end },
          inProgress: false,
          fromDrag: true,
        });
      }
    };
    const onUp = (e: PointerEvent) => finish(e, false);
    const onCancel = (e: PointerEvent) => finish(e, true);
    bar.addEventListener('pointermove', onMove);
    bar.addEventListener('pointerup', onUp);
    bar.addEventListener('pointercancel', onCancel);
  };
  const suppressClick = useRef(false);
  const onClickCapture = (event: MouseEvent) => {
    if (suppressClick.current) {
      suppressClick.current = false;
      event.stopPropagation();
    }
  };

  // Drawing a link: from a bar's side handle to another bar; the side under
  // the pointer's half of the target bar decides the link type.
  const startLinkDraw = (event: PointerEvent, task: T, fromStart: boolean) => {
    if (event.button !== 0 || props.readonly) return;
    event.stopPropagation();
    event.preventDefault();
    const handle = event.currentTarget as HTMLElement;
    const chart = chartRef.current!;
    const box = () => chart.getBoundingClientRect();
    const index = indexOf.get(task.id)!;
    const x1 = dayToX(fromStart ? task.start : task.end, scale);
    const y1 = index * rowH + rowH / 2;
    handle.setPointerCapture(event.pointerId);
    dragging.current = true;
    setTip(null);
    const onMove = (e: PointerEvent) => {
      const b = box();
      setDrawing({ x1, y1, x2: e.clientX - b.left, y2: e.clientY - b.top });
    };
    const onUp = (e: PointerEvent) => {
      handle.removeEventListener('pointermove', onMove);
      handle.removeEventListener('pointerup', onUp);
      handle.removeEventListener('pointercancel', onCancel);
      dragging.current = false;
      setDrawing(null);
      const under = document.elementFromPoint(e.clientX, e.clientY)?.closest<HTMLElement>('.vr-gk-bar');
      const targetId = under?.dataset.id;
      if (!targetId) return;
      const rect = under!.getBoundingClientRect();
      const toStart = e.clientX < rect.left + rect.width / 2;
      props.intercept({
        type: 'add-link',
        link: { source: task.id, target: targetId, type: linkTypeOf(fromStart, toStart) },
      });
    };
    const onCancel = () => {
      handle.removeEventListener('pointermove', onMove);
      handle.removeEventListener('pointerup', onUp);
      dragging.current = false;
      setDrawing(null);
    };
    handle.addEventListener('pointermove', onMove);
    handle.addEventListener('pointerup', onUp);
    handle.addEventListener('pointercancel', onCancel);
  };

  // Moving a row: from its drag grip in the table, dropped before, after or
  // into another row.
  const startRowMove = (event: PointerEvent, task: T) => {
    if (event.button !== 0 || props.readonly) return;
    if (!props.intercept({ type: 'move-task', id: task.id, inProgress: true })) return;
    event.preventDefault();
    const grip = event.currentTarget as HTMLElement;
    const scroller = scrollRef.current!;
    grip.setPointerCapture(event.pointerId);
    let target: { index: number; mode: 'before' | 'after' | 'child' } | null = null;
    const place = (e: PointerEvent) => {
      const y = e.clientY - scroller.getBoundingClientRect().top - headerH + scroller.scrollTop;
      const index = Math.floor(y / rowH);
      if (index < 0 || index >= latest.current.listed.length) return null;
      return { index, mode: dropMode(y - index * rowH, rowH) };
    };
    const onMove = (e: PointerEvent) => {
      target = place(e);
      setDrop(target);
    };
    const end = (commit: boolean) => {
      grip.removeEventListener('pointermove', onMove);
      grip.removeEventListener('pointerup', onUp);
      grip.removeEventListener('pointercancel', onCancel);
      setDrop(null);
      const targetRow = target ? latest.current.listed[target.index] : undefined;
      if (!commit || !targetRow || targetRow.id === task.id) return;
      props.intercept({
        type: 'move-task',
        id: task.id,
        target: targetRow.id,
        mode: target!.mode,
        inProgress: false,
      });
    };
    const onUp = () => end(true);
    const onCancel = () => end(false);
    grip.addEventListener('pointermove', onMove);
    grip.addEventListener('pointerup', onUp);
    grip.addEventListener('pointercancel', onCancel);
  };

  const toggleOpen = (task: T) => {
    props.intercept({ type: 'open-task', id: task.id, open: openOf(task) === false });
  };

  // Column and pane resizing.
  const startColumnResize = (event: PointerEvent, column: KitColumn<T>) => {
    event.preventDefault();
    event.stopPropagation();
    const handle = event.currentTarget as HTMLElement;
    handle.setPointerCapture(event.pointerId);
    const x0 = event.clientX;
    const base = Object.fromEntries(columns.map((c) => [c.id, c.width]));
    let next = base;
    const onMove = (e: PointerEvent) => {
      next = { ...base, [column.id]: Math.max(24, Math.min(900, Math.round(column.width + e.clientX - x0))) };
      setWidths(next);
    };
    const onUp = () => {
      handle.removeEventListener('pointermove', onMove);
      handle.removeEventListener('pointerup', onUp);
      if (next !== base) props.intercept({ type: 'resize-column', widths: next });
    };
    handle.addEventListener('pointermove', onMove);
    handle.addEventListener('pointerup', onUp);
  };
  const startPaneResize = (event: PointerEvent) => {
    event.preventDefault();
    const handle = event.currentTarget as HTMLElement;
    handle.setPointerCapture(event.pointerId);
    const x0 = event.clientX;
    const w0 = gridWidth;
    const onMove = (e: PointerEvent) => {
      const w = Math.max(120, w0 + e.clientX - x0);
      setGridWidthLive(w);
      props.intercept({ type: 'resize-grid', width: w });
    };
    const onUp = () => {
      handle.removeEventListener('pointermove', onMove);
      handle.removeEventListener('pointerup', onUp);
    };
    handle.addEventListener('pointermove', onMove);
    handle.addEventListener('pointerup', onUp);
  };
  useEffect(() => setGridWidthLive(null), [props.gridWidth]);

  // Rows are memoized: they get handlers that never change and reach the
  // latest render through a ref, so scrolling redraws only rows coming in.
  const live = useRef({ toggleOpen, startRowMove, startBarDrag, startLinkDraw });
  live.current = { toggleOpen, startRowMove, startBarDrag, startLinkDraw };
  const handlers = useMemo(
    () => ({
      toggle: (task: T) => live.current.toggleOpen(task),
      grip: (event: PointerEvent, task: T) => live.current.startRowMove(event, task),
      bar: (event: PointerEvent, task: T, dragMode: DragMode) =>
        live.current.startBarDrag(event, task, dragMode),
      link: (event: PointerEvent, task: T, fromStart: boolean) =>
        live.current.startLinkDraw(event, task, fromStart),
    }),
    [],
  );

  const showChart = mode !== 'grid';
  const showGrid = mode !== 'chart';
  const canvasWidth = gridWidth + chartWidth;

  return (
    <div class="vr-gk" data-display={mode} style={{ '--vr-gk-grid-w': `${gridWidth}px` }}>
      <div
        class="vr-gk-scroll"
        ref={scrollRef}
        onClickCapture={onClickCapture}
        onClick={onClick}
        onDblClick={onDoubleClick}
        onContextMenu={onContextMenu}
        onFocusIn={onFocusIn}
        onFocusOut={onFocusOut}
        onPointerOver={onPointerOver}
        onPointerLeave={onPointerLeave}
      >
        <div class="vr-gk-canvas" style={{ width: `${canvasWidth}px`, height: `${headerH + bodyHeight}px` }}>
          <div class="vr-gk-head" style={{ height: `${headerH}px`, width: `${canvasWidth}px` }}>
            {showGrid && (
              <div
                class="vr-gk-grid-head"
                role="row"
                style={{ width: `${gridWidth}px`, height: `${headerH}px` }}
              >
                {columns.map((c) => (
                  <div
                    key={c.id}
                    class={`vr-gk-hcell vr-gk-align-${c.align}`}
                    role="columnheader"
                    data-column={c.id}
                    style={{ width: `${c.width}px` }}
                  >
                    {c.header()}
                    <span
                      class="vr-gk-col-resize"
                      data-resize-for={c.id}
                      aria-hidden="true"
                      onPointerDown={(e) => startColumnResize(e, c)}
                    />
                  </div>
                ))}
              </div>
            )}
            {showChart && (
              <div class="vr-gk-scale" aria-hidden="true" style={{ width: `${chartWidth}px` }}>
                {headerCells.map(({ row, cells }, r) => (
                  <div
                    class={`vr-gk-scale-row${r === headerCells.length - 1 ? ' vr-gk-scale-fine' : ''}`}
                    key={r}
                    style={{ top: `${r * HEADER_ROW_PX}px` }}
                  >
                    {cells.map((c) => (
                      <div
                        class="vr-gk-scale-cell"
                        key={c.start}
                        style={{
                          transform: `translateX(${c.x}px)`,
                          width: `${c.width}px`,
                          // An upper cell's label stays in sight while its cell does.
                          paddingLeft:
                            r === 0 && headerCells.length > 1
                              ? `${Math.max(6, Math.min(chartLeft - c.x + 6, c.width - 120))}px`
                              : undefined,
                        }}
                      >
                        <span>{row.format(c.start)}</span>
                      </div>
                    ))}
                  </div>
                ))}
                {props.headerOverlay?.(scale)}
              </div>
            )}
          </div>
          <div class="vr-gk-body" style={{ height: `${bodyHeight}px` }}>
            {showGrid && (
              <div
                class="vr-gk-grid"
                role="treegrid"
                aria-label={props.label ?? 'Tasks'}
                aria-rowcount={listed.length + 1}
                aria-multiselectable="true"
                style={{ width: `${gridWidth}px`, height: `${bodyHeight}px` }}
              >
                {mounted.map((i) => {
                  const task = listed[i]!;
                  return (
                    <GridRow
                      key={task.id}
                      task={task}
                      index={i}
                      rowH={rowH}
                      columns={columns}
                      selected={selection.has(task.id)}
                      expandable={hasChildren.has(task.id)}
                      open={openOf(task) !== false}
                      extraClass={props.rowClass?.(task) ?? ''}
                      onToggle={handlers.toggle}
                      onGrip={handlers.grip}
                    />
                  );
                })}
                {drop && (
                  <div
                    class={`vr-gk-drop vr-gk-drop-${drop.mode}`}
                    style={{ top: `${drop.index * rowH}px`, height: `${rowH}px` }}
                  />
                )}
                {showChart && (
                  <div
                    class="vr-gk-pane-resize"
                    aria-hidden="true"
                    onPointerDown={startPaneResize}
                    style={{ height: `${bodyHeight}px` }}
                  />
                )}
              </div>
            )}
            {showChart && (
              <div
                class="vr-gk-chart"
                ref={chartRef}
                aria-hidden="true"
                style={{
                  width: `${chartWidth}px`,
                  height: `${bodyHeight}px`,
                  backgroundImage: background,
                  backgroundPosition: `${bandX}px 0`,
                  backgroundSize: `${dayToX(bandTo, scale) - bandX}px 100%`,
                  backgroundRepeat: 'no-repeat',
                }}
              >
                <div class="vr-gk-rowlines" />
                {mounted.map((i) => {
                  const task = listed[i]!;
                  return (
                    <ChartRow
                      key={task.id}
                      task={task}
                      index={i}
                      rowH={rowH}
                      x={dayToX(task.start, scale)}
                      width={(task.end - task.start) * scale.pixelsPerDay}
                      selected={selection.has(task.id)}
                      readonly={props.readonly}
                      template={props.barTemplate}
                      onBar={handlers.bar}
                      onLink={handlers.link}
                    />
                  );
                })}
                <svg class="vr-gk-links" width={chartWidth} height={bodyHeight}>
                  <defs>
                    <marker
                      id="vr-gk-arrow"
                      viewBox="0 0 8 8"
                      refX="7"
                      refY="4"
                      markerWidth="7"
                      markerHeight="7"
                      orient="auto"
                    >
                      <path d="M0 0 L8 4 L0 8 z" class="vr-gk-arrow" />
                    </marker>
                  </defs>
                  {shownLinks.map((l) => (
                    <g key={l.id}>
                      <path
                        class={`vr-gk-link${chosenLink?.id === l.id ? ' vr-gk-link-chosen' : ''}`}
                        data-id={l.id}
                        d={l.d}
                        marker-end="url(#vr-gk-arrow)"
                      />
                      <path
                        class="vr-gk-link-hit vr-gk-link"
                        data-id={l.id}
                        d={l.d}
                        onClick={(e) => {
                          const b = chartRef.current!.getBoundingClientRect();
                          setChosenLink({ id: l.id, x: e.clientX - b.left, y: e.clientY - b.top });
                        }}
                        onDblClick={() => props.intercept({ type: 'delete-link', id: l.id })}
                      />
                    </g>
                  ))}
                  {drawing && (
                    <line
                      class="vr-gk-link-draft"
                      x1={drawing.x1}
                      y1={drawing.y1}
                      x2={drawing.x2}
                      y2={drawing.y2}
                    />
                  )}
                </svg>
                {chosenLink && (
                  <button
                    type="button"
                    class="vr-gk-link-delete"
                    data-testid="link-delete"
                    aria-label="Delete link"
                    title="Delete link"
                    style={{ left: `${chosenLink.x}px`, top: `${chosenLink.y}px` }}
                    onClick={() => {
                      props.intercept({ type: 'delete-link', id: chosenLink.id });
                      setChosenLink(null);
                    }}
                  >
                    ×
                  </button>
                )}
                {props.chartOverlay?.(scale, bodyHeight)}
              </div>
            )}
          </div>
        </div>
      </div>
      {tip && (
        <div class="vr-gk-tip" style={{ left: `${tip.x + 14}px`, top: `${tip.y + 16}px` }}>
          {tip.content}
        </div>
      )}
      {menu && (
        <div
          class="vr-gk-menu"
          role="menu"
          style={{ left: `${menu.x}px`, top: `${menu.y}px` }}
          onPointerDown={(e) => e.stopPropagation()}
        >
          {props.contextMenu.map((entry) => (
            <button
              type="button"
              role="menuitem"
              key={entry.id}
              onClick={() => {
                setMenu(null);
                props.intercept({ type: 'context-menu-click', action: entry.id, id: menu.id });
              }}
            >
              {entry.text}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

interface GridRowProps<T extends KitTask> {
  task: T;
  index: number;
  rowH: number;
  columns: readonly KitColumn<T>[];
  selected: boolean;
  expandable: boolean;
  open: boolean;
  extraClass: string;
  onToggle: (task: T) => void;
  onGrip: (event: PointerEvent, task: T) => void;
}

const GridRow = memo(function GridRow<T extends KitTask>(props: GridRowProps<T>) {
  const { task } = props;
  return (
    <div
      class={`vr-gk-row${props.selected ? ' vr-gk-selected' : ''} ${props.extraClass}`}
      role="row"
      data-id={task.id}
      aria-level={task.depth + 1}
      aria-expanded={props.expandable ? props.open : undefined}
      aria-selected={props.selected}
      aria-rowindex={props.index + 2}
      style={{ transform: `translateY(${props.index * props.rowH}px)`, height: `${props.rowH}px` }}
    >
      {props.columns.map((c, i) => (
        <div
          key={c.id}
          role="gridcell"
          class={`vr-gk-cell vr-gk-align-${c.align}${c.tree ? ' vr-gk-tree' : ''}`}
          data-column={c.id}
          style={{ width: `${c.width}px` }}
          onPointerDown={i === 0 ? (e: PointerEvent) => props.onGrip(e, task) : undefined}
        >
          {c.tree && (
            <span class="vr-gk-indent" style={{ width: `${task.depth * 16 + 4}px` }}>
              {props.expandable && (
                <button
                  type="button"
                  class="vr-gk-toggle"
                  tabIndex={-1}
                  aria-label={props.open ? 'Collapse' : 'Expand'}
                  data-open={props.open}
                  onClick={(e) => {
                    e.stopPropagation();
                    props.onToggle(task);
                  }}
                >
                  <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
                    <path d="M3 2 L7 5 L3 8" />
                  </svg>
                </button>
              )}
            </span>
          )}
          {c.cell(task)}
        </div>
      ))}
    </div>
  );
}) as <T extends KitTask>(props: GridRowProps<T>) => preact.JSX.Element;

interface ChartRowProps<T extends KitTask> {
  task: T;
  index: number;
  rowH: number;
  x: number;
  width: number;
  selected: boolean;
  readonly: boolean;
  template: (task: T, width: number) => ComponentChildren;
  onBar: (event: PointerEvent, task: T, mode: DragMode) => void;
  onLink: (event: PointerEvent, task: T, fromStart: boolean) => void;
}

const ChartRow = memo(function ChartRow<T extends KitTask>(props: ChartRowProps<T>) {
  const { task } = props;
  const milestone = task.type === 'milestone';
  const summary = task.type === 'summary';
  const top = (props.rowH - BAR_HEIGHT) / 2;
  return (
    <div
      class={`vr-gk-crow${props.selected ? ' vr-gk-selected' : ''}`}
      data-id={task.id}
      style={{ transform: `translateY(${props.index * props.rowH}px)`, height: `${props.rowH}px` }}
    >
      <div
        class={`vr-gk-bar vr-gk-${task.type}`}
        data-id={task.id}
        style={{
          left: `${milestone ? props.x - BAR_HEIGHT / 2 : props.x}px`,
          width: `${milestone ? BAR_HEIGHT : Math.max(2, props.width)}px`,
          top: `${top}px`,
          height: `${BAR_HEIGHT}px`,
        }}
        onPointerDown={(e) => props.onBar(e, task, 'move')}
      >
        {props.template(task, props.width)}
        {!props.readonly && !summary && !milestone && (
          <>
            <span
              class="vr-gk-resize vr-gk-resize-start"
              onPointerDown={(e) => props.onBar(e, task, 'start')}
            />
            <span class="vr-gk-resize vr-gk-resize-end" onPointerDown={(e) => props.onBar(e, task, 'end')} />
            <span
              class="vr-gk-progress-handle"
              style={{ left: `${task.progress}%` }}
              onPointerDown={(e) => props.onBar(e, task, 'progress')}
            />
          </>
        )}
        {!props.readonly && (
          <>
            <span
              class="vr-gk-linker vr-gk-linker-start"
              onPointerDown={(e) => props.onLink(e, task, true)}
            />
            <span class="vr-gk-linker vr-gk-linker-end" onPointerDown={(e) => props.onLink(e, task, false)} />
          </>
        )}
      </div>
    </div>
  );
}) as <T extends KitTask>(props: ChartRowProps<T>) => preact.JSX.Element;
