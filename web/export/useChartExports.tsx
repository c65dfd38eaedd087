// The editor's exports: the task table as CSV, the chart as PDF or picture
// (through the export dialog), a picture on the clipboard, and printing
// through the print sheet. The editor gives its document, session and the
// query its table lists rows by; this hook keeps the dialog's state, the
// export state text (cleared after three seconds) and the print plan, and
// renders the dialog and, while printing, the sheet.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { taskCsv, type ChartContent } from '../core/export';
import { csvFileName, exportFileName } from '../core/fileKinds';
import { buildRowView, type RowQuery } from '../core/rowView';
import type { EditSessionHandle } from '../core/session';
import type { OpenDocument } from '../document/appState';
import type { ScheduleHost } from '../platform/desktopHost';
import { ExportDialog, type ChartSource } from './ExportDialog';
import type { ExportIntent } from './exportChoices';
import { PrintSheet, type PrintPlan } from './PrintSheet';

export const EXPORT_STATE_MS = 3_000;
export const CSV_FAILURE = 'The task table could not be exported. Try again.';

export interface ChartExportsInput {
  host: ScheduleHost;
  doc: OpenDocument;
  session: EditSessionHandle;
  /** The editor's query of the rows its table lists (the dialog opens every summary). */
  query: RowQuery;
  /** A failure of the editor's own exports, shown as the edit notice. */
  notify: (message: string) => void;
}

export interface ChartExports {
  openChart(): void;
  /** Printing from a table view: the chart on the Gantt view, the table alone on the task sheet. */
  openPrint(content: ChartContent): void;
  exportCsv(): Promise<void>;
  /** "Exported …" or "Copied …", for three seconds. */
  exportState: string | null;
  element: preact.JSX.Element;
}

/** One turn of the event loop, so the sheet is in the page before the print dialog reads it. */
function oneTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export function useChartExports({ host, doc, session, query, notify }: ChartExportsInput): ChartExports {
  const [dialog, setDialog] = useState<{ open: boolean; intent: ExportIntent; content: ChartContent }>({
    open: false,
    intent: 'export',
    content: 'chart',
  });
  const [exportState, setExportState] = useState<string | null>(null);
  const [printPlan, setPrintPlan] = useState<PrintPlan | null>(null);
  const clearTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const say = (text: string) => {
    setExportState(text);
    if (clearTimer.current) clearTimeout(clearTimer.current);
    clearTimer.current = setTimeout(() => setExportState(null), EXPORT_STATE_MS);
  };
  useEffect(
    () => () => {
      if (clearTimer.current) clearTimeout(clearTimer.current);
    },
    [],
  );
  // The window's print dialog is done: the sheet goes.
  useEffect(() => {
    const done = () => setPrintPlan(null);
    window.addEventListener('afterprint', done);
    return () => window.removeEventListener('afterprint', done);
  }, []);

  const queryKey = JSON.stringify(query);
  const source: ChartSource = useMemo(
    () => ({
      core: session.core,
      rows: (scope) => buildRowView(scope, session, { ...query, forceOpen: true }),
    }),
    [session, queryKey],
  );

  const kind = doc.kind.kind;
  const tasks = () => session.plan.taskCount();
  const close = () => setDialog((d) => ({ ...d, open: false }));
  const target = (format: 'pdf' | 'png') =>
    host.files.pickSave({ suggestedName: exportFileName(doc.file.name, format), format });

  const writeChart = async (bytes: Uint8Array, format: 'pdf' | 'png', pages: number) => {
    const file = await target(format);
    if (!file) return;
    await host.files.writeBytes(file, bytes);
    close();
    say(`Exported ${file.name}`);
    host.track('schedule_chart_exported', { kind, format, pages, tasks: tasks() });
  };

  const element = (
    <>
      <ExportDialog
        open={dialog.open}
        onClose={close}
        intent={dialog.intent}
        initialContent={dialog.content}
        source={source}
        title={session.model.facts().name || doc.file.name}
        canCopy={typeof host.clipboard?.writeImage === 'function'}
        siteUrl={host.urls.marketing}
        undrawnBaseline={null}
        onExportPdf={(bytes, pages) => writeChart(bytes, 'pdf', pages)}
        onExportPng={(bytes) => writeChart(bytes, 'png', 1)}
        onCopyPng={async (bytes) => {
          await host.clipboard.writeImage(bytes);
          close();
          say('Copied the chart to the clipboard');
          host.track('schedule_chart_copied', { kind, tasks: tasks() });
        }}
        onPrint={async (plan) => {
          setPrintPlan(plan);
          await oneTurn();
          await host.print();
          close();
          host.track('schedule_print_opened', {
            kind,
            content: dialog.content,
            pages: plan.pages.length,
            tasks: tasks(),
          });
        }}
      />
      {printPlan && <PrintSheet plan={printPlan} />}
    </>
  );

  return {
    openChart: () => setDialog({ open: true, intent: 'export', content: 'chart' }),
    openPrint: (content) => setDialog({ open: true, intent: 'print', content }),
    exportCsv: async () => {
      try {
        const file = await host.files.pickSave({ suggestedName: csvFileName(doc.file.name), format: 'csv' });
        if (!file) return;
        await host.files.write(file, taskCsv(session.plan));
        say(`Exported ${file.name}`);
      } catch {
        notify(CSV_FAILURE);
      }
    },
    exportState,
    element,
  };
}
