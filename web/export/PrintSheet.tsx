// The printed pages: a sheet placed directly in the page body while the web
// view's print dialog runs. The stylesheet shows only this sheet in print and
// hides the rest of the window (app/styles/print.css); here the printed page
// takes the layout's size with no margin, one drawing per page.
import { createPortal } from 'preact/compat';
import { SvgPicture } from './SvgPicture';

/** The pages to print: their size in points and each page's SVG. */
export interface PrintPlan {
  width: number;
  height: number;
  pages: readonly string[];
}

function points(value: number): string {
  return `${Math.round(value * 100) / 100}pt`;
}

export function PrintSheet({ plan }: { plan: PrintPlan }) {
  const width = points(plan.width);
  const height = points(plan.height);
  return createPortal(
    <div class="vr-print-sheet" aria-hidden="true" data-testid="print-sheet">
      <style>{`@page { size: ${width} ${height}; margin: 0; }`}</style>
      {plan.pages.map((svg, page) => (
        <SvgPicture key={page} svg={svg} class="vr-print-page" style={{ width, height }} />
      ))}
    </div>,
    document.body,
  );
}
