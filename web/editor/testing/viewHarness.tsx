// The page side of the views' browser tests, benchmarks and screenshots: it
// reads a real plan with the core, and mounts GanttView inside a small editor
// of its own (selection, column state, sort, filters, scale) until the editor
// screen exists. Edits go to the document, which keeps the undo history; the
// tests read what was sent and how many undo steps it made.
import { render } from 'preact';
import { useMemo, useState } from 'preact/hooks';
import { loadCore } from '../../core/bridge';
import { emptyTaskFilter, type TaskFilter, type TimelineScale } from '../../core/chartModel';
import { dayOfIso } from '../../core/days';
import {
  defaultViewFlags,
  type ColumnFilter,
  type RowQuery,
  type SortState,
  type ViewFlags,
} from '../../core/rowView';
import type { EditOperation } from '../../core/session';
import {
  deleteTasksEdit,
  indentOutdentEdit,
  isColumnFilterActive,
  isTaskFilterActive,
  nextSortState,
} from '../../core/views';
import { readProjectXml } from '../../core/xml';
import { GanttView, type ColumnView, type GanttEditing } from '../GanttView';
import { useListedRows, type ListedRowsControl } from '../listedRows';
import { useTaskPath } from '../taskPath';
import { prepareViews } from '../prepare';
import { TaskFilterPopover } from '../../menus/TaskFilterPopover';
import { openDocument, type ViewDocument } from './viewDocument';
// The application's own stylesheet (theme, buttons, fields), as the editor screen has it.
import '../../app/styles/index.css';

const ROW_OPTIONS = { locale: 'en-US' };
// The page's boot, as the application's: the views' parts built before any plan.
const prepared = prepareViews(ROW_OPTIONS.locale, loadCore());

export interface MountOptions {
  scale?: TimelineScale;
  displayMode?: 'all' | 'grid';
  /** "YYYY-MM-DD" for the Today line. */
  today?: string;
  width?: number;
  height?: number;
  zoomWidth?: number | null;
}

interface Recorded {
  edits: EditOperation[];
  refusals: string[];
  notices: string[];
  details: string[];
  commands: { command: string; uid: string }[];
  selections: string[][];
  widths: Record<string, number>[];
  paneWidths: number[];
}

const recorded: Recorded = {
  edits: [],
  refusals: [],
  notices: [],
  details: [],
  commands: [],
  selections: [],
  widths: [],
  paneWidths: [],
};

let doc: ViewDocument | null = null;
// The rows the view lists at its last render.
let listedNow: ListedRowsControl | null = null;
let editFn: (e: EditOperation) => void = () => {};
let lastApplyMs = 0;
let rerender: () => void = () => {};
let editorApi: {
  setScale(s: TimelineScale): void;
  setTaskFilter(f: TaskFilter): void;
  setHidden(ids: string[]): void;
  setOrder(ids: string[]): void;
  setFlags(flags: ViewFlags): void;
  setPathUid(uid: string | null): void;
} | null = null;

function Editor(props: { options: MountOptions }) {
  const [, bump] = useState(0);
  rerender = () => bump((n) => n + 1);
  const [scale, setScale] = useState<TimelineScale>(props.options.scale ?? 'Week');
  const [selection, setSelection] = useState<string[]>([]);
  const [sort, setSort] = useState<SortState | null>(null);
  const [filters, setFilters] = useState<Record<string, ColumnFilter>>({});
  const [widths, setWidths] = useState<Record<string, number>>({});
  const [hidden, setHidden] = useState<string[]>(['constraint']);
  const [order, setOrder] = useState<string[]>([]);
  const [paneWidth, setPaneWidth] = useState<number | null>(null);
  const [taskFilter, setTaskFilter] = useState<TaskFilter>(emptyTaskFilter);
  const [focusUid, setFocusUid] = useState<string | null>(null);
  const [flags, setFlags] = useState<ViewFlags>(defaultViewFlags);
  // The task whose path is ringed while the flag is on (the editor's last selected task).
  const [pathUid, setPathUid] = useState<string | null>(null);
  editorApi = { setScale, setTaskFilter, setHidden, setOrder, setFlags, setPathUid };
  const session = doc!.session();
  const core = session.core;
  const path = useTaskPath(doc, core, flags.taskPath ? session.plan : null, pathUid);

  const edit = (editFn = (e: EditOperation) => {
    recorded.edits.push(e);
    const started = performance.now();
    const refusal = doc!.apply(e);
    lastApplyMs = performance.now() - started;
    if (refusal) recorded.refusals.push(refusal);
    rerender();
  });
  const active =
    isTaskFilterActive(core, taskFilter) || Object.values(filters).some((f) => isColumnFilterActive(core, f));
  const query = useMemo<RowQuery>(
    () => ({
      flags,
      taskFilter,
      columnFilters: filters,
      sort,
      forceOpen: active,
      locale: 'en-US',
    }),
    [flags, taskFilter, filters, sort, active],
  );
  const listed = useListedRows(doc, session, query, ROW_OPTIONS);
  listedNow = listed;
  const filterChoices = useMemo(
    () => () => ({
      phases: session.model.phaseChoices(),
      depth: session.model.facts().outlineDepth,
      resources: [],
    }),
    [session.model],
  );

  const editing: GanttEditing = {
    onEdit: edit,
    selectedUids: selection,
    onSelect: (uid) => setSelection(uid ? [uid] : []),
    onSelectMany: (uids) => {
      recorded.selections.push(uids);
      setSelection(uids);
    },
    focusUid,
    onFocusConsumed: () => setFocusUid(null),
    notify: (m) => recorded.notices.push(m),
    onOpenDetails: (uid) => recorded.details.push(uid),
    onCommand: (command, uid) => {
      recorded.commands.push({ command, uid });
      const targets = selection.includes(uid) && selection.length > 1 ? selection : [uid];
      if (command === 'indent' || command === 'outdent') {
        const e = indentOutdentEdit(session.plan, command, targets);
        if (e) edit(e);
      } else if (command === 'delete') {
        const e = deleteTasksEdit(session.plan, targets);
        if (e) edit(e);
      }
    },
    rowMenuShortcuts: { indent: 'Alt+Shift+→', outdent: 'Alt+Shift+←', details: 'Shift+F2' },
    onAddTask: (name) => edit({ type: 'insert', anchorUid: null, mode: 'after', name }),
  };
  const columnView: ColumnView = {
    widths,
    hidden,
    order,
    sort,
    filters,
    onSort: (id) => setSort((s) => nextSortState(core, s, id)),
    onFilter: (id, f) =>
      setFilters((all) => {
        const next = { ...all };
        if (f) next[id] = f;
        else delete next[id];
        return next;
      }),
    onWidths: (w) => {
      recorded.widths.push(w);
      setWidths((all) => ({ ...all, ...w }));
    },
    paneWidth,
    onPaneWidth: (w) => {
      recorded.paneWidths.push(w);
      setPaneWidth(w);
    },
  };
  return (
    <div class="vr-app" style={{ width: '100vw', height: '100vh', display: 'flex', flexDirection: 'column' }}>
      <div
        class="vr-viewbar"
        style={{ display: 'flex', gap: '6px', padding: '6px 10px', alignItems: 'center' }}
      >
        <TaskFilterPopover
          filter={taskFilter}
          filterActive={isTaskFilterActive(core, taskFilter)}
          onChange={setTaskFilter}
          choices={filterChoices}
          resourceUid=""
          onResource={() => undefined}
        />
        <span data-testid="scale">{scale}</span>
      </div>
      <div style={{ flex: 1, minHeight: 0 }}>
        <GanttView
          session={session}
          listed={listed}
          scale={scale}
          zoomWidth={props.options.zoomWidth ?? null}
          locale="en-US"
          editing={editing}
          view={flags}
          path={path}
          displayMode={props.options.displayMode ?? 'all'}
          columnView={columnView}
          today={props.options.today ? (dayOfIso(props.options.today) ?? undefined) : undefined}
        />
      </div>
    </div>
  );
}

const frame = () => new Promise<number>((r) => requestAnimationFrame(r));
const nextPaint = async () => {
  await frame();
  await frame();
};
let recording = { spans: [] as number[], on: false, stop: () => {} };

const viewHarness = {
  recorded,
  /** Reads a plan and opens it as a document does, ready to show. */
  async load(url: string, today?: string): Promise<{ tasks: number }> {
    await prepared;
    const core = await loadCore();
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    const scope = core.openScope();
    const { plan } = readProjectXml(core, bytes, scope);
    doc = openDocument(core, scope, plan, today);
    return { tasks: plan.taskCount() };
  },
  /** Once the boot's preparation is done: the core's values held, and the views in the page. */
  async booted(): Promise<{ held: number; views: number }> {
    await prepared;
    const core = await loadCore();
    return { held: core.heldCount(), views: document.querySelectorAll('.vr-gantt').length };
  },
  /** Shows the loaded plan; answers the time to the first painted frame. */
  async show(options: MountOptions = {}): Promise<number> {
    const root = document.getElementById('root')!;
    if (options.width) root.style.width = `${options.width}px`;
    if (options.height) root.style.height = `${options.height}px`;
    render(null, root);
    const start = performance.now();
    render(<Editor options={options} />, root);
    await nextPaint();
    return performance.now() - start;
  },
  async mount(url: string, options: MountOptions = {}): Promise<{ tasks: number; rows: number }> {
    const loaded = await viewHarness.load(url, options.today);
    await viewHarness.show(options);
    return { ...loaded, rows: listedNow!.rows.ids.length };
  },
  /** Scrolls the view `steps` times by `step` px, one step a frame; answers the frame gaps. */
  async scrollFrames(steps: number, step: number): Promise<number[]> {
    const scroller = document.querySelector<HTMLElement>('.vr-gk-scroll')!;
    const gaps: number[] = [];
    let last = await frame();
    for (let i = 0; i < steps; i += 1) {
      scroller.scrollTop += step;
      const now = await frame();
      gaps.push(now - last);
      last = now;
    }
    return gaps;
  },
  /** Sends an edit as a cell would; answers the time until the next painted frame. */
  async editAndPaint(e: EditOperation): Promise<{ ms: number; applyMs: number }> {
    const start = performance.now();
    editFn(e);
    await nextPaint();
    return { ms: performance.now() - start, applyMs: lastApplyMs };
  },
  /** The leaf task whose successors, followed link by link, come nearest to `count`. */
  taskWithSuccessors(count: number): { uid: string; successors: number; days: number } {
    // A test's look at the whole plan; the views never read it so.
    const session = doc!.session();
    const tasks = session.model.tasks(0, session.model.taskCount());
    const next = new Map<string, string[]>();
    for (const t of tasks)
      for (const l of t.predecessors)
        next.set(l.predecessorId, [...(next.get(l.predecessorId) ?? []), t.uid]);
    let best = { uid: '', successors: -1 };
    for (const task of tasks) {
      if (task.isSummary) continue;
      const seen = new Set<string>();
      const stack = [task.uid];
      while (stack.length && seen.size <= count * 2) {
        for (const n of next.get(stack.pop()!) ?? []) if (!seen.has(n)) (seen.add(n), stack.push(n));
      }
      if (Math.abs(seen.size - count) < Math.abs(best.successors - count))
        best = { uid: task.uid, successors: seen.size };
      if (Math.abs(best.successors - count) <= count / 20) break;
    }
    const hours = tasks.find((t) => t.uid === best.uid)?.estimatedHours ?? 8;
    const days = Math.max(1, Math.round((hours * 60) / session.facts().minutesPerDay));
    return { ...best, days };
  },
  /** Expands every summary (the outline's Expand all). */
  async expandAll(): Promise<number> {
    listedNow!.setAllOpen(true);
    await nextPaint();
    return listedNow!.rows.ids.length;
  },
  /** Opens a row's summaries and scrolls it into the middle of the view. */
  async reveal(uid: string): Promise<void> {
    listedNow!.reveal(uid);
    await nextPaint();
    const index = listedNow!.rows.indexOf(uid);
    document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = Math.max(0, index * 38 - 300);
    await nextPaint();
  },
  /**
   * Records, until `stopFrames`, the time each frame that handled a pointer
   * move took the page: from the frame's start (input is handled at the start
   * of a frame, before its animation callbacks) until its rendering is done (a
   * message posted from the frame's callback runs once the frame's task ends).
   * Gaps between frames would not tell: a page whose frames change little is
   * given a frame at the display's pace (about 17 ms) however fast it draws.
   */
  startFrames(): void {
    const spans: number[] = [];
    const channel = new MessageChannel();
    let started = 0;
    let moved = false;
    const onMove = () => {
      moved = true;
    };
    channel.port1.onmessage = () => spans.push(performance.now() - started);
    const tick = (now: number) => {
      if (!recording.on) return;
      if (moved) {
        moved = false;
        started = now;
        channel.port2.postMessage(null);
      }
      requestAnimationFrame(tick);
    };
    window.addEventListener('pointermove', onMove, true);
    recording = {
      spans,
      on: true,
      stop: () => {
        window.removeEventListener('pointermove', onMove, true);
        channel.port1.close();
      },
    };
    requestAnimationFrame(tick);
  },
  stopFrames(): number[] {
    recording.on = false;
    recording.stop();
    return recording.spans;
  },
  undo(): void {
    doc!.undo();
    rerender();
  },
  undoDepth(): number {
    return doc!.undoDepth();
  },
  /** How many values the page holds in the core. */
  heldCount(): number {
    return doc!.session().core.heldCount();
  },
  setScale(scale: TimelineScale): void {
    editorApi?.setScale(scale);
  },
  setHiddenColumns(ids: string[]): void {
    editorApi?.setHidden(ids);
  },
  setColumnOrder(ids: string[]): void {
    editorApi?.setOrder(ids);
  },
  /** The display switches (the View menu's). */
  async setFlags(flags: Partial<ViewFlags>): Promise<void> {
    editorApi?.setFlags({ ...defaultViewFlags, ...flags });
    await nextPaint();
  },
  /** Rings the task path around a task (null: none); answers the time to the painted frame. */
  async showTaskPath(uid: string | null): Promise<number> {
    const start = performance.now();
    editorApi?.setPathUid(uid);
    await nextPaint();
    return performance.now() - start;
  },
  setTaskFilter(filter: Partial<TaskFilter>): void {
    editorApi?.setTaskFilter({ ...emptyTaskFilter, ...filter });
  },
  reset(): void {
    recorded.edits.length = 0;
    recorded.refusals.length = 0;
    recorded.notices.length = 0;
    recorded.details.length = 0;
    recorded.commands.length = 0;
    recorded.selections.length = 0;
    recorded.widths.length = 0;
    recorded.paneWidths.length = 0;
  },
};

export type ViewHarness = typeof viewHarness;
declare global {
  interface Window {
    viewHarness: ViewHarness;
  }
}
window.viewHarness = viewHarness;
