// The rows a view lists, kept in step with the document's edit session. The
// core lays them out (filters, sort, outline, open states: a row view); the
// page reads the listed ids once per listing and only the rows it draws, by
// position. Rows read once are kept by uid and handed out as the very same
// objects while they do not change, so an edit that changed a few rows
// redraws those rows and no other; a change of the listing, the query, the
// fields or the plan's working time reads the drawn rows anew.
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { HandleScope, ScheduleCore } from '../core/bridge';
import {
  buildRowView,
  revealing,
  withAllOpen,
  withOpen,
  type GanttTaskRow,
  type ListedLinks,
  type RowOptions,
  type RowQuery,
  type RowViewHandle,
} from '../core/rowView';
import type { EditSessionHandle } from '../core/session';
import type { KitRows } from './gantt/kit';
import { afterPaint } from '../widgets/afterPaint';

// Rows kept beyond those drawn: a scroll back finds them, and a long scroll
// through a large plan does not keep them all.
const KEPT_ROWS = 1024;

/** The listed rows of one row view, read by position as they are drawn. */
export class ListedRows implements KitRows<GanttTaskRow> {
  #links: ListedLinks | null = null;

  constructor(
    readonly view: RowViewHandle,
    private readonly kept: Map<string, GanttTaskRow>,
    private readonly options: RowOptions,
  ) {}

  get ids(): readonly string[] {
    return this.view.uids();
  }

  indexOf(id: string): number {
    return this.view.indexOf(id);
  }

  prepare(from: number, to: number): void {
    const ids = this.ids;
    const end = Math.min(to, ids.length);
    if (this.kept.size > KEPT_ROWS) this.#keepOnly(ids, from, end);
    for (let i = Math.max(0, from); i < end;) {
      if (this.kept.has(ids[i]!)) {
        i += 1;
        continue;
      }
      let run = i + 1;
      while (run < end && !this.kept.has(ids[run]!)) run += 1;
      for (const row of this.view.rows(i, run - i, this.options)) this.kept.set(row.id, row);
      i = run;
    }
  }

  row(index: number): GanttTaskRow {
    const id = this.ids[index];
    if (id === undefined) throw new RangeError(`No row is listed at ${index}.`);
    let row = this.kept.get(id);
    if (!row) {
      this.prepare(index, index + 1);
      row = this.kept.get(id)!;
    }
    return row;
  }

  links(): ListedLinks {
    this.#links ??= this.view.links();
    return this.#links;
  }

  /** @internal The rows read so far, less those named. */
  keptWithout(uids: readonly string[]): Map<string, GanttTaskRow> {
    const next = new Map(this.kept);
    for (const uid of uids) next.delete(uid);
    return next;
  }

  #keepOnly(ids: readonly string[], from: number, to: number): void {
    const drawn = new Map<string, GanttTaskRow>();
    for (let i = Math.max(0, from); i < to; i += 1) {
      const row = this.kept.get(ids[i]!);
      if (row) drawn.set(row.id, row);
    }
    this.kept.clear();
    for (const [id, row] of drawn) this.kept.set(id, row);
  }
}

/**
 * Keeps one document's listed rows: a new row view for each session or
 * query (the previous one handing on its open states), the open states
 * changed on request. It holds its view and the session it was built from
 * in a scope of its own, so it can tell what the next session changed
 * whenever the document lets the old one go, and it lets go of each value
 * it replaced.
 */
export class RowKeeper {
  readonly #scope: HandleScope;
  #rows: ListedRows | null = null;
  #session: EditSessionHandle | null = null;
  #query = '';
  #options: RowOptions | null = null;

  constructor(core: ScheduleCore) {
    this.#scope = core.openScope();
  }

  /** The rows of a session under a query (the same object while neither changed). */
  rowsFor(session: EditSessionHandle, query: RowQuery, options: RowOptions): ListedRows {
    const text = JSON.stringify(query);
    const before = this.#rows;
    if (before && session === this.#session && text === this.#query && options === this.#options)
      return before;
    const view = buildRowView(this.#scope, session, query, before?.view);
    const kept =
      before && text === this.#query && options === this.#options
        ? this.#keptAfterEdit(before, view, session)
        : new Map<string, GanttTaskRow>();
    this.#holdSession(session);
    this.#query = text;
    this.#options = options;
    return this.#replace(new ListedRows(view, kept, options));
  }

  /** One row expanded or collapsed. */
  setOpen(uid: string, open: boolean): ListedRows {
    return this.#reopen((view) => withOpen(this.#scope, view, uid, open), [uid]);
  }

  /** Expand all or collapse all. */
  setAllOpen(open: boolean): ListedRows {
    return this.#reopen((view) => withAllOpen(this.#scope, view, open), null);
  }

  /** The ancestors of a task expanded. */
  reveal(uid: string): ListedRows {
    return this.#reopen((view) => revealing(this.#scope, view, uid), null);
  }

  /** The rows last handed out, or null. */
  current(): ListedRows | null {
    return this.#rows;
  }

  /** Lets go of everything it holds. */
  dispose(): void {
    this.#scope.close();
    this.#rows = null;
    this.#session = null;
  }

  // After an edit that left the listing and every row but the named ones as
  // they were, those rows are the only ones read again.
  #keptAfterEdit(before: ListedRows, view: RowViewHandle, session: EditSessionHandle) {
    const previous = this.#session;
    if (!previous || previous === session) return before.keptWithout([]);
    const changes = session.changesFrom(previous);
    if (changes.same) return before.keptWithout([]);
    const valuesOnly = !changes.structure && !changes.fields && !changes.calendar;
    if (!valuesOnly || !view.sameListing(before.view)) return new Map<string, GanttTaskRow>();
    return before.keptWithout(changes.uids);
  }

  // A change of open states changes the open state of the rows named (null:
  // of any row), and where rows are listed, not what a row holds.
  #reopen(change: (view: RowViewHandle) => RowViewHandle, changed: readonly string[] | null): ListedRows {
    const before = this.#rows;
    if (!before || !this.#options) throw new Error('No rows are listed yet.');
    const view = change(before.view);
    if (view === before.view) return before;
    const kept = changed ? before.keptWithout(changed) : new Map<string, GanttTaskRow>();
    return this.#replace(new ListedRows(view, kept, this.#options));
  }

  #holdSession(session: EditSessionHandle): void {
    const old = this.#session;
    if (old === session) return;
    this.#session = this.#scope.hold(session);
    if (old) this.#scope.release(old);
  }

  #replace(rows: ListedRows): ListedRows {
    const old = this.#rows;
    this.#rows = rows;
    if (old && old.view !== rows.view) this.#releaseLater(old.view);
    return rows;
  }

  // A replaced view goes once the frame that shows its successor is painted:
  // after an edit it holds the last of the plan before's chart model, and
  // freeing a large plan's rows is work the paint need not wait for.
  #releaseLater(view: RowViewHandle): void {
    afterPaint(() => {
      if (this.#rows?.view !== view) this.#scope.release(view);
    });
  }
}

export interface ListedRowsControl {
  rows: ListedRows;
  setOpen(uid: string, open: boolean): void;
  setAllOpen(open: boolean): void;
  reveal(uid: string): void;
}

/**
 * The rows a view lists for a document's session and the editor's query.
 * `document` names the open document (a new one starts from its own open
 * states); `options` should keep its identity while it does not change (a
 * new one reads every drawn row again).
 */
export function useListedRows(
  document: unknown,
  session: EditSessionHandle,
  query: RowQuery,
  options: RowOptions,
): ListedRowsControl {
  const keeper = useMemo(() => new RowKeeper(session.core), [document]);
  useEffect(() => () => keeper.dispose(), [keeper]);
  // The keeper holds the rows of the last change of open states until the
  // next session or query; a change only has to draw again.
  const [, redraw] = useState(0);
  const changed = () => redraw((n) => n + 1);
  return {
    rows: keeper.rowsFor(session, query, options),
    setOpen: (uid, open) => {
      keeper.setOpen(uid, open);
      changed();
    },
    setAllOpen: (open) => {
      keeper.setAllOpen(open);
      changed();
    },
    reveal: (uid) => {
      keeper.reveal(uid);
      changed();
    },
  };
}
