// The export dialog's choices and the one rule that turns them into layout
// options: what the form offers, the state it keeps while the editor stays
// open, and the steps and messages of its actions.
import type {
  ChartContent,
  ChartExportOptions,
  ExportFormat,
  LayoutPurpose,
  MarginsId,
  Orientation,
  PaperId,
  ScaleChoice,
  UndrawnBaseline,
} from '../core/export';

export type ExportIntent = 'export' | 'print';

export const PAPER_CHOICES: readonly { id: PaperId; label: string }[] = [
  { id: 'A4', label: 'A4' },
  { id: 'A3', label: 'A3' },
  { id: 'LETTER', label: 'Letter' },
  { id: 'TABLOID', label: 'Tabloid' },
];

export const MARGIN_CHOICES: readonly { id: MarginsId; label: string }[] = [
  { id: 'narrow', label: 'Narrow' },
  { id: 'normal', label: 'Normal' },
  { id: 'wide', label: 'Wide' },
];

export const TIMESCALE_CHOICES: readonly { id: ScaleChoice; label: string }[] = [
  { id: 'auto', label: 'Automatic' },
  { id: 'day', label: 'Days' },
  { id: 'week', label: 'Weeks' },
  { id: 'month', label: 'Months' },
];

export const MAX_PAGES_WIDE = 6;

export function pagesWideLabel(n: number): string {
  return n === 1 ? '1 page wide' : `${n} pages wide`;
}

/** The choices the form keeps while the editor stays open. */
export interface ExportForm {
  format: ExportFormat;
  paper: PaperId;
  orientation: Orientation;
  margins: MarginsId;
  pagesWide: number;
  scale: ScaleChoice;
  /** YYYY-MM-DD or empty. */
  from: string;
  to: string;
  showDates: boolean;
  showLinks: boolean;
}

export const INITIAL_FORM: ExportForm = {
  format: 'pdf',
  paper: 'A4',
  orientation: 'landscape',
  margins: 'normal',
  pagesWide: 1,
  scale: 'auto',
  from: '',
  to: '',
  showDates: true,
  showLinks: true,
};

/** Printing always lays out pages. */
export function formatFor(form: ExportForm, intent: ExportIntent): ExportFormat {
  return intent === 'print' ? 'pdf' : form.format;
}

export function isTableOnly(form: ExportForm, intent: ExportIntent, content: ChartContent): boolean {
  return formatFor(form, intent) === 'pdf' && content === 'table';
}

/** What the layout depends on besides the form. */
export interface LayoutContext {
  intent: ExportIntent;
  content: ChartContent;
  title: string;
  /** The user's local date, YYYY-MM-DD. */
  today: string;
  siteUrl: string;
  totalRows?: number;
  undrawnBaseline: UndrawnBaseline;
}

export function layoutOptionsOf(
  form: ExportForm,
  context: LayoutContext,
  purpose: LayoutPurpose = context.intent === 'print' ? 'print' : 'export',
): ChartExportOptions {
  const output = formatFor(form, context.intent);
  const options: ChartExportOptions = {
    output,
    paper: form.paper,
    orientation: form.orientation,
    margins: form.margins,
    pagesWide: form.pagesWide,
    scale: form.scale,
    from: form.from || null,
    to: form.to || null,
    showDates: form.showDates,
    showLinks: form.showLinks,
    content: isTableOnly(form, context.intent, context.content) ? 'table' : 'chart',
    title: context.title,
    today: context.today,
    siteUrl: context.siteUrl,
    undrawnBaseline: context.undrawnBaseline,
    purpose,
  };
  if (context.totalRows !== undefined) options.totalRows = context.totalRows;
  return options;
}

/** The actions of the dialog: the words shown while each runs, and its failure. */
export const EXPORT_ACTIONS = {
  exportPdf: { step: 'Building the PDF', failure: 'The chart could not be exported.' },
  exportPng: { step: 'Drawing the picture', failure: 'The chart could not be exported.' },
  copyPng: { step: 'Drawing the picture', failure: 'The chart could not be exported.' },
  print: { step: 'Opening the print dialog', failure: 'The print dialog could not be opened.' },
} as const;

export type ExportAction = keyof typeof EXPORT_ACTIONS;

/** The action's message, then the cause's message when it has one. */
export function failureText(action: ExportAction, cause: unknown): string {
  const message = EXPORT_ACTIONS[action].failure;
  const detail = cause instanceof Error ? cause.message : typeof cause === 'string' ? cause : '';
  return detail ? `${message} ${detail}` : message;
}

/** YYYY-MM-DD of a local date. */
export function localIsoDate(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}
