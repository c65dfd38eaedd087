// The screen of an open document: the view bar, the task table beside the chart (or the
// table alone), the status bar and the document's dialogs. It keeps the presentation
// state (view, scale, zoom, find, filters, selection, columns) and turns what the user
// does into controller calls and edits; every command comes from the one registry.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  editorCommands,
  isTableView,
  type EditorCommandContext,
  type EditorView,
} from '../../commands/editorCommands';
import { shortcutLabel } from '../../commands/keys';
import type { EditorMenuContext, ViewFlagName } from '../../commands/menuCommands';
import {
  rowCommands,
  rowCommandTargets,
  rowMenuShortcuts,
  type RowCommand,
} from '../../commands/rowCommands';
import { useKeyboardCommands } from '../../commands/useKeyboardCommands';
import { ColumnsAndFieldsDialog, type ColumnsDialogSide } from '../../dialogs/ColumnsAndFieldsDialog';
import { CustomFieldsManager } from '../../dialogs/CustomFieldsManager';
import { DeleteDialog } from '../../dialogs/confirmations';
import { deleteConfirmation, type DeletionOutline, type PendingDeletion } from '../../dialogs/deletion';
import { resourceCountText } from '../../core/details';
import type { EditSessionHandle } from '../../core/session';
import type { OpenDocument } from '../../document/appState';
import { FlowDialogs } from '../../document/FlowDialogs';
import { GanttView, type ColumnView, type GanttEditing } from '../../editor/GanttView';
import { SessionRows } from '../../editor/sessionRows';
import {
  applyColumnFilters,
  applyTaskFilter,
  columnsFor,
  dayOfIso,
  defaultViewFlags,
  deleteTasksEdit,
  emptyTaskFilter,
  indentOutdentEdit,
  isTaskFilterActive,
  keepMatchesWithAncestors,
  nextSortState,
  orderColumns,
  phaseChoices,
  sortRows,
  topLevelSelection,
  type ColumnFilter,
  type EditOperation,
  type GanttTaskRow,
  type PlanRows,
  type SortState,
  type TaskFilter,
  type TimelineScale,
  type ViewFlags,
} from '../../editor/standIns';
import { useChartExports } from '../../export/useChartExports';
import { buildMenus } from '../../menus/buildMenus';
import { useScheduleHost } from '../../platform/hostContext';
import type { EditorScreenProps } from '../AppFrame';
import { sessionFactsOf, sessionOf } from './documentViews';
import { markWhenRowsPainted } from './paintMark';
import { saveTitle } from './editorTexts';
import { useGridPreferences } from './gridPreferences';
import { useEditHints } from './editHints';
import { EditingDialogsView, useEditingDialogs, useFieldsManagerSource } from './EditingDialogs';
import { ResourceSheetView, useResourceSheet } from './ResourceSheetView';
import { healthReportState, resourceTaskUids } from './menuWiring';
import { StatusBar } from './StatusBar';
import { ViewBar } from './ViewBar';

const LOCALE = undefined;

/**
 * The rows the views show: narrowed by the resource filter, the task filter, the find text
 * and the column filters, in that order, then sorted.
 */
function visibleRows(
  plan: PlanRows,
  resourceTasks: ReadonlySet<string> | null,
  filter: TaskFilter,
  find: string,
  columnFilters: Readonly<Record<string, ColumnFilter>>,
  sort: SortState,
) {
  let rows: readonly GanttTaskRow[] = plan.rows;
  let resourceCount: number | null = null;
  let filterCount: number | null = null;
  if (resourceTasks) {
    const result = keepMatchesWithAncestors(rows, (row) => resourceTasks.has(row.id));
    rows = result.rows;
    resourceCount = result.matchCount;
  }
  let findCount: number | null = null;
  let columnCount: number | null = null;
  if (resourceTasks) {
    const result = keepMatchesWithAncestors(rows, (row) => resourceTasks.has(row.id));
    rows = result.rows;
    resourceCount = result.matchCount;
  }
  if (isTaskFilterActive(filter)) {
    const result = applyTaskFilter(rows, plan, filter);
    rows = result.rows;
    filterCount = result.matchCount;
  }
  const needle = find.trim().toLowerCase();
  if (needle !== '') {
    const result = keepMatchesWithAncestors(rows, (row) => row.text.toLowerCase().includes(needle));
    rows = result.rows;
    findCount = result.matchCount;
  }
  if (Object.keys(columnFilters).length > 0) {
    const result = applyColumnFilters(rows, columnFilters);
    rows = result.rows;
    columnCount = result.matchCount;
  }
  if (sort) rows = sortRows(rows, sort);
  const narrowed = rows !== plan.rows;
  return { rows, narrowed, resourceCount, filterCount, findCount, columnCount };
}

/** The deletion question's view of the outline, from the rows of the plan. */
function deletionOutline(plan: PlanRows): DeletionOutline {
  const children = new Map<string, string[]>();
  for (const [child, parent] of plan.parentOf) children.set(parent, [...(children.get(parent) ?? []), child]);
  const insideCount = (uid: string): number =>
    (children.get(uid) ?? []).reduce((sum, child) => sum + 1 + insideCount(child), 0);
  const byId = new Map(plan.rows.map((row) => [row.id, row]));
  return {
    topLevelSelection: (uids) => topLevelSelection(plan.rows, uids),
    insideCount,
    describe: (uid) => ({ name: byId.get(uid)?.text ?? '', id: byId.get(uid)?.rowNumber ?? uid }),
  };
}

export function ScheduleEditor({ ctl, state, fullScreen }: EditorScreenProps) {
  const host = useScheduleHost();
  const doc: OpenDocument = state.doc;
  const facts = sessionFactsOf(doc);

  const [view, setView] = useState<EditorView>('gantt');
  const [scale, setScale] = useState<TimelineScale>('Week');
  const [zoom, setZoom] = useState<number | null>(null);
  const [find, setFind] = useState('');
  const [taskFilter, setTaskFilter] = useState<TaskFilter>(emptyTaskFilter);
  const [sort, setSort] = useState<SortState>(null);
  const [columnFilters, setColumnFilters] = useState<Record<string, ColumnFilter>>({});
  const [selection, setSelection] = useState<string[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const [pendingDeletion, setPendingDeletion] = useState<PendingDeletion | null>(null);
  const [reveal, setReveal] = useState<{ uid: string; seq: number } | null>(null);
  const [flags, setFlags] = useState<ViewFlags>(defaultViewFlags);
  const [resourceUid, setResourceUid] = useState('');
  const [outline, setOutline] = useState<{ open: boolean; seq: number } | null>(null);
  const [columnsDialog, setColumnsDialog] = useState<ColumnsDialogSide | null>(null);
  const session = sessionOf(doc);
  const grid = useGridPreferences(host.prefs, session.core);
  const findBox = useRef<HTMLInputElement>(null);

  // A different document in the same screen starts from the default scale and no selection.
  const documentPath = doc.file.path;
  const openedPlan = doc.openedProject;
  const lastDocument = useRef({ path: documentPath, opened: openedPlan });
  useEffect(() => {
    const last = lastDocument.current;
    if (last.path !== documentPath && (last.opened !== openedPlan || doc.lastSavedAt === null)) {
      setScale('Week');
      setZoom(null);
      setSelection([]);
      setResourceUid('');
      sheet.setSelectedUid(null);
    }
    lastDocument.current = { path: documentPath, opened: openedPlan };
    setNotice(null);
    hints.clear();
    dialogs.close();
  }, [documentPath, openedPlan]);

  useEffect(() => markWhenRowsPainted(), [openedPlan]);

  // One keeper of rows per opened plan and display switches: an edit re-reads only the
  // rows it changed. Completed tasks hide only on the Gantt view.
  const rowFlags: ViewFlags = { ...flags, hideCompleted: flags.hideCompleted && view === 'gantt' };
  const sessionRows = useMemo(
    () => new SessionRows({ flags: rowFlags, forceOpen: false, locale: LOCALE }),
    [openedPlan, rowFlags.criticalPath, rowFlags.floatLabels, rowFlags.hideCompleted],
  );
  const rows = useMemo(() => sessionRows.rowsOf(session), [sessionRows, session]);
  const resourceTasks = useMemo(
    () => (resourceUid === '' ? null : resourceTaskUids(session.model, resourceUid)),
    [session.model, resourceUid],
  );
  const shown = useMemo(
    () => visibleRows(rows, resourceTasks, taskFilter, find, columnFilters, sort),
    [rows, resourceTasks, taskFilter, find, columnFilters, sort],
  );
  const modelFacts = session.model.facts();
  const filterChoices = useMemo(
    () => ({
      phases: phaseChoices(rows),
      depth: Math.max(1, ...rows.levelOf.values()),
      resources: session.model.resourceChoices(),
    }),
    [rows, session.model],
  );
  const hasSummaries = useMemo(() => rows.rows.some((row) => row.isSummary), [rows]);
  const visibleIds = useMemo(() => new Set(shown.rows.map((row) => row.id)), [shown.rows]);
  const tableView = isTableView(view);
  const visibleSelection = tableView ? selection.filter((uid) => visibleIds.has(uid)) : [];

  // Every edit goes through here, so the notice of a refused action never outlives the next
  // one, and a typed date that cannot take effect says why.
  const hints = useEditHints(session, LOCALE);
  const edit = (operation: EditOperation | null) => {
    if (!operation) return;
    setNotice(null);
    hints.before(operation);
    ctl.edit(operation);
  };
  const dialogs = useEditingDialogs(session);
  const fieldsSource = useFieldsManagerSource(session);
  const sheet = useResourceSheet(session, edit);
  const revealFirst = (uids: readonly string[]) => {
    const first = topLevelSelection(rows.rows, uids)[0];
    if (first) setReveal((last) => ({ uid: first, seq: (last?.seq ?? 0) + 1 }));
  };
  const indentOutdent = (kind: 'indent' | 'outdent', uids: readonly string[]) => {
    const operation = indentOutdentEdit(rows.rows, kind, uids);
    if (!operation) return;
    edit(operation);
    revealFirst(uids);
  };
  const remove = (uids: readonly string[]) => {
    const pending = deleteConfirmation(deletionOutline(rows), uids);
    if (pending) setPendingDeletion(pending);
    else edit(deleteTasksEdit(rows.rows, uids));
  };
  const insertBefore = (uid: string | null) => {
    setFind('');
    const last = rows.rows[rows.rows.length - 1];
    if (uid) edit({ type: 'insert', anchorUid: uid, mode: 'before' });
    else edit({ type: 'insert', anchorUid: last ? last.id : null, mode: 'after' });
  };

  // The session's focus task (a new one, say) is revealed; a filter hiding it says so.
  useEffect(() => {
    const focus = facts.focusUid;
    if (!focus) return;
    setSelection([focus]);
    setReveal((last) => ({ uid: focus, seq: (last?.seq ?? 0) + 1 }));
    if (tableView && shown.narrowed && !visibleIds.has(focus)) {
      setNotice('Task added. A filter is hiding it: clear the filter to see it.');
    }
  }, [facts.focusUid]);

  const exports = useChartExports({
    host,
    doc,
    session,
    query: { flags: defaultViewFlags, taskFilter, find, columnFilters, sort },
    notify: (message) => setNotice(message),
  });

  const saving = ctl.saveState.status === 'saving';
  const planOrder = (uids: readonly string[]) =>
    rows.rows.filter((row) => uids.includes(row.id)).map((row) => row.id);
  const commandContext: EditorCommandContext = {
    view,
    selected: view === 'resourceSheet' ? sheet.selectedCount : visibleSelection.length,
    dirty: facts.dirty,
    saving,
    undoLabel: facts.undoLabel,
    redoLabel: facts.redoLabel,
    canUndo: facts.undoLabel !== null,
    canRedo: facts.redoLabel !== null,
    canPrint: typeof host.print === 'function',
    canOpenDetails: true,
    fullScreen: { supported: fullScreen.supported, on: fullScreen.fullScreen },
    saveTitle: saveTitle(doc),
    actions: {
      undo: () => {
        setNotice(null);
        hints.clear();
        ctl.undo();
      },
      redo: () => {
        setNotice(null);
        hints.clear();
        ctl.redo();
      },
      insert: () =>
        view === 'resourceSheet' ? sheet.add() : insertBefore(planOrder(visibleSelection)[0] ?? null),
      remove: () => (view === 'resourceSheet' ? sheet.removeSelected() : remove(visibleSelection)),
      indent: () => indentOutdent('indent', visibleSelection),
      outdent: () => indentOutdent('outdent', visibleSelection),
      save: () => void ctl.save(),
      saveAs: () => void ctl.saveAs(),
      find: () => {
        findBox.current?.focus();
        findBox.current?.select();
      },
      print: () => exports.openPrint(view === 'gantt' ? 'chart' : 'table'),
      open: () => void ctl.pickAndOpen(),
      close: () => ctl.closeDocument(),
      details: () => dialogs.openFor(planOrder(visibleSelection)),
      toggleFullScreen: () => fullScreen.toggle(),
      selectAll: () => setSelection(shown.rows.map((row) => row.id)),
    },
  };
  const latestContext = useRef(commandContext);
  latestContext.current = commandContext;
  useKeyboardCommands(
    editorCommands.keyHandlers(() => latestContext.current),
    host.platform,
  );

  // A resource that left the plan (or a plan opened in its place) no longer filters.
  useEffect(() => {
    if (resourceUid !== '' && !filterChoices.resources.some((resource) => resource.uid === resourceUid)) {
      setResourceUid('');
    }
  }, [filterChoices.resources, resourceUid]);

  const selectedRow =
    visibleSelection.length === 1 ? rows.rows.find((row) => row.id === visibleSelection[0]) : undefined;
  const menuContext: EditorMenuContext = {
    view,
    flags,
    // The chart rings no task path yet.
    undrawnFlags: ['taskPath'],
    comparisonName: null,
    comparisonLoading: false,
    baselineBars: modelFacts.hasBaselineSpans,
    narrowed: shown.narrowed,
    hasSummaries,
    constraintSelected: selectedRow !== undefined && selectedRow.constraintSort !== null,
    workspaceProject: doc.workspaceLink ? doc.workspaceLink.projectName || null : undefined,
    publishBusy: false,
    signedIn: ctl.account !== null,
    hasShareTarget: doc.workspaceLink !== null,
    health: healthReportState(doc),
    // Comparisons, the quality drawer and the cloud's flows join these actions as the editor
    // gains them; until then their entries show disabled.
    actions: {
      exportCsv: () => void exports.exportCsv(),
      exportChart: () => exports.openChart(),
      openRecent: (file) => void ctl.openFile({ path: file.path, name: file.name }),
      clearConstraint: () => {
        if (selectedRow)
          edit({ type: 'setConstraint', uid: selectedRow.id, constraintType: 'ASAP', constraintDate: null });
      },
      toggleFlag: (name: ViewFlagName) => setFlags((current) => ({ ...current, [name]: !current[name] })),
      columns: () => setColumnsDialog('columns'),
      expandAll: () => setOutline((last) => ({ open: true, seq: (last?.seq ?? 0) + 1 })),
      collapseAll: () => setOutline((last) => ({ open: false, seq: (last?.seq ?? 0) + 1 })),
    },
  };
  const menus = buildMenus({
    platform: host.platform,
    commands: commandContext,
    menu: menuContext,
    recent: ctl.recent,
  });

  // The columns as the grid orders them, for the Columns and fields dialog.
  const columnChoices = orderColumns(columnsFor(rows), grid.columns.order).map((column) => ({
    id: column.id,
    label: column.header,
    locked: column.id === 'text',
  }));
  const defaultOrder = columnsFor(rows).map((column) => column.id);
  const dropColumnQuery = (id: string) => {
    setColumnFilters((all) => {
      if (!(id in all)) return all;
      const next = { ...all };
      delete next[id];
      return next;
    });
    setSort((current) => (current?.key === id ? null : current));
  };

  const runRowCommand = (command: RowCommand, uid: string) => {
    const row = rows.rows.find((r) => r.id === uid);
    rowCommands.run(command, {
      uid,
      targets: rowCommandTargets(uid, visibleSelection),
      hasConstraint: row?.constraintSort !== null && row?.constraintSort !== undefined,
      actions: {
        details: (uids) => dialogs.openFor(planOrder(uids)),
        insertBefore: (target) => insertBefore(target),
        insertBelow: (target) => {
          setFind('');
          const firstChild = rows.rows.find((r) => r.parent === target);
          if (firstChild) edit({ type: 'insert', anchorUid: firstChild.id, mode: 'before' });
          else edit({ type: 'insert', anchorUid: target, mode: 'after' });
        },
        remove: (uids) => remove(uids),
        indent: (uids) => indentOutdent('indent', uids),
        outdent: (uids) => indentOutdent('outdent', uids),
        clearConstraint: (target) =>
          edit({ type: 'setConstraint', uid: target, constraintType: 'ASAP', constraintDate: null }),
      },
    });
  };

  const editing: GanttEditing = {
    onEdit: edit,
    selectedUids: visibleSelection,
    onSelect: (uid) => {
      if (uid === null) setSelection([]);
      else if (!(selection.length === 1 && selection[0] === uid)) setSelection([uid]);
    },
    onSelectMany: (uids) => {
      if (uids.length !== selection.length || uids.some((uid, i) => uid !== selection[i])) setSelection(uids);
    },
    focusUid: facts.focusUid,
    onFocusConsumed: () => ctl.consumeFocus(),
    notify: (message) => setNotice(message),
    onOpenDetails: (uid) => dialogs.openFor([uid]),
    onCommand: runRowCommand,
    rowMenuShortcuts: rowMenuShortcuts(host.platform),
    onAddTask: (name) => {
      setFind('');
      const last = rows.rows[rows.rows.length - 1];
      edit({ type: 'insert', anchorUid: last ? last.id : null, mode: 'after', ...(name ? { name } : {}) });
    },
  };

  const columnView: ColumnView = {
    ...grid.columns,
    sort,
    filters: columnFilters,
    onSort: (id) => setSort((current) => nextSortState(current, id)),
    onFilter: (id, filter) =>
      setColumnFilters((all) => {
        const next = { ...all };
        if (filter) next[id] = filter;
        else delete next[id];
        return next;
      }),
  };

  const undoKey = shortcutLabel('undo', host.platform);
  return (
    <>
      <ViewBar
        menus={menus}
        view={view}
        onView={setView}
        find={find}
        onFind={setFind}
        findBox={findBox}
        counts={shown}
        onClearTaskFilter={() => setTaskFilter(emptyTaskFilter)}
        onClearColumnFilters={() => setColumnFilters({})}
        resourceCount={resourceCountText(session.core, session.plan.info().resources.length)}
        sort={sort}
        onClearSort={() => setSort(null)}
        choices={filterChoices}
        taskFilter={taskFilter}
        onTaskFilter={setTaskFilter}
        resourceUid={resourceUid}
        onResource={setResourceUid}
        scale={scale}
        onScale={(next) => {
          setScale(next);
          setZoom(null);
        }}
        zoom={zoom}
        onZoom={setZoom}
        fullScreen={fullScreen}
        doc={doc}
        ctl={ctl}
        commands={commandContext}
        platform={host.platform}
        recoveryWaiting={doc.recovery !== null && state.dialog !== 'recover'}
        exportState={exports.exportState}
        healthBusy={state.busy === 'health'}
      />
      <div class="vr-body" data-testid="editor-body">
        {view === 'resourceSheet' ? (
          <ResourceSheetView
            state={sheet}
            session={session}
            edit={edit}
            notify={setNotice}
            locale={LOCALE}
            onShowTasks={(uid) => {
              setFind('');
              setResourceUid(uid);
              setView('gantt');
            }}
          />
        ) : (
          <GanttView
            plan={rows}
            scale={scale}
            zoomWidth={zoom}
            editing={editing}
            view={rowFlags}
            baselineFinish={dayOfIso(modelFacts.baselineFinishMarker)}
            rows={shown.narrowed ? shown.rows : undefined}
            forceOpen={shown.narrowed}
            displayMode={view === 'taskSheet' ? 'grid' : 'all'}
            onDisplayModeChange={(mode) => setView(mode === 'grid' ? 'taskSheet' : 'gantt')}
            columnView={columnView}
            outline={outline}
            reveal={reveal}
          />
        )}
      </div>
      <StatusBar
        doc={doc}
        taskCount={rows.rows.length}
        selected={visibleSelection.length}
        refusal={
          facts.refusal ?? notice ?? (ctl.saveState.status === 'failed' ? ctl.saveState.message : null)
        }
        info={hints.text}
      />
      <EditingDialogsView
        dialogs={dialogs}
        session={session}
        ctl={ctl}
        edit={edit}
        onManageFields={() => setColumnsDialog('fields')}
        locale={LOCALE}
      />
      <DeleteDialog
        pending={pendingDeletion}
        undoKey={undoKey}
        onCancel={() => setPendingDeletion(null)}
        onDelete={() => {
          const uids = pendingDeletion?.uids ?? [];
          setPendingDeletion(null);
          edit(deleteTasksEdit(rows.rows, uids));
        }}
      />
      {exports.element}
      <ColumnsAndFieldsDialog
        open={columnsDialog !== null}
        onClose={() => setColumnsDialog(null)}
        columns={columnChoices}
        hidden={grid.columns.hidden}
        onToggle={(id) => {
          grid.layout.toggle(id);
          dropColumnQuery(id);
        }}
        onShowAll={grid.layout.showAll}
        onResetWidths={grid.layout.resetWidths}
        widthsChanged={grid.layout.widthsChanged}
        onMove={(id, delta) =>
          grid.layout.move(
            columnChoices.map((column) => column.id),
            id,
            delta,
          )
        }
        onResetOrder={grid.layout.resetOrder}
        orderChanged={columnChoices.some((column, index) => column.id !== defaultOrder[index])}
        startOn={columnsDialog ?? 'columns'}
        fields={
          <CustomFieldsManager source={fieldsSource} onEdit={edit} linked={doc.workspaceLink !== null} />
        }
      />
      <FlowDialogs ctl={ctl} />
    </>
  );
}
