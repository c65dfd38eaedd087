// Our Gantt chart component: a task table beside a timeline, in ONE scroller,
// so rows and bars can never drift apart. Only the rows in view (plus a few
// above and below) are in the page, keyed by uid; a spacer gives the full
// height. Rows are read by position from the view's row source as they come
// into view; scale cells and links are drawn only where they cross the view;
// grid lines and shading are CSS gradients. A drag moves only the dragged
// element and ends in one event the view may refuse (kit.ts).
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Day } from '../../core/days';
import {
  dayRunsGradient,
  dayToX,
  dropMode,
  linesGradient,
  LinkRowIndex,
  linkTypeOf,
  rowWindow,
  type ScaleState,
} from './layout';
import { bandLinks, LINK_FIELDS, LinkPaths, type BandLinks, type DrawnLink } from './linkBands';
import {
  ChartPainted,
  type DragMode,
  type KitApi,
  type KitColumn,
  type KitRows,
  type KitSettings,
  type KitTask,
} from './kit';
import { afterPaint } from '../../widgets/afterPaint';
import { pure } from './pure';
import './gantt.css';

/** Width of the outline toggle and its gap before the task's name. */
const TOGGLE_ROOM = 22;

const OVERSCAN = 8;
const HEADER_ROW_PX = 36;
const BAR_HEIGHT = 22;
const LINE_COLOR = '#e2e8f0';
const SHADE_COLOR = '#eaeff5';
// Days drawn beyond the view on each side, in bands of this many days, so a
// small horizontal scroll draws nothing new.
const BAND_DAYS = 64;
// The layers behind and over the rows (grid lines, shading, the links) are
// painted in bands of this many rows around the view, each band a layer of
// its own: a band the view keeps is never painted again, and one coming in
// lies a band away from what shows.
const LAYER_BAND_ROWS = 64;
// The links drawn are those that meet the rows around the view, in steps of
// this many rows: a scroll brings in a few links at a time, and always away
// from what shows (a link entering in view would make the engine draw again
// every row its path crosses).
const LINK_STEP_ROWS = 8;

interface Props<T extends KitTask> extends KitSettings<T> {
  onReady?: (api: KitApi) => void;
}

interface View {
  top: number;
  left: number;
  width: number;
  height: number;
}

// Long links are drawn in groups by their place in the rows' links, this
// many places a group: a step of the view that brings in or drops a few of
// the thousands a large plan has near the view draws those groups again only.
const LONG_GROUP_BITS = 8;

/**
 * The links drawn: those across many rows change seldom as the view moves,
 * so a step of the view draws again only the short ones and the groups of
 * long ones that changed.
 */
interface ShownLinks {
  short: DrawnLink[];
  long: Map<number, DrawnLink[]>;
}

function sameDrawnLinks(a: readonly DrawnLink[], b: readonly DrawnLink[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

export function GanttChart<T extends KitTask>(props: Props<T>) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const chartRef = useRef<HTMLDivElement>(null);
  // Until the first frame measures it, the scroller is taken as large as the
  // window: the first paint then holds every row it can show, and measuring
  // before it would lay the whole new page out once more.
  const [view, setView] = useState<View>(() => ({
    top: 0,
    left: 0,
    width: window.innerWidth,
    height: window.innerHeight,
  }));
  const [selection, setSelectionState] = useState<ReadonlySet<string>>(new Set());
  const anchor = useRef<string | null>(null);
  const [pinned, setPinned] = useState<string | null>(null);
  const [widths, setWidths] = useState<Record<string, number> | null>(null);
  const [gridWidthLive, setGridWidthLive] = useState<number | null>(null);
  const [mode, setMode] = useState(props.displayMode);
  const [tip, setTip] = useState<{ x: number; y: number; content: ComponentChildren } | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const [chosenLink, setChosenLink] = useState<{ index: number; x: number; y: number } | null>(null);
  const [drop, setDrop] = useState<{ index: number; mode: 'before' | 'after' | 'child' } | null>(null);
  const [drawing, setDrawing] = useState<{ x1: number; y1: number; x2: number; y2: number } | null>(null);
  useEffect(() => setMode(props.displayMode), [props.displayMode]);

  const rowH = props.cellHeight;
  const headerH = props.scales.length * HEADER_ROW_PX;
  const rows = props.rows;
  const count = rows.ids.length;
  const rowOf = (id: string): T | undefined => {
    const index = rows.indexOf(id);
    return index < 0 ? undefined : rows.row(index);
  };

  // The time axis runs over the view's span, and at least across the viewport.
  const scale = useMemo<ScaleState>(
    () => ({ start: props.span.start, unit: 'day', pixelsPerDay: props.pixelsPerDay }),
    [props.span.start, props.pixelsPerDay],
  );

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
  const chartWidth = mode === 'grid' ? 0 : Math.max(dayToX(props.span.end, scale), view.width - gridWidth, 0);
  const bodyHeight = count * rowH;

  // Scrolling: one passive listener, one state update per animation frame.
  // The size comes first from the resize observer, which the engine calls
  // once the new page is laid out: reading it in a frame callback before that
  // would lay the whole new page out an extra time, before its first paint.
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
    el.addEventListener('scroll', onScroll, { passive: true });
    const observer = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      read();
    });
    observer.observe(el);
    return () => {
      el.removeEventListener('scroll', onScroll);
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, []);

  // The first paint draws only the rows that show, without the parts that
  // show only under the pointer (a bar's handles, a row's actions); the rows
  // above and below and those parts come once it is on screen (a timer after
  // the next frame runs after its paint).
  const [painted, setPainted] = useState(false);
  useEffect(() => afterPaint(() => setPainted(true)), []);
  // A bar's handles (resize, progress, link) are made only in the chart row
  // under the pointer, where they can be reached: the rows a scroll brings in
  // make none. The row is kept while a drag or a drawn link goes on, so the
  // handle that holds the pointer stays.
  const [hotRow, setHotRow] = useState<string | null>(null);
  const bodyTop = Math.max(0, view.top);
  const win = rowWindow(bodyTop, view.height - headerH, rowH, count, painted ? OVERSCAN : 0);
  const pinIndex = pinned === null ? -1 : rows.indexOf(pinned);
  const mounted = useMemo(() => {
    const out: number[] = [];
    for (let i = win.first; i <= win.last; i += 1) out.push(i);
    if (pinIndex >= 0 && (pinIndex < win.first || pinIndex > win.last)) out.push(pinIndex);
    return out;
  }, [win.first, win.last, pinIndex]);
  rows.prepare(win.first, win.last + 1);

  // Visible days (with a screen of margin so small scrolls redraw nothing).
  const chartLeft = Math.max(0, view.left);
  const visibleWidth = Math.max(0, view.width - gridWidth);
  const dayFrom = Math.floor(scale.start + Math.max(0, chartLeft - visibleWidth) / scale.pixelsPerDay);
  const dayTo = Math.ceil(scale.start + (chartLeft + 2 * visibleWidth) / scale.pixelsPerDay);
  const bandFrom = Math.floor(dayFrom / BAND_DAYS) * BAND_DAYS;
  const bandTo = Math.ceil(dayTo / BAND_DAYS) * BAND_DAYS + BAND_DAYS;
  const headerCells = useMemo(
    () =>
      props.scales.map((row) =>
        row.cells(bandFrom, bandTo).map((c) => ({
          ...c,
          x: dayToX(c.start, scale),
          width: (c.end - c.start) * scale.pixelsPerDay,
        })),
      ),
    [props.scales, bandFrom, bandTo, scale],
  );
  const bandX = dayToX(bandFrom, scale);
  // The grid lines over the shading, as gradient layers across the days drawn.
  const background = useMemo(() => {
    const finest = headerCells[headerCells.length - 1] ?? [];
    const lines = linesGradient(
      finest.map((c) => c.x),
      LINE_COLOR,
      bandX,
    );
    const shaded = props.shading?.(bandFrom, bandTo);
    const shade = shaded ? dayRunsGradient(shaded, bandFrom, bandTo, scale, SHADE_COLOR, bandX) : 'none';
    return [lines, shade].filter((g) => g !== 'none');
  }, [headerCells, props.shading, bandFrom, bandTo, scale, bandX]);

  // Links between listed rows, as the rows' links give them (positions and
  // days). Only those whose rows meet the bands around the window are drawn;
  // a drawn link's path is made once per listing and scale.
  const links = useMemo(() => rows.links(), [rows]);
  const linkIndex = useMemo(() => new LinkRowIndex(links.data, LINK_FIELDS, count), [links, count]);
  const lastPaths = useRef<{ paths: LinkPaths; shown: ShownLinks } | null>(null);
  const linkFrom = (Math.floor(win.first / LINK_STEP_ROWS) - 1) * LINK_STEP_ROWS;
  const linkTo = (Math.floor(win.last / LINK_STEP_ROWS) + 2) * LINK_STEP_ROWS;
  // The chart's grid lines, shading and painted links cover the rows of the
  // bands around the view only: a painted layer as tall as a large plan costs
  // WebKit a redraw of all of it at every scroll step.
  const layerFrom = (Math.floor(win.first / LAYER_BAND_ROWS) - 1) * LAYER_BAND_ROWS;
  const layerTo = (Math.floor(win.last / LAYER_BAND_ROWS) + 2) * LAYER_BAND_ROWS;
  const linkNumbers = useMemo(
    () => ({ data: links.data, typeOf: (i: number) => links.linkAt(i).type }),
    [links],
  );
  const shownLinks = useMemo(() => {
    // A link whose numbers are those it had when last drawn keeps its path, so
    // an edit makes paths only for the links it moved.
    const last = lastPaths.current;
    const paths = LinkPaths.carry(last?.paths ?? null, linkNumbers, rowH, scale);
    const before = last && last.paths.rowH === rowH && last.paths.scale === scale ? last.shown : null;
    const short: DrawnLink[] = [];
    const long = new Map<number, DrawnLink[]>();
    linkIndex.shortMeeting(Math.max(0, linkFrom), linkTo, (i) => short.push(paths.get(i)));
    linkIndex.longMeeting(Math.max(0, linkFrom), linkTo, (i) => {
      const group = long.get(i >> LONG_GROUP_BITS);
      if (group) group.push(paths.get(i));
      else long.set(i >> LONG_GROUP_BITS, [paths.get(i)]);
    });
    // The very same list when nothing drawn changed: the links are then not even compared.
    for (const [g, group] of long) {
      const was = before?.long.get(g);
      if (was && sameDrawnLinks(was, group)) long.set(g, was);
    }
    const shown = { short: before && sameDrawnLinks(before.short, short) ? before.short : short, long };
    lastPaths.current = { paths, shown };
    return shown;
  }, [linkNumbers, linkIndex, rowH, scale, linkFrom, linkTo]);
  // The bands painted: those the view keeps keep their paint, and the links of
  // a band are worked out once, as it comes in.
  const bandFirst = Math.max(0, layerFrom) / LAYER_BAND_ROWS;
  const bandEnd = Math.max(bandFirst, Math.ceil(Math.min(count, layerTo) / LAYER_BAND_ROWS));
  const bandCache = useRef<{ paths: LinkPaths | null; bands: Map<number, BandLinks> }>({
    paths: null,
    bands: new Map(),
  });
  const bands = useMemo(() => {
    const paths = lastPaths.current!.paths;
    const cache = bandCache.current;
    const kept =
      cache.paths?.links === paths.links && cache.paths.rowH === rowH && cache.paths.scale === scale;
    const meeting = linkIndex.meeting.bind(linkIndex);
    const next = new Map<number, BandLinks>();
    for (let b = bandFirst; b < bandEnd; b += 1) {
      const before = cache.bands.get(b);
      if (kept && before) {
        next.set(b, before);
        continue;
      }
      const from = b * LAYER_BAND_ROWS;
      const made = bandLinks(paths, meeting, from, Math.min(count, from + LAYER_BAND_ROWS));
      // After an edit, a band whose links it did not move keeps its paint.
      const same = before && before.lines === made.lines && before.arrows === made.arrows;
      next.set(b, same ? before : made);
    }
    bandCache.current = { paths, bands: next };
    return next;
  }, [shownLinks, linkIndex, bandFirst, bandEnd, count, rowH, scale]);

  // Selection.
  const select = (id: string, options: { toggle?: boolean; range?: boolean; scroll?: boolean } = {}) => {
    const { selection: current, rows: listed } = latest.current;
    let next: Set<string>;
    let nextAnchor = anchor.current;
    const from = anchor.current === null ? -1 : listed.indexOf(anchor.current);
    if (options.range && from >= 0) {
      const to = listed.indexOf(id);
      const b = to < 0 ? from : to;
      next = new Set(listed.ids.slice(Math.min(from, b), Math.max(from, b) + 1));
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
      selection: inListedOrder(next, listed),
    });
    if (!ok) return;
    anchor.current = nextAnchor;
    latest.current.selection = next;
    setSelectionState(next);
    if (options.scroll) scrollRowIntoView(id);
  };

  const scrollRowIntoView = (id: string) => {
    const el = scrollRef.current;
    const index = latest.current.rows.indexOf(id);
    if (!el || index < 0) return;
    const top = index * rowH;
    const viewH = el.clientHeight - headerH;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + rowH > el.scrollTop + viewH) el.scrollTop = top + rowH - viewH;
  };

  const api = useRef<KitApi | null>(null);
  const latest = useRef({ rows, selection, scale });
  latest.current = { rows, selection, scale };
  if (!api.current) {
    api.current = {
      select: (id, options) => select(id, options),
      setSelection: (ids, options) => {
        latest.current.selection = new Set(ids);
        setSelectionState(latest.current.selection);
        anchor.current = ids[0] ?? null;
        if (options?.scroll) scrollRowIntoView(options.scroll);
      },
      getSelection: () => inListedOrder(latest.current.selection, latest.current.rows),
      listed: () => latest.current.rows.ids,
      indexOf: (id) => latest.current.rows.indexOf(id),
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
      const task = bar ? rowOf(bar.dataset.id!) : undefined;
      const target = task ? { task } : link ? { link: Number(link.dataset.link) } : null;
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
  const onChartPointerMove = (event: PointerEvent) => {
    if (dragging.current) return;
    const top = chartRef.current!.getBoundingClientRect().top;
    const id = latest.current.rows.ids[Math.floor((event.clientY - top) / rowH)] ?? null;
    if (id !== hotRow) setHotRow(id);
  };
  const onChartPointerLeave = () => {
    if (!dragging.current) setHotRow(null);
  };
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
            task: { startDay: task.startDay, endDay: task.endDay },
            diff: units,
            inProgress: false,
            fromDrag: true,
          });
      } else if (units !== 0) {
        const endDay = dragMode === 'end' ? Math.max(task.startDay + 1, task.endDay + units) : task.endDay;
        const startDay =
          dragMode === 'start' ? Math.min(task.endDay - 1, task.startDay + units) : task.startDay;
        props.intercept({
          type: 'update-task',
          id: task.id,
          task: { startDay, endDay },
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
    const index = rows.indexOf(task.id);
    const x1 = dayToX(fromStart ? task.startDay : task.endDay, scale);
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
      if (index < 0 || index >= latest.current.rows.ids.length) return null;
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
      const targetId = target ? latest.current.rows.ids[target.index] : undefined;
      if (!commit || !targetId || targetId === task.id) return;
      props.intercept({
        type: 'move-task',
        id: task.id,
        target: targetId,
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
    props.intercept({ type: 'open-task', id: task.id, open: task.open === false });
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
  const chooseLink = (event: MouseEvent, index: number) => {
    const b = chartRef.current!.getBoundingClientRect();
    setChosenLink({ index, x: event.clientX - b.left, y: event.clientY - b.top });
  };
  const deleteLink = (index: number) => props.intercept({ type: 'delete-link', index });
  const current = {
    toggleOpen,
    startRowMove,
    startBarDrag,
    startLinkDraw,
    startColumnResize,
    chooseLink,
    deleteLink,
  };
  const live = useRef(current);
  live.current = current;
  const handlers = useMemo(
    () => ({
      toggle: (task: T) => live.current.toggleOpen(task),
      grip: (event: PointerEvent, task: T) => live.current.startRowMove(event, task),
      bar: (event: PointerEvent, task: T, dragMode: DragMode) =>
        live.current.startBarDrag(event, task, dragMode),
      link: (event: PointerEvent, task: T, fromStart: boolean) =>
        live.current.startLinkDraw(event, task, fromStart),
      chooseLink: (event: MouseEvent, index: number) => live.current.chooseLink(event, index),
      deleteLink: (index: number) => void live.current.deleteLink(index),
    }),
    [],
  );

  const showChart = mode !== 'grid';
  const showGrid = mode !== 'chart';
  const canvasWidth = gridWidth + chartWidth;

  const chosenIndex = chosenLink?.index ?? -1;

  // The header draws again only when its columns, cells or horizontal place
  // change, never for a vertical scroll.
  const gridHead = useMemo(
    () =>
      showGrid && (
        <div class="vr-gk-grid-head" role="row" style={{ width: `${gridWidth}px`, height: `${headerH}px` }}>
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
                onPointerDown={(e) => live.current.startColumnResize(e, c)}
              />
            </div>
          ))}
        </div>
      ),
    [showGrid, columns, gridWidth, headerH],
  );
  const scaleHead = useMemo(
    () =>
      showChart && (
        <div class="vr-gk-scale" aria-hidden="true" style={{ width: `${chartWidth}px` }}>
          {headerCells.map((cells, r) => (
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
                  <span>{c.label}</span>
                </div>
              ))}
            </div>
          ))}
          {props.headerOverlay?.(scale)}
        </div>
      ),
    [showChart, headerCells, chartLeft, chartWidth, props.headerOverlay, scale],
  );

  const chart = (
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
            {gridHead}
            {scaleHead}
          </div>
          <div class="vr-gk-body" style={{ height: `${bodyHeight}px` }}>
            {showGrid && (
              <div
                class="vr-gk-grid"
                role="treegrid"
                aria-label={props.label ?? 'Tasks'}
                aria-rowcount={count + 1}
                aria-multiselectable="true"
                style={{ width: `${gridWidth}px`, height: `${bodyHeight}px` }}
              >
                {mounted.map((i) => {
                  const task = rows.row(i);
                  return (
                    <GridRow
                      key={task.id}
                      task={task}
                      index={i}
                      rowH={rowH}
                      columns={columns}
                      selected={selection.has(task.id)}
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
                onPointerMove={onChartPointerMove}
                onPointerLeave={onChartPointerLeave}
                style={{ width: `${chartWidth}px`, height: `${bodyHeight}px` }}
              >
                {[...bands].map(([b, paint]) => (
                  <ChartBand
                    key={b}
                    top={b * LAYER_BAND_ROWS * rowH}
                    height={(Math.min(count, (b + 1) * LAYER_BAND_ROWS) - b * LAYER_BAND_ROWS) * rowH}
                    width={chartWidth}
                    rowH={rowH}
                    background={background}
                    backgroundX={bandX}
                    backgroundWidth={dayToX(bandTo, scale) - bandX}
                    links={paint}
                  />
                ))}
                {mounted.map((i) => {
                  const task = rows.row(i);
                  return (
                    <ChartRow
                      key={task.id}
                      task={task}
                      index={i}
                      rowH={rowH}
                      x={dayToX(task.startDay, scale)}
                      width={(task.endDay - task.startDay) * scale.pixelsPerDay}
                      selected={selection.has(task.id)}
                      readonly={props.readonly}
                      handles={painted && hotRow === task.id}
                      template={props.barTemplate}
                      onBar={handlers.bar}
                      onLink={handlers.link}
                    />
                  );
                })}
                {/* The links' pointer lines paint nothing but the chosen link, and their
                    layer spans the body without moving or scaling: crossing into another
                    band does not lay its thousands of lines out again. */}
                <svg class="vr-gk-links" width={chartWidth} height={bodyHeight}>
                  {[...shownLinks.long, ['short', shownLinks.short] as const].map(([group, shown]) => (
                    <LinkLayer
                      key={group}
                      shown={shown}
                      ids={rows.ids}
                      data={links.data}
                      onChoose={handlers.chooseLink}
                      onDelete={handlers.deleteLink}
                    />
                  ))}
                  {chosenLink && chosenIndex < links.data.length / LINK_FIELDS && (
                    <ChosenLink link={lastPaths.current!.paths.get(chosenIndex)} />
                  )}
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
                      props.intercept({ type: 'delete-link', index: chosenLink.index });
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
        <div class="vr-gk-tip" style={tipPlace(tip)}>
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
  return <ChartPainted.Provider value={painted}>{chart}</ChartPainted.Provider>;
}

interface GridRowProps<T extends KitTask> {
  task: T;
  index: number;
  rowH: number;
  columns: readonly KitColumn<T>[];
  selected: boolean;
  extraClass: string;
  onToggle: (task: T) => void;
  onGrip: (event: PointerEvent, task: T) => void;
}

const GridRow = pure(function GridRow(props: GridRowProps<KitTask>) {
  const { task } = props;
  // Only a row with listed children has an open state.
  const expandable = task.open !== undefined;
  const open = task.open !== false;
  return (
    <div
      class={`vr-gk-row${props.selected ? ' vr-gk-selected' : ''} ${props.extraClass}`}
      role="row"
      data-id={task.id}
      aria-level={task.depth + 1}
      aria-expanded={expandable ? open : undefined}
      aria-selected={props.selected}
      aria-rowindex={props.index + 2}
      style={{ top: `${props.index * props.rowH}px`, height: `${props.rowH}px` }}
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
            // The indent keeps room for the toggle at every depth, so a top-level summary's
            // toggle is not cut off by the cell before it.
            <span class="vr-gk-indent" style={{ width: `${task.depth * 16 + TOGGLE_ROOM}px` }}>
              {expandable && (
                <button
                  type="button"
                  class="vr-gk-toggle"
                  tabIndex={-1}
                  aria-label={open ? 'Collapse' : 'Expand'}
                  data-open={open}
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
}) as unknown as <T extends KitTask>(props: GridRowProps<T>) => preact.JSX.Element;

interface ChartRowProps<T extends KitTask> {
  task: T;
  index: number;
  rowH: number;
  x: number;
  width: number;
  selected: boolean;
  readonly: boolean;
  /** The handles that show under the pointer: resize, progress and link. */
  handles: boolean;
  template: (task: T, width: number) => ComponentChildren;
  onBar: (event: PointerEvent, task: T, mode: DragMode) => void;
  onLink: (event: PointerEvent, task: T, fromStart: boolean) => void;
}

const ChartRow = pure(function ChartRow(props: ChartRowProps<KitTask>) {
  const { task } = props;
  const milestone = task.type === 'milestone';
  const summary = task.type === 'summary';
  const top = (props.rowH - BAR_HEIGHT) / 2;
  return (
    <div
      class={`vr-gk-crow${props.selected ? ' vr-gk-selected' : ''}`}
      data-id={task.id}
      style={{ top: `${props.index * props.rowH}px`, height: `${props.rowH}px` }}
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
        {props.handles && !props.readonly && !summary && !milestone && (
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
        {props.handles && !props.readonly && (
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
}) as unknown as <T extends KitTask>(props: ChartRowProps<T>) => preact.JSX.Element;

interface ChartBandProps {
  top: number;
  height: number;
  width: number;
  rowH: number;
  /** The grid lines and shading across the days drawn (gradient layers, top first), where they start and how wide. */
  background: readonly string[];
  backgroundX: number;
  backgroundWidth: number;
  links: BandLinks;
}

// A row's bottom line, as a tile one row high repeated down the band.
const ROW_LINE =
  'linear-gradient(to bottom, transparent calc(100% - 1px), var(--vr-border, #e2e8f0) calc(100% - 1px))';

/**
 * One band of rows behind and over the bars: the grid lines, the shading and
 * the row lines as tiles one row high, repeated down (the engine draws each
 * gradient once into a small tile), and the band's links, clipped to it.
 */
const ChartBand = pure(function ChartBand(props: ChartBandProps) {
  const { top, height, width, rowH, links } = props;
  const days = props.background;
  const sizes = [`100% ${rowH}px`, ...days.map(() => `${props.backgroundWidth}px ${rowH}px`)];
  const places = ['0 0', ...days.map(() => `${props.backgroundX}px 0`)];
  return (
    <>
      <div
        class="vr-gk-chart-back"
        style={{
          top: `${top}px`,
          height: `${height}px`,
          backgroundImage: [ROW_LINE, ...days].join(', '),
          backgroundSize: sizes.join(', '),
          backgroundPosition: places.join(', '),
        }}
      />
      {(links.lines || links.arrows) && (
        <svg
          class="vr-gk-link-band"
          width={width}
          height={height}
          style={{ top: `${top}px` }}
          viewBox={`0 ${top} ${width} ${height}`}
        >
          {links.lines && <path class="vr-gk-band-lines" d={links.lines} />}
          {links.arrows && <path class="vr-gk-arrow" d={links.arrows} />}
        </svg>
      )}
    </>
  );
});

/** The chosen link, painted over the others. */
function ChosenLink({ link }: { link: DrawnLink }) {
  return (
    <>
      <path class="vr-gk-link vr-gk-link-chosen" data-link={link.index} d={link.d} />
      <path class="vr-gk-arrow" d={link.arrow} />
    </>
  );
}

interface LinkPathProps {
  /** The link's place in the rows' links. */
  index: number;
  d: string;
  /** The ids of the rows it joins. */
  from: string;
  to: string;
  onChoose: (event: MouseEvent, index: number) => void;
  onDelete: (index: number) => void;
}

interface LinkLayerProps {
  shown: readonly DrawnLink[];
  ids: readonly string[];
  /** The rows' links as numbers (LINK_FIELDS a link). */
  data: Int32Array;
  onChoose: (event: MouseEvent, index: number) => void;
  onDelete: (index: number) => void;
}

/**
 * The lines that take the pointer, one a link, as one component: while the
 * drawn set stays (a scroll within its steps), the chart draws again without
 * going through hundreds of links.
 */
const LinkLayer = pure(function LinkLayer({ shown, ids, data, onChoose, onDelete }: LinkLayerProps) {
  return (
    <g>
      {shown.map((l) => (
        <LinkPath
          key={l.index}
          index={l.index}
          d={l.d}
          from={ids[data[l.index * LINK_FIELDS]!]!}
          to={ids[data[l.index * LINK_FIELDS + 1]!]!}
          onChoose={onChoose}
          onDelete={onDelete}
        />
      ))}
    </g>
  );
});

/**
 * One link's wider line that takes the pointer, never painted (the bands
 * paint the links). Props of plain values, so that a link an edit did not
 * move is not drawn again.
 */
const LinkPath = pure(function LinkPath({ index, d, from, to, onChoose, onDelete }: LinkPathProps) {
  return (
    <path
      class="vr-gk-link-hit vr-gk-link"
      data-link={index}
      data-from={from}
      data-to={to}
      d={d}
      onClick={(e) => onChoose(e, index)}
      onDblClick={() => onDelete(index)}
    />
  );
});

// The tooltip sits below and right of the pointer, moved back inside the
// window by as much as it would stand out past an edge (its own size is only
// known to the engine, so the shift is left to it).
const TIP_OFFSET = { x: 14, y: 16 };
const TIP_MARGIN = 8;
function tipPlace(tip: { x: number; y: number }) {
  const left = tip.x + TIP_OFFSET.x;
  const top = tip.y + TIP_OFFSET.y;
  const back = (at: number, size: string) => `min(0px, calc(${size} - ${at + TIP_MARGIN}px - 100%))`;
  return {
    left: `${left}px`,
    top: `${top}px`,
    transform: `translate(${back(left, '100vw')}, ${back(top, '100vh')})`,
  };
}

/** The listed ids of a set, in listed order (ids not listed left out). */
function inListedOrder(ids: ReadonlySet<string>, rows: KitRows<KitTask>): string[] {
  const placed: { id: string; at: number }[] = [];
  for (const id of ids) {
    const at = rows.indexOf(id);
    if (at >= 0) placed.push({ id, at });
  }
  return placed.sort((a, b) => a.at - b.at).map((p) => p.id);
}
