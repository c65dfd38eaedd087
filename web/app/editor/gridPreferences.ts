// The task grid's column settings outlive the window: widths, hidden columns, their order
// and the table pane's width are kept in the settings file as JSON texts. Reading or
// storing them may fail; the grid then simply starts from its defaults. Which columns hide
// and in what order they stand is the core's rule (the seen list keeps a column the user
// once showed shown, and a column added later starts as its default says).
import { useEffect, useState } from 'preact/hooks';
import type { ScheduleCore } from '../../core/bridge';
import { columnIds, lockedColumns, moveColumn, readHiddenColumns, toggleColumn } from '../../core/views';
import { hiddenByDefaultColumns } from '../../editor/standIns';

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

function parseJson(text: string | null): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** Column widths: positive numbers by column id; anything else is dropped. */
export function parseColumnWidths(text: string | null): Record<string, number> {
  const value = parseJson(text);
  if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
  const widths: Record<string, number> = {};
  for (const [id, width] of Object.entries(value)) {
    if (typeof width === 'number' && Number.isFinite(width) && width > 0) widths[id] = Math.round(width);
  }
  return widths;
}

/** A list of column ids; null when the text holds none. */
export function parseColumnList(text: string | null): string[] | null {
  const value = parseJson(text);
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : null;
}

/** The table pane's width in pixels, or null for the grid's own. */
export function parsePaneWidth(text: string | null): number | null {
  const width = text ? Number(text) : NaN;
  return Number.isFinite(width) && width > 0 ? Math.round(width) : null;
}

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
  const [widths, setWidths] = useState<Record<string, number>>({});
  const [hidden, setHidden] = useState<string[]>(hiddenByDefaultColumns);
  const [order, setOrder] = useState<string[]>([]);
  const [paneWidth, setPaneWidth] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    const read = (key: string) => prefs.get(key).catch(() => null);
    void Promise.all([
      read(GRID_PREFERENCE_KEYS.widths),
      read(GRID_PREFERENCE_KEYS.hidden),
      read(GRID_PREFERENCE_KEYS.seen),
      read(GRID_PREFERENCE_KEYS.order),
      read(GRID_PREFERENCE_KEYS.paneWidth),
    ]).then(([w, h, seen, o, p]) => {
      if (!live) return;
      setWidths(parseColumnWidths(w));
      setHidden(readHiddenColumns(core, h, seen));
      setOrder(parseColumnList(o) ?? []);
      setPaneWidth(parsePaneWidth(p));
    });
    return () => {
      live = false;
    };
  }, [prefs]);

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
        if (Object.keys(changed).every((id) => widths[id] === changed[id])) return;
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
