// The page side of the views' browser tests, benchmarks and screenshots: it
// reads a real plan with the core, and mounts GanttView inside a small editor
// of its own (selection, column state, sort, filters, scale) until the editor
// screen exists. Edits go to the document, which keeps the undo history; the
// tests read what was sent and how many undo steps it made.
import { render } from 'preact';
import { useMemo, useState } from 'preact/hooks';
import { loadCore } from '../../core/bridge';
import { readProjectXml } from '../../core/xml';
import { GanttView, type ColumnView, type GanttEditing } from '../GanttView';
import {
  applyColumnFilters,
  applyTaskFilter,
  dayOfIso,
  deleteTasksEdit,
  emptyTaskFilter,
  indentOutdentEdit,
  nextSortState,
  phaseChoices,
  sortRows,
  defaultViewFlags,
  type ColumnFilter,
  type EditOperation,
  type PlanRows,
  type SortState,
  type TaskFilter,
  type TimelineScale,
} from '../standIns';
import { TaskFilterPopover } from '../../menus/TaskFilterPopover';
import { openDocument, type ViewDocument } from './viewDocument';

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
let editFn: (e: EditOperation) => void = () => {};
let lastApplyMs = 0;
let rerender: () => void = () => {};
let editorApi: {
  setScale(s: TimelineScale): void;
  setTaskFilter(f: TaskFilter): void;
  setHidden(ids: string[]): void;
  setOrder(ids: string[]): void;
} | null = null;

function Editor(props: { options: MountOptions }) {
  const [, bump] = useState(0);
  rerender = () => bump((n) => n + 1);
  const [scale, setScale] = useState<TimelineScale>(props.options.scale ?? 'Week');
  const [selection, setSelection] = useState<string[]>([]);
  const [sort, setSort] = useState<SortState>(null);
  const [filters, setFilters] = useState<Record<string, ColumnFilter>>({});
  const [widths, setWidths] = useState<Record<string, number>>({});
  const [hidden, setHidden] = useState<string[]>(['constraint']);
  const [order, setOrder] = useState<string[]>([]);
  const [paneWidth, setPaneWidth] = useState<number | null>(null);
  const [taskFilter, setTaskFilter] = useState<TaskFilter>(emptyTaskFilter);
  const [focusUid, setFocusUid] = useState<string | null>(null);
  editorApi = { setScale, setTaskFilter, setHidden, setOrder };
  const plan: PlanRows = doc!.rows();

  const edit = (editFn = (e: EditOperation) => {
    recorded.edits.push(e);
    const started = performance.now();
    const refusal = doc!.apply(e);
    lastApplyMs = performance.now() - started;
    if (refusal) recorded.refusals.push(refusal);
    rerender();
  });
  const rows = useMemo(() => {
    const filtered = applyTaskFilter(plan.rows, plan, taskFilter).rows;
    return sortRows(applyColumnFilters(filtered, filters).rows, sort);
  }, [plan, taskFilter, filters, sort]);
  const active = rows !== plan.rows && (taskFilter !== emptyTaskFilter || Object.keys(filters).length > 0);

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
        const e = indentOutdentEdit(plan.rows, command, targets);
        if (e) edit(e);
      } else if (command === 'delete') {
        const e = deleteTasksEdit(plan.rows, targets);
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
    onSort: (id) => setSort((s) => nextSortState(s, id)),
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
          onChange={setTaskFilter}
          phases={phaseChoices(plan)}
          depth={Math.max(1, ...plan.levelOf.values())}
          resources={[]}
          resourceUid=""
          onResource={() => undefined}
        />
        <span data-testid="scale">{scale}</span>
      </div>
      <div style={{ flex: 1, minHeight: 0 }}>
        <GanttView
          plan={plan}
          scale={scale}
          zoomWidth={props.options.zoomWidth ?? null}
          locale="en-US"
          editing={editing}
          view={defaultViewFlags}
          rows={rows === plan.rows ? undefined : rows}
          forceOpen={active}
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
let recording = { gaps: [] as number[], last: 0, on: false };

const viewHarness = {
  recorded,
  /** Reads a plan and makes its rows, ready to show. */
  async load(url: string, today?: string): Promise<{ tasks: number; rows: number }> {
    const core = await loadCore();
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    const scope = core.openScope();
    const { plan } = readProjectXml(core, bytes, scope);
    doc = openDocument(core, scope, plan, today);
    return { tasks: plan.taskCount(), rows: doc.rows().rows.length };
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
    return loaded;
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
    const plan = doc!.rows();
    const next = new Map<string, string[]>();
    for (const l of plan.links) next.set(l.source, [...(next.get(l.source) ?? []), l.target]);
    let best = { uid: '', successors: -1 };
    for (const row of plan.rows) {
      if (row.isSummary) continue;
      const seen = new Set<string>();
      const stack = [row.id];
      while (stack.length && seen.size <= count * 2) {
        for (const n of next.get(stack.pop()!) ?? []) if (!seen.has(n)) (seen.add(n), stack.push(n));
      }
      if (Math.abs(seen.size - count) < Math.abs(best.successors - count))
        best = { uid: row.id, successors: seen.size };
      if (Math.abs(best.successors - count) <= count / 20) break;
    }
    return { ...best, days: plan.rows.find((r) => r.id === best.uid)?.durDays ?? 1 };
  },
  /** Scrolls a row into the middle of the view. */
  async reveal(uid: string): Promise<void> {
    const index = doc!.rows().rows.findIndex((r) => r.id === uid);
    document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = Math.max(0, index * 38 - 300);
    await nextPaint();
  },
  /** Records the gaps between animation frames until `stopFrames`. */
  startFrames(): void {
    recording = { gaps: [], last: performance.now(), on: true };
    const tick = (now: number) => {
      if (!recording.on) return;
      recording.gaps.push(now - recording.last);
      recording.last = now;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  },
  stopFrames(): number[] {
    recording.on = false;
    return recording.gaps;
  },
  undo(): void {
    doc!.undo();
    rerender();
  },
  undoDepth(): number {
    return doc!.undoDepth();
  },
  rowsOf(): PlanRows {
    return doc!.rows();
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
