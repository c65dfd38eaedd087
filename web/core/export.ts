// Exports through the core: the task table and a comparison as CSV, and the
// chart laid out from the editor's row view. A layout is a value held in the
// core (`ChartLayoutHandle`): the export dialog reads its facts and summary,
// the SVG of a page (the preview and the printed sheets), a page's display
// list (the PNG painter) and the PDF of every page. The same geometry gives
// all of them. The font the core measures with and embeds in the PDF is
// also the font the page draws pictures and printed sheets with.
import { CoreHandle, type HandleScope, type ScheduleCore } from './bridge';
import { answeredJson } from './calls';
import type { PlanHandle } from './plan';
import type { RowViewHandle } from './rowView';

declare module './bridge' {
  interface CoreModule {
    _vx_export_task_csv(plan: number): number;
    _vx_export_comparison_csv(other: number, current: number, text: number, size: number): number;
    _vx_export_layout(view: number, text: number, size: number): number;
    _vx_export_facts(layout: number): number;
    _vx_export_svg(layout: number, page: number): number;
    _vx_export_items(layout: number, page: number): number;
    _vx_export_pdf(layout: number, title: number, size: number, createdAt: number): number;
    _vx_export_font(bold: number): number;
  }
}

export type PaperId = 'A4' | 'A3' | 'LETTER' | 'TABLOID';
export type Orientation = 'landscape' | 'portrait';
export type MarginsId = 'narrow' | 'normal' | 'wide';
export type ScaleChoice = 'auto' | 'day' | 'week' | 'month';
export type ChartContent = 'chart' | 'table';
export type ExportFormat = 'pdf' | 'png';
export type LayoutPurpose = 'export' | 'print';
export type UndrawnBaseline = null | { kind: 'file' } | { kind: 'comparison'; name?: string };

/** What to lay out: pages of a paper (pdf) or one picture (png). */
export interface ChartExportOptions {
  output: ExportFormat;
  paper: PaperId;
  orientation: Orientation;
  margins: MarginsId;
  pagesWide: number;
  scale: ScaleChoice;
  /** YYYY-MM-DD, or null for the plan's own range. */
  from: string | null;
  to: string | null;
  showDates: boolean;
  showLinks: boolean;
  content: ChartContent;
  title: string;
  /** The user's local date, YYYY-MM-DD. */
  today: string;
  siteUrl: string;
  /** Rows the chart would show with completed tasks shown; the core counts them when absent. */
  totalRows?: number;
  undrawnBaseline: UndrawnBaseline;
  purpose: LayoutPurpose;
}

export interface LayoutFacts {
  output: ExportFormat;
  content: ChartContent;
  /** Of one page, or of the picture, in points. */
  width: number;
  height: number;
  pageCount: number;
  pagesWide: number;
  pagesTall: number;
  rowCount: number;
  tooLarge: boolean;
  /** The sentence under the export options. */
  summary: string;
  pictureScale: number;
  pixelWidth: number;
  pixelHeight: number;
}

/** One item of a page's display list; points from the top left, y downwards. */
export type DisplayItem =
  | { k: 'rect'; x: number; y: number; w: number; h: number; fill: string }
  | {
      k: 'line';
      x1: number;
      y1: number;
      x2: number;
      y2: number;
      stroke: string;
      width: number;
      dash: number[];
    }
  | {
      k: 'path';
      points: number[];
      closed: boolean;
      fill: string | null;
      stroke: string | null;
      width: number;
    }
  | {
      k: 'text';
      x: number;
      y: number;
      text: string;
      size: number;
      color: string;
      bold: boolean;
      align: 'left' | 'center' | 'right';
    };

/** A chart laid out in the core. A layout never changes. */
export class ChartLayoutHandle extends CoreHandle {
  #facts: LayoutFacts | null = null;

  facts(): LayoutFacts {
    this.#facts ??= answeredJson<LayoutFacts>(this.core, this.core.module._vx_export_facts(this.live));
    return this.#facts;
  }

  /** The SVG text of a page (0-based, across first, then down). */
  svg(page: number): string {
    return this.#text(this.core.module._vx_export_svg(this.live, page));
  }

  /** A page's display list, for the PNG painter. */
  items(page: number): DisplayItem[] {
    return answeredJson<DisplayItem[]>(this.core, this.core.module._vx_export_items(this.live, page));
  }

  /** The PDF of every page; throws the summary's advice for a layout too large. */
  pdf(title: string, createdAt: Date): Uint8Array {
    const id = this.live;
    const address = this.core.withText(title, (at, size) =>
      this.core.module._vx_export_pdf(id, at, size, createdAt.getTime()),
    );
    if (address === 0) throw new Error(this.core.errorText());
    return this.core.resultBytes(address);
  }

  #text(address: number): string {
    if (address === 0) throw new Error(this.core.errorText());
    return this.core.resultText(address);
  }
}

/** Lays out the chart of a row view (its rows with every summary open). */
export function layoutChart(
  scope: HandleScope,
  view: RowViewHandle,
  options: ChartExportOptions,
): ChartLayoutHandle {
  const core = view.core;
  const viewId = view.live;
  const id = core.withText(JSON.stringify(options), (at, size) =>
    core.module._vx_export_layout(viewId, at, size),
  );
  if (id === 0) throw new Error(core.errorText());
  return core.adopt(id, scope, (held) => new ChartLayoutHandle(core, held));
}

// A CSV text starts with U+FEFF, which a spreadsheet reads as the mark of
// UTF-8: it is kept, where a plain decoder would take it off.
const csvDecoder = new TextDecoder('utf-8', { ignoreBOM: true });

function csvText(core: ScheduleCore, address: number): string {
  if (address === 0) throw new Error(core.errorText());
  return csvDecoder.decode(core.resultView(address));
}

/** The task table of a plan as CSV text. */
export function taskCsv(plan: PlanHandle): string {
  return csvText(plan.core, plan.core.module._vx_export_task_csv(plan.live));
}

export interface ComparisonCsvOptions {
  match?: 'uid' | 'activityId' | 'outlinePathAndName';
  /** The source field kinds each version carried (converted plans). */
  read?: { a: string[]; b: string[] };
  minutesPerDay?: number;
  /** The sentence on fields not compared, as the comparison views word it. */
  notComparableNote?: string;
}

/** The changes between another version and this plan as CSV text. */
export function comparisonCsv(other: PlanHandle, current: PlanHandle, options: ComparisonCsvOptions): string {
  const core = current.core;
  const a = other.live;
  const b = current.live;
  return core.withText(JSON.stringify(options), (at, size) =>
    csvText(core, core.module._vx_export_comparison_csv(a, b, at, size)),
  );
}

/** The chart font's program (TrueType), regular or bold. */
export function chartFontProgram(core: ScheduleCore, weight: 'regular' | 'bold'): Uint8Array {
  return core.resultBytes(core.module._vx_export_font(weight === 'bold' ? 1 : 0));
}

/** The family the chart font is registered under, and the list every picture names. */
export const CHART_FONT_FAMILY = 'Liberation Sans';
export const CHART_FONT_FAMILIES = 'Liberation Sans, Arial, Helvetica, sans-serif';
