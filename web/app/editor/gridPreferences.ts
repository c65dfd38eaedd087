// The task grid's column settings outlive the window: widths, hidden columns, their order
// and the table pane's width are kept in the settings file as JSON texts, and read back
// by the core's rules (only the built-in columns, widths from 24 to 900, a pane of at
// least 240 px). Reading or storing them may fail; the grid then simply starts from its
// defaults. Which columns hide and in what order they stand is the core's rule too (the
// seen list keeps a column the user once showed shown, and a column added later starts
// as its default says).
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { ScheduleCore } from '../../core/bridge';
import {
  columnIds,
  hiddenByDefaultColumns,
  lockedColumns,
  moveColumn,
  parseColumnOrder,
  parseColumnWidths,
  parsePaneWidth,
  readHiddenColumns,
  sameColumnWidths,
  sameOrder,
  toggleColumn,
} from '../../core/views';

export interface PreferenceStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
}

export const GRID_PREFERENCE_KEYS = {
  widths: 'gridColumnWidths',
  hidden: 'gridHiddenColumns',
  seen: 'gridSeenColumns',
  order: 'gridColumnOrder',
  paneWidth: 'gridPaneWidth',
} as const;

export interface GridColumns {
  widths: Record<string, number>;
  hidden: string[];
  order: string[];
  paneWidth: number | null;
  onWidths(widths: Record<string, number>): void;
  onPaneWidth(width: number): void;
}

/** What the Columns and fields dialog changes; each change is stored at once. */
export interface ColumnLayout {
  /** Some width (a column's or the table pane's) differs from its default. */
  widthsChanged: boolean;
  toggle(id: string): void;
  showAll(): void;
  resetWidths(): void;
  /** Moves `id` one place within `ordered`, the ids as the grid now orders them. */
  move(ordered: readonly string[], id: string, delta: -1 | 1): void;
  resetOrder(): void;
}

export function useGridPreferences(
  prefs: PreferenceStore,
  core: ScheduleCore,
): { columns: GridColumns; layout: ColumnLayout } {
  const defaultHidden = useMemo(() => hiddenByDefaultColumns(core), [core]);
  const [widths, setWidths] = useState<Record<string, number>>({});
  const [hidden, setHidden] = useState<string[]>(defaultHidden);
  const [order, setOrder] = useState<string[]>([]);
  const [paneWidth, setPaneWidth] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    const read = (key: string) => prefs.get(key).catch(() => null);
    const keys = GRID_PREFERENCE_KEYS;
    void Promise.all([
      read(keys.widths),
      read(keys.hidden),
      read(keys.seen),
      read(keys.order),
      read(keys.paneWidth),
    ]).then(([w, h, seen, o, p]) => {
      if (!live) return;
      // Settings as the grid already has them leave its state alone, so the rows
      // drawn at first are not all drawn again once the settings are read.
      const ids = columnIds(core);
      const nextWidths = parseColumnWidths(core, w ?? '', ids);
      const nextHidden = readHiddenColumns(core, h, seen);
      const nextOrder = parseColumnOrder(core, o ?? '', ids);
      setWidths((now) => (sameColumnWidths(core, now, nextWidths) ? now : nextWidths));
      setHidden((now) => (sameOrder(core, now, nextHidden) ? now : nextHidden));
      setOrder((now) => (sameOrder(core, now, nextOrder) ? now : nextOrder));
      setPaneWidth(parsePaneWidth(core, p ?? ''));
    });
    return () => {
      live = false;
    };
  }, [prefs, core]);

  const store = (key: string, value: string) => void prefs.set(key, value).catch(() => undefined);
  const storeHidden = (next: string[]) => {
    setHidden(next);
    store(GRID_PREFERENCE_KEYS.hidden, JSON.stringify(next));
    store(GRID_PREFERENCE_KEYS.seen, JSON.stringify(columnIds(core)));
  };
  const storeOrder = (next: string[]) => {
    setOrder(next);
    store(GRID_PREFERENCE_KEYS.order, JSON.stringify(next));
  };
  const layout: ColumnLayout = {
    widthsChanged: Object.keys(widths).length > 0 || paneWidth !== null,
    toggle: (id) => storeHidden(toggleColumn(core, hidden, id, lockedColumns(core))),
    showAll: () => storeHidden([]),
    resetWidths: () => {
      setWidths({});
      setPaneWidth(null);
      store(GRID_PREFERENCE_KEYS.paneWidth, '');
      store(GRID_PREFERENCE_KEYS.widths, '{}');
    },
    move: (ordered, id, delta) => storeOrder(moveColumn(core, [...ordered], id, delta)),
    resetOrder: () => storeOrder([]),
  };
  return {
    layout,
    columns: {
      widths,
      hidden,
      order,
      paneWidth,
      onWidths: (changed) => {
        const next = { ...widths, ...changed };
        if (sameColumnWidths(core, next, widths)) return;
        setWidths(next);
        store(GRID_PREFERENCE_KEYS.widths, JSON.stringify(next));
      },
      onPaneWidth: (width) => {
        setPaneWidth(width);
        store(GRID_PREFERENCE_KEYS.paneWidth, String(Math.round(width)));
      },
    },
  };
}
