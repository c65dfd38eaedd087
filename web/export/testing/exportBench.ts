// A full PDF of a generated 10k-task plan in the page, in headless Chromium:
// from the editor's row view to the file's bytes (the view's rows with every
// summary open, the layout, each page's display list and the PDF writer), as
// the export dialog's "Export PDF" runs it.
// Usage: vite-node exportBench.ts FOLDER (plan-10k.xml). Prints `name: value`:
//   pdf_10k_page_ms      median of warm runs
//   pdf_10k_page_first_ms   the first run after the plan opened
//   pdf_10k_page_pages, pdf_10k_page_rows
import { openHarness } from '../../core/testing/harnessPage';
import { INITIAL_FORM, layoutOptionsOf } from '../exportChoices';

const folder = process.argv[2];
if (!folder) throw new Error('usage: exportBench.ts FOLDER');

const h = await openHarness({ links: { bench: folder } });
try {
  const options = layoutOptionsOf(INITIAL_FORM, {
    intent: 'export',
    content: 'chart',
    title: 'Generated plan',
    today: '2024-03-04',
    siteUrl: '',
    undrawnBaseline: null,
  });
  const figures = await h.page.evaluate(async (options) => {
    const { loadCore, readProjectXml, fetchBytes, session: s, rowView: r, exports: x } = window.harness;
    const core = await loadCore();
    const scope = core.openScope();
    const { plan } = readProjectXml(core, new Uint8Array(await fetchBytes('/bench/plan-10k.xml')), scope);
    const session = s.createEditSession(scope, plan, { today: '2024-03-04' });
    const view = r.buildRowView(scope, session, { forceOpen: true });
    const times: number[] = [];
    let pages = 0;
    let rows = 0;
    for (let run = 0; run < 8; run += 1) {
      const start = performance.now();
      const layout = x.layoutChart(scope, view, options);
      const pdf = layout.pdf('Generated plan', new Date(Date.UTC(2024, 2, 4)));
      times.push(performance.now() - start);
      pages = layout.facts().pageCount;
      rows = layout.facts().rowCount;
      if (pdf.length < 1000) throw new Error('the PDF is empty');
      scope.release(layout);
    }
    scope.close();
    const warm = times.slice(1).sort((a, b) => a - b);
    return { first: times[0]!, median: warm[Math.floor(warm.length / 2)]!, pages, rows };
  }, options);
  console.log(`pdf_10k_page_ms: ${figures.median.toFixed(1)}`);
  console.log(`pdf_10k_page_first_ms: ${figures.first.toFixed(1)}`);
  console.log(`pdf_10k_page_pages: ${figures.pages}`);
  console.log(`pdf_10k_page_rows: ${figures.rows}`);
} finally {
  await h.close();
}
