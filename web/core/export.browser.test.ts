// The exports through the real WebAssembly core in headless Chromium, with
// their output checked by the tools users' programs trust: the SVG parses as
// XML, the PDF passes qpdf --check and renders with pdftoppm, the PNG decodes
// at the size the layout promised, the CSV reads back with a CSV reader.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parse } from 'csv-parse/sync';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';
import type { FixturePlan } from './testing/planXml';
import type { ChartExportOptions } from './export';
import { INITIAL_FORM, layoutOptionsOf } from '../export/exportChoices';

const hostile = '</svg><img src=x onerror=alert(1)>';

// Phase (1) > Dig (2), Pour (3, after Dig, half done); "(a) \ b" (4); Done (5, complete).
const plan: FixturePlan = {
  name: 'Office (move) caf\u00e9',
  holidays: ['2024-03-12'],
  tasks: [
    { uid: '1', name: 'Phase', summary: true, start: '2024-03-04', finish: '2024-03-15' },
    { uid: '2', name: hostile, level: 2, start: '2024-03-04', finish: '2024-03-06', resources: ['Crew'] },
    {
      uid: '3',
      name: '=SUM(A1)',
      level: 2,
      start: '2024-03-07',
      finish: '2024-03-15',
      percent: 50,
      links: [{ from: '2' }],
    },
    { uid: '4', name: '(a) \\ b', start: '2024-03-18', finish: '2024-03-18', milestone: true },
    { uid: '5', name: 'Done, "really"', start: '2024-03-04', finish: '2024-03-05', percent: 100 },
  ],
};

// The dialog's first choices, as it sends them.
const baseOptions: ChartExportOptions = layoutOptionsOf(INITIAL_FORM, {
  intent: 'export',
  content: 'chart',
  title: 'Office (move) caf\u00e9',
  today: '2024-03-06',
  siteUrl: 'https://www.vendrix.example',
  undrawnBaseline: null,
});

describe('exports in a browser', () => {
  let h: HarnessPage;
  let dir: string;
  beforeAll(async () => {
    h = await openHarness();
    dir = mkdtempSync(join(tmpdir(), 'vendrix-exports-'));
  });
  afterAll(async () => {
    await h?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('lays out pages and a picture of the view with every summary open, and lets them go', async () => {
    const result = await h.page.evaluate(
      async ({ fixture, options }) => {
        const { loadCore, readFixture, session: s, rowView: r, exports: x } = window.harness;
        const core = await loadCore();
        const before = core.heldCount();
        const scope = core.openScope();
        const session = s.createEditSession(scope, readFixture(core, scope, fixture), {
          today: '2024-03-04',
        });
        const view = r.withAllOpen(scope, r.buildRowView(scope, session, {}), false);
        const pages = x.layoutChart(scope, view, options).facts();
        const picture = x.layoutChart(scope, view, { ...options, output: 'png' }).facts();
        const hidden = x
          .layoutChart(
            scope,
            r.buildRowView(scope, session, { flags: { ...r.defaultViewFlags, hideCompleted: true } }),
            {
              ...options,
              output: 'png',
            },
          )
          .facts();
        const table = x.layoutChart(scope, view, { ...options, content: 'table' }).facts();
        scope.close();
        return { listed: view.released, pages, picture, hidden, table, leftHeld: core.heldCount() - before };
      },
      { fixture: plan, options: baseOptions },
    );
    expect(result.pages).toMatchObject({
      output: 'pdf',
      content: 'chart',
      width: 841.89,
      height: 595.28,
      pageCount: 1,
      rowCount: 5,
      tooLarge: false,
      summary: '1 page, in days.',
    });
    expect(result.picture.output).toBe('png');
    expect(result.picture.summary).toBe(
      `One picture, ${result.picture.pixelWidth} by ${result.picture.pixelHeight} pixels, in days.`,
    );
    expect(result.picture.pixelWidth).toBe(Math.round(result.picture.width * result.picture.pictureScale));
    expect(result.hidden.rowCount).toBe(4);
    expect(result.table.summary).toBe('1 page, the table only.');
    expect(result.leftHeld).toBe(0);
  });

  it('draws every name as text in the SVG, which parses as XML', async () => {
    const result = await h.page.evaluate(
      async ({ fixture, options }) => {
        const { loadCore, fixtureView, exports: x } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const layout = x.layoutChart(scope, fixtureView(core, scope, fixture).view, options);
        const svg = layout.svg(0);
        scope.close();
        const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
        return {
          errors: doc.getElementsByTagName('parsererror').length,
          root: doc.documentElement.nodeName,
          images: doc.getElementsByTagName('img').length,
          texts: [...doc.getElementsByTagName('text')].map((t) => t.textContent),
        };
      },
      { fixture: plan, options: baseOptions },
    );
    expect(result.errors).toBe(0);
    expect(result.root).toBe('svg');
    expect(result.images).toBe(0);
    expect(result.texts).toContain(hostile);
    expect(result.texts).toContain('(a) \\ b');
    expect(result.texts).toContain('Office (move) caf\u00e9');
    expect(result.texts).toContain(
      'Exported from Vendrix Schedule, 6 Mar 2024. www.vendrix.example/schedule',
    );
  });

  it('writes a PDF that qpdf checks and pdftoppm renders', async () => {
    const bytes = await h.page.evaluate(
      async ({ fixture, options }) => {
        const { loadCore, fixtureView, exports: x } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const layout = x.layoutChart(scope, fixtureView(core, scope, fixture).view, {
          ...options,
          pagesWide: 2,
        });
        const pdf = layout.pdf(options.title, new Date(Date.UTC(2024, 2, 6, 9, 30, 0)));
        scope.close();
        return Array.from(pdf);
      },
      { fixture: plan, options: baseOptions },
    );
    const pdf = Buffer.from(bytes);
    expect(pdf.subarray(0, 9).toString('latin1')).toBe('%PDF-1.4\n');
    expect(pdf.toString('latin1')).toContain('/Title (Office \\(move\\) caf\\351)');
    expect(pdf.toString('latin1')).toContain('(\\(a\\) \\\\ b) Tj');
    const path = join(dir, 'chart.pdf');
    writeFileSync(path, pdf);
    const check = execFileSync('qpdf', ['--check', path], { encoding: 'utf8' });
    expect(check).toContain('No syntax or stream encoding errors found');
    execFileSync('pdftoppm', [
      '-png',
      '-r',
      '40',
      '-f',
      '2',
      '-l',
      '2',
      '-singlefile',
      path,
      join(dir, 'page'),
    ]);
    expect(readFileSync(join(dir, 'page.png')).subarray(1, 4).toString('latin1')).toBe('PNG');
  });

  it('refuses a PDF too large with the summary advice', async () => {
    const message = await h.page.evaluate(
      async ({ options }) => {
        const { loadCore, fixtureView, exports: x } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const tasks = Array.from({ length: 29 * 401 }, (_, i) => ({
          uid: String(i + 1),
          name: `Task ${i + 1}`,
          start: '2024-03-04',
          finish: '2024-03-05',
        }));
        const layout = x.layoutChart(scope, fixtureView(core, scope, { tasks }).view, options);
        try {
          layout.pdf('Big', new Date());
          return 'written';
        } catch (error) {
          return (error as Error).message;
        } finally {
          scope.close();
        }
      },
      { options: baseOptions },
    );
    expect(message).toBe(
      'That would be 401 pages. Choose larger paper, fewer pages wide or a shorter date range.',
    );
  });

  it('paints a PNG that decodes at the size the layout promised', async () => {
    const result = await h.page.evaluate(
      async ({ fixture, options }) => {
        const { loadCore, fixtureView, exports: x, pngPainter, ensureChartFont } = window.harness;
        const core = await loadCore();
        await ensureChartFont(core);
        const scope = core.openScope();
        const layout = x.layoutChart(scope, fixtureView(core, scope, fixture).view, {
          ...options,
          output: 'png',
        });
        const facts = layout.facts();
        const png = await pngPainter.paintPng(layout.items(0), {
          width: facts.width,
          height: facts.height,
          scale: facts.pictureScale,
        });
        scope.close();
        const bitmap = await createImageBitmap(
          new Blob([png as Uint8Array<ArrayBuffer>], { type: 'image/png' }),
        );
        return {
          promised: [facts.pixelWidth, facts.pixelHeight],
          decoded: [bitmap.width, bitmap.height],
          header: Array.from(png.subarray(0, 24)),
          fontLoaded: document.fonts.check('bold 10px "Liberation Sans"'),
        };
      },
      { fixture: plan, options: baseOptions },
    );
    expect(result.decoded).toEqual(result.promised);
    const header = Buffer.from(result.header);
    expect(header.subarray(1, 4).toString('latin1')).toBe('PNG');
    expect([header.readUInt32BE(16), header.readUInt32BE(20)]).toEqual(result.promised);
    expect(result.fontLoaded).toBe(true);
  });

  it('paints a real plan as a picture and as pages that read by eye', async () => {
    const result = await h.page.evaluate(async (options) => {
      const {
        loadCore,
        readProjectXml,
        fetchBytes,
        session: s,
        rowView: r,
        exports: x,
        pngPainter,
        ensureChartFont,
      } = window.harness;
      const core = await loadCore();
      await ensureChartFont(core);
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/claur__ProjectLibre__New Product.xml'));
      const plan = readProjectXml(core, bytes, scope).plan;
      const session = s.createEditSession(scope, plan, { today: '2001-02-14' });
      const view = r.buildRowView(scope, session, {});
      const picture = x.layoutChart(scope, view, { ...options, output: 'png', today: '2001-02-14' });
      const facts = picture.facts();
      const png = await pngPainter.paintPng(picture.items(0), {
        width: facts.width,
        height: facts.height,
        scale: facts.pictureScale,
      });
      const pages = x.layoutChart(scope, view, { ...options, pagesWide: 2, today: '2001-02-14' });
      const pdf = pages.pdf('New Product', new Date(Date.UTC(2024, 2, 6)));
      const pageCount = pages.facts().pageCount;
      scope.close();
      return {
        png: Array.from(png),
        pdf: Array.from(pdf),
        pages: pageCount,
        size: [facts.pixelWidth, facts.pixelHeight],
      };
    }, baseOptions);
    const shots = join(__dirname, '..', 'test-results');
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'export-picture.png'), Buffer.from(result.png));
    const path = join(shots, 'export-pages.pdf');
    writeFileSync(path, Buffer.from(result.pdf));
    expect(execFileSync('qpdf', ['--check', path], { encoding: 'utf8' })).toContain(
      'No syntax or stream encoding errors',
    );
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '2', path, join(shots, 'export-page')]);
    expect(result.pages).toBeGreaterThan(1);
    const header = Buffer.from(result.png.slice(0, 24));
    expect([header.readUInt32BE(16), header.readUInt32BE(20)]).toEqual(result.size);
  });

  it('writes the task table and a comparison as CSV that reads back to the same cells', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, exports: x } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const current = readFixture(core, scope, fixture);
      const other = readFixture(core, scope, {
        tasks: fixture.tasks.map((t) => (t.uid === '3' ? { ...t, name: 'Pour', finish: '2024-03-14' } : t)),
      });
      const tasks = x.taskCsv(current);
      const changes = x.comparisonCsv(other, current, { minutesPerDay: 480 });
      scope.close();
      return { tasks, changes };
    }, plan);
    expect(result.tasks.startsWith('\ufeff')).toBe(true);
    expect(result.tasks.endsWith('\r\n')).toBe(true);
    const rows = parse(result.tasks, { bom: true, relax_column_count: false }) as string[][];
    expect(rows[0]).toEqual([
      'Row',
      'Outline level',
      'Name',
      'Duration (days)',
      'Start',
      'Finish',
      '% complete',
      'Predecessors',
      'Total float (days)',
      'Critical',
      'Milestone',
      'Summary',
      'Resources',
    ]);
    expect(rows.map((row) => row[2])).toEqual([
      'Name',
      'Phase',
      hostile,
      "'=SUM(A1)",
      '(a) \\ b',
      'Done, "really"',
    ]);
    expect(rows[2]?.[12]).toBe('Crew');
    expect(rows[3]?.[7]).toBe('2');

    const changes = parse(result.changes, { bom: true }) as string[][];
    expect(changes).toHaveLength(2);
    expect(changes[1]?.slice(0, 5)).toEqual(['Changed', "'=SUM(A1)", '3', '3', 'Unique ID']);
    expect(changes[1]?.[15]).toBe('Pour');
  });
});
