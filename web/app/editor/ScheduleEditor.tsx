// The screen of an open document: the view bar, the task table beside the chart (or the
// table alone), the status bar and the document's dialogs. It keeps the presentation
// state (view, scale, zoom, find, filters, selection, columns) and turns what the user
// does into controller calls and edits; every command comes from the one registry.
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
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
import { dateReasonSentence, resourceCountText } from '../../core/details';
import type { OpenDocument } from '../../document/appState';
import { FlowDialogs } from '../../document/FlowDialogs';
import { emptyTaskFilter, type TaskFilter, type TimelineScale } from '../../core/chartModel';
import {
  defaultViewFlags,
  type ColumnFilter,
  type RowQuery,
  type SortState,
  type ViewFlags,
} from '../../core/rowView';
import type { EditOperation, EditSessionHandle } from '../../core/session';
import {
  deleteTasksEdit,
  indentOutdentEdit,
  chartLook,
  hasWorkCalendar,
  insideCount,
  legendEntries,
  nonWorkingLegendEntry,
  selectedInPlanOrder,
  isColumnFilterActive,
  isTaskFilterActive,
  nextSortState,
  orderColumns,
  taskCountText,
  topLevelSelection,
} from '../../core/views';
import { GanttView, type ColumnView, type GanttEditing } from '../../editor/GanttView';
import { useListedRows } from '../../editor/listedRows';
import { useTaskPath } from '../../editor/taskPath';
import { useChartExports } from '../../export/useChartExports';
import { buildMenus } from '../../menus/buildMenus';
import { useScheduleHost } from '../../platform/hostContext';
import { markOpenStep } from '../../platform/openMarks';
import type { EditorScreenProps } from '../AppFrame';
import { sessionFactsOf, sessionOf } from './documentViews';
import { markWhenRowsPainted } from './paintMark';
import { saveTitle } from './editorTexts';
import { useGridPreferences } from './gridPreferences';
import { useEditHints } from './editHints';
import { EditingDialogsView, useEditingDialogs, useFieldsManagerSource } from './EditingDialogs';
import { ResourceSheetView, useResourceSheet } from './ResourceSheetView';
import { healthReportState } from './menuWiring';
import { StatusBar } from './StatusBar';
import { ViewBar } from './ViewBar';

const LOCALE = undefined;
const ROW_OPTIONS = { locale: LOCALE };

/** The deletion question's view of the outline, from the open plan. */
function deletionOutline(session: EditSessionHandle): DeletionOutline {
  const { plan, model, core } = session;
  return {
    topLevelSelection: (uids) => topLevelSelection(plan, uids),
    insideCount: (uid) => insideCount(plan, uid),
    describe: (uid) => {
      const task = model.task(uid);
      return { name: task?.title ?? '', id: task?.rowNumber || uid };
    },
    taskCountText: (n) => taskCountText(core, n),
  };
}

/** Whether a find or any filter narrows the rows: every summary then shows expanded. */
function narrows(
  core: EditSessionHandle['core'],
  find: string,
  filter: TaskFilter,
  columns: Readonly<Record<string, ColumnFilter>>,
): boolean {
  return (
    find.trim() !== '' ||
    isTaskFilterActive(core, filter) ||
    Object.values(columns).some((f) => isColumnFilterActive(core, f))
  );
}

export function ScheduleEditor({ ctl, state, fullScreen }: EditorScreenProps) {
  const host = useScheduleHost();
  const doc: OpenDocument = state.doc;
  const facts = sessionFactsOf(doc);
  const session = sessionOf(doc);
  const { core, plan, model } = session;
  const defaultScale = () => model.overview().defaultScale;

  const [view, setView] = useState<EditorView>('gantt');
  const [scale, setScale] = useState<TimelineScale>(defaultScale);
  const [zoom, setZoom] = useState<number | null>(null);
  const [find, setFind] = useState('');
  const [taskFilter, setTaskFilter] = useState<TaskFilter>(emptyTaskFilter);
  const [sort, setSort] = useState<SortState | null>(null);
  const [columnFilters, setColumnFilters] = useState<Record<string, ColumnFilter>>({});
  const [selection, setSelection] = useState<string[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const [pendingDeletion, setPendingDeletion] = useState<PendingDeletion | null>(null);
  const [reveal, setReveal] = useState<{ uid: string; seq: number } | null>(null);
  const [flags, setFlags] = useState<ViewFlags>(defaultViewFlags);
  const [resourceUid, setResourceUid] = useState('');
  const [outline, setOutline] = useState<{ open: boolean; seq: number } | null>(null);
  const [columnsDialog, setColumnsDialog] = useState<ColumnsDialogSide | null>(null);
  const grid = useGridPreferences(host.prefs, core);
  const findBox = useRef<HTMLInputElement>(null);

  // A different document in the same screen starts from the default scale and no selection.
  const documentPath = doc.file.path;
  const openedPlan = doc.openedProject;
  const lastDocument = useRef({ path: documentPath, opened: openedPlan });
  useEffect(() => {
    const last = lastDocument.current;
    if (last.path !== documentPath && (last.opened !== openedPlan || doc.lastSavedAt === null)) {
      setScale(defaultScale());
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

  useEffect(() => {
    markOpenStep('editor-rendered');
    return markWhenRowsPainted();
  }, [openedPlan]);

  // The rows the views list, laid out by the core: the resource, the find, the filters and
  // the sort narrow and order them, and every summary shows expanded while anything
  // narrows. Completed tasks hide only on the Gantt view.
  const narrowed = useMemo(
    () => resourceUid !== '' || narrows(core, find, taskFilter, columnFilters),
    [core, resourceUid, find, taskFilter, columnFilters],
  );
  const hideCompleted = flags.hideCompleted && view === 'gantt';
  const rowFlags = useMemo<ViewFlags>(() => ({ ...flags, hideCompleted }), [flags, hideCompleted]);
  const query = useMemo<RowQuery>(
    () => ({
      flags: rowFlags,
      resourceUid,
      taskFilter,
      find,
      columnFilters,
      sort,
      forceOpen: narrowed,
      locale: LOCALE,
    }),
    [rowFlags, resourceUid, taskFilter, find, columnFilters, sort, narrowed],
  );
  // One keeper of rows per opened document: an edit re-reads only the drawn rows it changed.
  const listed = useListedRows(doc.scope, session, query, ROW_OPTIONS);
  const rows = listed.rows;
  const modelFacts = model.facts();
  const filterChoices = useCallback(
    () => ({
      phases: model.phaseChoices(),
      depth: Math.max(1, model.facts().outlineDepth),
      resources: model.resourceChoices(),
    }),
    [model],
  );
  const tableView = isTableView(view);
  const visibleSelection = tableView ? selection.filter((uid) => rows.indexOf(uid) >= 0) : [];
  // The chart rings the task path of the last selected task while the flag is on.
  const pathShown = flags.taskPath && view === 'gantt';
  const path = useTaskPath(doc.scope, core, pathShown ? plan : null, visibleSelection.at(-1) ?? null);
  // A tooltip's reason is asked of the core when it opens: working out every task's reason
  // on each edit would cost a large plan a tenth of a second it may never show.
  const why = useMemo(() => ({ get: (uid: string) => dateReasonSentence(plan, uid) ?? undefined }), [plan]);
  // The bar colours, then the shading of days off where the scale shows days.
  const legend = useMemo(() => {
    const entries = legendEntries(core, modelFacts.hasFloatData, rowFlags, modelFacts.hasOffPathZeroFloat);
    if (!chartLook(core).scales[scale].showsDays) return entries;
    return [...entries, nonWorkingLegendEntry(core, hasWorkCalendar(plan))];
  }, [core, plan, modelFacts, rowFlags, scale]);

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
    const first = topLevelSelection(plan, uids)[0];
    if (first) setReveal((last) => ({ uid: first, seq: (last?.seq ?? 0) + 1 }));
  };
  const indentOutdent = (kind: 'indent' | 'outdent', uids: readonly string[]) => {
    const operation = indentOutdentEdit(plan, kind, uids);
    if (!operation) return;
    edit(operation);
    revealFirst(uids);
  };
  const remove = (uids: readonly string[]) => {
    const pending = deleteConfirmation(deletionOutline(session), uids);
    if (pending) setPendingDeletion(pending);
    else edit(deleteTasksEdit(plan, uids));
  };
  // The plan's last task, whatever the view lists: new tasks at the end go after it.
  const lastTaskUid = () => {
    const count = model.taskCount();
    return count > 0 ? (model.tasks(count - 1, 1)[0]?.uid ?? null) : null;
  };
  const insertBefore = (uid: string | null) => {
    setFind('');
    if (uid) edit({ type: 'insert', anchorUid: uid, mode: 'before' });
    else edit({ type: 'insert', anchorUid: lastTaskUid(), mode: 'after' });
  };

  // The session's focus task (a new one, say) is revealed; a filter hiding it says so.
  useEffect(() => {
    const focus = facts.focusUid;
    if (!focus) return;
    setSelection([focus]);
    setReveal((last) => ({ uid: focus, seq: (last?.seq ?? 0) + 1 }));
    if (tableView && narrowed && rows.indexOf(focus) < 0) {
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
        view === 'resourceSheet'
          ? sheet.add()
          : insertBefore(selectedInPlanOrder(plan, visibleSelection)[0] ?? null),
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
      details: () => dialogs.openFor(selectedInPlanOrder(plan, visibleSelection)),
      toggleFullScreen: () => fullScreen.toggle(),
      selectAll: () => setSelection([...rows.ids]),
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
    if (resourceUid !== '' && !model.resourceChoices().some((resource) => resource.uid === resourceUid)) {
      setResourceUid('');
    }
  }, [model, resourceUid]);

  // A task's constraint other than "as soon as possible" is one the user can clear.
  const hasConstraint = (uid: string) => {
    const constraint = model.task(uid)?.constraintType;
    return !!constraint && constraint !== 'ASAP';
  };
  const selectedUid = visibleSelection.length === 1 ? visibleSelection[0]! : null;
  const menuContext: EditorMenuContext = {
    view,
    flags,
    undrawnFlags: [],
    comparisonName: null,
    comparisonLoading: false,
    baselineBars: modelFacts.hasBaselineSpans,
    narrowed,
    hasSummaries: modelFacts.outlineDepth > 1,
    constraintSelected: selectedUid !== null && hasConstraint(selectedUid),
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
        if (selectedUid)
          edit({ type: 'setConstraint', uid: selectedUid, constraintType: 'ASAP', constraintDate: null });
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
  const columnDefs = useMemo(() => model.columns(false), [model]);
  const columnChoices = useMemo(
    () =>
      orderColumns(core, columnDefs, grid.columns.order).map((column) => ({
        id: column.id,
        label: column.header,
        locked: column.locked,
      })),
    [core, columnDefs, grid.columns.order],
  );
  const defaultOrder = columnDefs.map((column) => column.id);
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
    rowCommands.run(command, {
      uid,
      targets: rowCommandTargets(uid, visibleSelection),
      hasConstraint: hasConstraint(uid),
      actions: {
        details: (uids) => dialogs.openFor(selectedInPlanOrder(plan, uids)),
        insertBefore: (target) => insertBefore(target),
        insertBelow: (target) => {
          setFind('');
          const row = model.rowOf(target);
          const next = row < 0 ? undefined : model.tasks(row + 1, 1)[0];
          const firstChild = next?.parentId === target ? next : undefined;
          if (firstChild) edit({ type: 'insert', anchorUid: firstChild.uid, mode: 'before' });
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
      edit({ type: 'insert', anchorUid: lastTaskUid(), mode: 'after', ...(name ? { name } : {}) });
    },
  };

  const columnView: ColumnView = {
    ...grid.columns,
    sort,
    filters: columnFilters,
    onSort: (id) => setSort((current) => nextSortState(core, current, id)),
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
        counts={{
          resourceCount: rows.view.counts.resource,
          filterCount: rows.view.counts.taskFilter,
          findCount: rows.view.counts.find,
          columnCount: rows.view.counts.columns,
        }}
        onClearTaskFilter={() => setTaskFilter(emptyTaskFilter)}
        onClearColumnFilters={() => setColumnFilters({})}
        resourceCount={resourceCountText(session.core, modelFacts.resourceNames.length)}
        sort={sort}
        onClearSort={() => setSort(null)}
        model={model}
        filterChoices={filterChoices}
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
            session={session}
            listed={listed}
            scale={scale}
            zoomWidth={zoom}
            locale={LOCALE}
            editing={editing}
            view={rowFlags}
            path={path}
            why={why}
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
        taskCount={taskCountText(core, model.facts().taskCount)}
        selected={visibleSelection.length}
        legend={view === 'gantt' ? legend : []}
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
          edit(deleteTasksEdit(plan, uids));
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
