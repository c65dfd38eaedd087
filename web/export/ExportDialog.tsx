// Where the user chooses how the chart leaves the editor: PDF pages, one PNG
// picture, the clipboard or the printer. It shows the first page as it will
// come out and a sentence on the whole, and runs the export. The rows stay in
// the core: the dialog lays out the editor's view (every summary open) each
// time a choice changes, and the same layout gives the preview, the PDF, the
// picture and the printed sheets.
import { useEffect, useId, useMemo, useRef, useState } from 'preact/hooks';
import type { HandleScope, ScheduleCore } from '../core/bridge';
import {
  layoutChart,
  type ChartContent,
  type ChartLayoutHandle,
  type LayoutFacts,
  type UndrawnBaseline,
} from '../core/export';
import type { RowViewHandle } from '../core/rowView';
import { ModalPanel } from '../dialogs/ModalPanel';
import { ActionButton } from '../widgets/buttons';
import { ensureChartFont } from './chartFont';
import {
  EXPORT_ACTIONS,
  failureText,
  formatFor,
  INITIAL_FORM,
  isTableOnly,
  layoutOptionsOf,
  localIsoDate,
  MARGIN_CHOICES,
  MAX_PAGES_WIDE,
  pagesWideLabel,
  PAPER_CHOICES,
  TIMESCALE_CHOICES,
  type ExportAction,
  type ExportForm,
  type ExportIntent,
  type LayoutContext,
} from './exportChoices';
import { paintPng } from './pngPainter';
import type { PrintPlan } from './PrintSheet';
import { SvgPicture } from './SvgPicture';
import { afterPaint } from '../widgets/afterPaint';

/** The rows the chart draws: the editor's view, made in the dialog's scope when it opens. */
export interface ChartSource {
  core: ScheduleCore;
  rows(scope: HandleScope): RowViewHandle;
}

export interface ExportDialogProps {
  open: boolean;
  onClose: () => void;
  intent?: ExportIntent;
  initialContent?: ChartContent;
  source: ChartSource;
  title: string;
  /** The host can put a picture on the clipboard. */
  canCopy: boolean;
  /** The maker's site, named in the foot of every page. */
  siteUrl: string;
  /** Rows with completed tasks shown; the core counts them when absent. */
  totalRows?: number;
  undrawnBaseline: UndrawnBaseline;
  onExportPdf: (bytes: Uint8Array, pages: number) => Promise<void> | void;
  onExportPng: (bytes: Uint8Array) => Promise<void> | void;
  onCopyPng: (bytes: Uint8Array) => Promise<void> | void;
  /** Absent when the host cannot print. */
  onPrint?: (plan: PrintPlan) => Promise<void> | void;
  /** The present (tests fix it). */
  now?: () => Date;
}

interface OpenChart {
  scope: HandleScope;
  view: RowViewHandle;
}

/**
 * The chart's scope and view while the dialog is open, made as it opens, so
 * the first frame already shows the preview and the main button can take the
 * focus.
 */
function useOpenChart(open: boolean, source: ChartSource): OpenChart | null {
  const chart = useMemo(() => {
    if (!open) return null;
    const scope = source.core.openScope();
    try {
      return { scope, view: source.rows(scope) };
    } catch {
      scope.close();
      return null;
    }
  }, [open, source]);
  useEffect(() => {
    if (!chart) return undefined;
    void ensureChartFont(source.core).catch(() => undefined);
    return () => chart.scope.close();
  }, [chart]);
  return chart;
}

/** The layout of the present choices; the one it replaces is let go. */
function useLayout(chart: OpenChart | null, form: ExportForm, context: LayoutContext) {
  const last = useRef<ChartLayoutHandle | null>(null);
  const key = JSON.stringify([form, context]);
  return useMemo(() => {
    const previous = last.current;
    let layout: ChartLayoutHandle | null = null;
    let facts: LayoutFacts | null = null;
    let preview = '';
    if (chart) {
      try {
        layout = layoutChart(chart.scope, chart.view, layoutOptionsOf(form, context));
        facts = layout.facts();
        preview = facts.tooLarge ? '' : layout.svg(0);
      } catch {
        layout = null;
        facts = null;
      }
    }
    if (previous && previous !== layout && !previous.released && chart) chart.scope.release(previous);
    last.current = layout;
    return { layout, facts, preview };
  }, [chart, key]);
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => afterPaint(resolve));
}

function Segmented<T extends string>(props: {
  label: string;
  value: T;
  choices: readonly { id: T; label: string }[];
  onChange: (value: T) => void;
}) {
  const id = useId();
  return (
    <div class="vr-export-row">
      <span id={id} class="vr-export-label">
        {props.label}
      </span>
      <div class="vr-seg" role="group" aria-labelledby={id}>
        {props.choices.map((choice) => (
          <button
            type="button"
            key={choice.id}
            aria-pressed={props.value === choice.id ? 'true' : 'false'}
            onClick={() => props.onChange(choice.id)}
          >
            {choice.label}
          </button>
        ))}
      </div>
    </div>
  );
}

function Check(props: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label class="vr-check vr-export-check">
      <input
        type="checkbox"
        checked={props.checked}
        onChange={(event) => props.onChange(event.currentTarget.checked)}
      />
      {props.label}
    </label>
  );
}

function Choice<T extends string | number>(props: {
  label: string;
  value: T;
  choices: readonly { id: T; label: string }[];
  onChange: (value: T) => void;
}) {
  const id = useId();
  return (
    <div class="vr-export-row">
      <label class="vr-export-label" for={id}>
        {props.label}
      </label>
      <select
        id={id}
        class="vr-field vr-export-select"
        value={String(props.value)}
        onChange={(event) => {
          const picked = props.choices.find((c) => String(c.id) === event.currentTarget.value);
          if (picked) props.onChange(picked.id);
        }}
      >
        {props.choices.map((choice) => (
          <option key={String(choice.id)} value={String(choice.id)}>
            {choice.label}
          </option>
        ))}
      </select>
    </div>
  );
}

const FORMAT_CHOICES = [
  { id: 'pdf', label: 'PDF pages' },
  { id: 'png', label: 'Picture (PNG)' },
] as const;
const CONTENT_CHOICES = [
  { id: 'chart', label: 'Chart and table' },
  { id: 'table', label: 'Table only' },
] as const;
const ORIENTATION_CHOICES = [
  { id: 'landscape', label: 'Landscape' },
  { id: 'portrait', label: 'Portrait' },
] as const;
const PAGES_WIDE_CHOICES = Array.from({ length: MAX_PAGES_WIDE }, (_, i) => ({
  id: i + 1,
  label: pagesWideLabel(i + 1),
}));

export function ExportDialog(props: ExportDialogProps) {
  const { open, onClose, intent = 'export', source, now = () => new Date() } = props;
  const [form, setForm] = useState<ExportForm>(INITIAL_FORM);
  const [content, setContent] = useState<ChartContent>(props.initialContent ?? 'chart');
  const [today, setToday] = useState(() => localIsoDate(now()));
  const [step, setStep] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  // Content, error and today are taken afresh at each opening; the other choices stay.
  useEffect(() => {
    if (!open) return;
    setContent(props.initialContent ?? 'chart');
    setError(null);
    setToday(localIsoDate(now()));
  }, [open]);

  const change = (patch: Partial<ExportForm>) => setForm((current) => ({ ...current, ...patch }));
  const chart = useOpenChart(open, source);
  const context: LayoutContext = {
    intent,
    content,
    title: props.title,
    today,
    siteUrl: props.siteUrl,
    undrawnBaseline: props.undrawnBaseline,
    ...(props.totalRows !== undefined ? { totalRows: props.totalRows } : {}),
  };
  const { layout, facts, preview } = useLayout(chart, form, context);
  const format = formatFor(form, intent);
  const tableOnly = isTableOnly(form, intent, content);
  const ready = layout !== null && facts !== null && !facts.tooLarge && step === null;

  const run = async (
    action: ExportAction,
    work: (scope: HandleScope, view: RowViewHandle) => Promise<void>,
  ) => {
    if (!chart || !ready) return;
    setStep(EXPORT_ACTIONS[action].step);
    setError(null);
    try {
      await nextFrame();
      await work(chart.scope, chart.view);
    } catch (cause) {
      setError(failureText(action, cause));
    } finally {
      setStep(null);
    }
  };

  // A fresh layout for the purpose at hand (the foot says "Exported" or "Printed").
  const freshLayout = (scope: HandleScope, view: RowViewHandle, purpose: 'export' | 'print') =>
    layoutChart(scope, view, layoutOptionsOf(form, context, purpose));

  const exportPdf = () =>
    run('exportPdf', async (scope, view) => {
      const fresh = freshLayout(scope, view, 'export');
      try {
        const bytes = fresh.pdf(props.title, now());
        await props.onExportPdf(bytes, fresh.facts().pageCount);
      } finally {
        scope.release(fresh);
      }
    });
  const picture = async () => {
    await ensureChartFont(source.core);
    const l = layout!;
    const f = l.facts();
    return paintPng(l.items(0), { width: f.width, height: f.height, scale: f.pictureScale });
  };
  const exportPng = () => run('exportPng', async () => props.onExportPng(await picture()));
  const copyPng = () => run('copyPng', async () => props.onCopyPng(await picture()));
  const onPrint = props.onPrint;
  const print = onPrint
    ? () =>
        run('print', async (scope, view) => {
          await ensureChartFont(source.core);
          const fresh = freshLayout(scope, view, 'print');
          try {
            const f = fresh.facts();
            const pages = Array.from({ length: f.pageCount }, (_, page) => fresh.svg(page));
            await onPrint({ width: f.width, height: f.height, pages });
          } finally {
            scope.release(fresh);
          }
        })
    : undefined;

  const fromId = useId();
  const toId = useId();
  const datesId = useId();
  const busy = step !== null;
  const mainAction = intent === 'print' ? print : format === 'pdf' ? exportPdf : exportPng;
  const mainLabel = intent === 'print' ? 'Print' : format === 'pdf' ? 'Export PDF' : 'Export picture';

  return (
    <ModalPanel
      open={open}
      title={intent === 'print' ? 'Print' : 'Export the chart'}
      onClose={() => {
        if (!busy) onClose();
      }}
      width={760}
      className="vr-export-dialog"
    >
      <div class="vr-panel-body">
        <div class="vr-export">
          <div class="vr-export-form">
            {intent === 'export' && (
              <Segmented
                label="Format"
                value={form.format}
                choices={FORMAT_CHOICES}
                onChange={(value) => change({ format: value })}
              />
            )}
            {format === 'pdf' && (
              <>
                <Segmented label="Include" value={content} choices={CONTENT_CHOICES} onChange={setContent} />
                <Choice
                  label="Paper"
                  value={form.paper}
                  choices={PAPER_CHOICES}
                  onChange={(value) => change({ paper: value })}
                />
                <Segmented
                  label="Orientation"
                  value={form.orientation}
                  choices={ORIENTATION_CHOICES}
                  onChange={(value) => change({ orientation: value })}
                />
                <Choice
                  label="Margins"
                  value={form.margins}
                  choices={MARGIN_CHOICES}
                  onChange={(value) => change({ margins: value })}
                />
                {!tableOnly && (
                  <Choice
                    label="Fit the timeline to"
                    value={form.pagesWide}
                    choices={PAGES_WIDE_CHOICES}
                    onChange={(value) => change({ pagesWide: value })}
                  />
                )}
              </>
            )}
            {!tableOnly && (
              <>
                <Choice
                  label="Timescale"
                  value={form.scale}
                  choices={TIMESCALE_CHOICES}
                  onChange={(value) => change({ scale: value })}
                />
                <div class="vr-export-row">
                  <span id={datesId} class="vr-export-label">
                    Dates
                  </span>
                  <div class="vr-export-dates" role="group" aria-labelledby={datesId}>
                    <label class="vr-sr-only" for={fromId}>
                      From
                    </label>
                    <input
                      id={fromId}
                      type="date"
                      class="vr-field"
                      value={form.from}
                      onChange={(event) => change({ from: event.currentTarget.value })}
                    />
                    <span class="vr-export-to">to</span>
                    <label class="vr-sr-only" for={toId}>
                      To
                    </label>
                    <input
                      id={toId}
                      type="date"
                      class="vr-field"
                      value={form.to}
                      onChange={(event) => change({ to: event.currentTarget.value })}
                    />
                  </div>
                </div>
                {(form.from || form.to) && (
                  <div class="vr-export-row vr-export-row-indent">
                    <button type="button" class="vr-link-btn" onClick={() => change({ from: '', to: '' })}>
                      Use the whole plan
                    </button>
                  </div>
                )}
                <Check
                  label="Duration, start and finish"
                  checked={form.showDates}
                  onChange={(on) => change({ showDates: on })}
                />
                <Check
                  label="Links between tasks"
                  checked={form.showLinks}
                  onChange={(on) => change({ showLinks: on })}
                />
              </>
            )}
          </div>
          <div class="vr-export-side">
            {preview ? (
              <SvgPicture svg={preview} class="vr-export-preview" label="The first page" />
            ) : (
              <div class="vr-export-preview vr-export-preview-empty" role="img" aria-label="The first page" />
            )}
            <p class="vr-export-summary" aria-live="polite" data-testid="export-summary">
              {facts?.summary ?? ''}
            </p>
          </div>
        </div>
        {error && (
          <p class="vr-status-line vr-export-error" data-tone="error" role="alert">
            {error}
          </p>
        )}
        <div class="vr-panel-actions">
          <ActionButton disabled={busy} onClick={onClose}>
            Cancel
          </ActionButton>
          {intent === 'print' && (
            <ActionButton disabled={!ready} onClick={exportPdf}>
              Save as PDF
            </ActionButton>
          )}
          {intent === 'export' && format === 'png' && props.canCopy && (
            <ActionButton disabled={!ready} onClick={copyPng}>
              Copy picture
            </ActionButton>
          )}
          {intent === 'export' && format === 'pdf' && print && (
            <ActionButton disabled={!ready} onClick={print}>
              Print
            </ActionButton>
          )}
          <ActionButton
            tone="primary"
            autofocus
            disabled={!ready && !busy}
            busy={busy}
            busyLabel={step ?? undefined}
            onClick={mainAction}
          >
            {mainLabel}
          </ActionButton>
        </div>
      </div>
    </ModalPanel>
  );
}
