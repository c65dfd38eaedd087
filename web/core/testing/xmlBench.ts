// Opening generated Project XML files of 10,000 and 100,000 tasks in the page,
// parse worker included, against the fastest JavaScript XML parser on the
// same text in the same run, in headless Chromium and in WebKitGTK (the
// engine the program embeds; MiniBrowser driven by WebKitWebDriver, so run
// under xvfb-run). Usage: vite-node xmlBench.ts FOLDER (the folder holds
// plan-10k.xml and plan-100k.xml). Prints `name: value` lines:
//   open_10k_page_ms, open_100k_page_ms   warm opens in one page (medians)
//   open_10k_page_first_ms                the first open of a fresh page, its
//                                         worker started and module compiled
//                                         (one line per fresh page)
//   jsparse_10k_*                         the JavaScript parsers, warm and first
//   open_*_page_webkitgtk_*               the same opens in WebKitGTK
import { expectTasks, figure, FRESH_RUNS, median, repeat } from '../../bench/figures';
import { openWebKitPage } from '../../testing/webkitPage';
import { buildHarness, openBuiltHarness } from './harnessPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: xmlBench.ts FOLDER');

// Runs in a page. The parser is made before the file is fetched, as the page
// makes it at start-up (its worker loads while the file is read); then the
// first open, which starts the worker and compiles its module, and the
// JavaScript parsers' first parse of the same text, which is what a user
// would wait for with them. Then `turns` opens of the small file, taking turns
// with the JavaScript parsers so that both see the same load on a shared
// machine, and `largeOpens` of the large one.
async function opens({ turns, largeOpens, withJs }: { turns: number; largeOpens: number; withJs: boolean }) {
  const {
    loadCore,
    createProjectXmlParser,
    fetchBytes,
    decodeScheduleText,
    parseWithTxml,
    parseWithFastXmlParser,
  } = window.harness;
  const middle = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
  const core = await loadCore();
  const parser = createProjectXmlParser();
  let tasks = 0;
  const openOnce = async (bytes: ArrayBuffer) => {
    const copy = bytes.slice(0);
    const scope = core.openScope();
    const start = performance.now();
    const parsed = await parser.parse(copy, scope);
    const ms = performance.now() - start;
    tasks = parsed.plan.taskCount();
    scope.close();
    return ms;
  };
  const timed = (parse: (t: string) => unknown, text: string) => {
    const start = performance.now();
    parse(text);
    return performance.now() - start;
  };
  const small = await fetchBytes('/bench/plan-10k.xml');
  const firstMs = await openOnce(small);
  const smallTasks = tasks;
  const text = decodeScheduleText(small);
  const firstJsMs = withJs ? Math.min(timed(parseWithTxml, text), timed(parseWithFastXmlParser, text)) : 0;
  const warm: number[] = [];
  const txml: number[] = [];
  const fastXmlParser: number[] = [];
  for (let i = 0; i < turns; i += 1) {
    warm.push(await openOnce(small));
    if (!withJs) continue;
    txml.push(timed(parseWithTxml, text));
    if (i % 3 === 0) fastXmlParser.push(timed(parseWithFastXmlParser, text));
  }
  const large: number[] = [];
  const largeBytes = largeOpens > 0 ? await fetchBytes('/bench/plan-100k.xml') : null;
  for (let i = 0; largeBytes && i < largeOpens; i += 1) large.push(await openOnce(largeBytes));
  parser.dispose();
  return {
    firstMs,
    firstJsMs,
    smallTasks,
    open10k: middle(warm),
    open100k: middle(large),
    largeTasks: tasks,
    txml: middle(txml),
    fastXmlParser: middle(fastXmlParser),
  };
}

// Fifteen turns: the medians of fewer moved by a tenth between runs.
const warmSettings = { turns: repeat(15), largeOpens: repeat(3) };
// A fresh page takes the first open and nothing more.
const firstOnly = { turns: 0, largeOpens: 0 };

const harness = await buildHarness({ links: { bench: folder } });
try {
  // Headless Chromium: a fresh page for each first open.
  const firsts: { firstMs: number; firstJsMs: number }[] = [];
  for (let i = 0; i < FRESH_RUNS; i += 1) {
    const h = await openBuiltHarness(harness);
    try {
      const first = await h.page.evaluate(opens, { ...firstOnly, withJs: true });
      expectTasks('plan-10k.xml', first.smallTasks, 10000);
      firsts.push(first);
    } finally {
      await h.close();
    }
  }
  const h = await openBuiltHarness(harness);
  const warm = await h.page.evaluate(opens, { ...warmSettings, withJs: true }).finally(() => h.close());
  expectTasks('plan-10k.xml', warm.smallTasks, 10000);
  expectTasks('plan-100k.xml', warm.largeTasks, 100000);

  const jsParse = Math.min(warm.txml, warm.fastXmlParser);
  const firstOpenMs = median(firsts.map((f) => f.firstMs));
  const firstJsMs = median(firsts.map((f) => f.firstJsMs));
  figure('open_10k_page_ms', warm.open10k);
  for (const f of firsts) figure('open_10k_page_first_ms', f.firstMs);
  figure('open_100k_page_ms', warm.open100k);
  figure('jsparse_10k_ms', jsParse);
  figure('jsparse_10k_txml_ms', warm.txml);
  figure('jsparse_10k_fast_xml_parser_ms', warm.fastXmlParser);
  for (const f of firsts) figure('jsparse_10k_first_ms', f.firstJsMs);
  figure('open_10k_page_vs_jsparse', jsParse / warm.open10k, 2);
  // Like with like: the first open (worker start-up included) against the
  // parsers' first parse, each the median over fresh pages.
  figure('open_10k_page_vs_jsparse_first', firstJsMs / firstOpenMs, 2);

  // WebKitGTK: the same opens, a fresh browser for each first one.
  for (let i = 0; i < FRESH_RUNS; i += 1) {
    const page = await openWebKitPage(harness.dir);
    try {
      const first = await page.evaluate(opens, { ...firstOnly, withJs: false });
      expectTasks('plan-10k.xml in WebKitGTK', first.smallTasks, 10000);
      figure('open_10k_page_webkitgtk_first_ms', first.firstMs);
    } finally {
      await page.close();
    }
  }
  const page = await openWebKitPage(harness.dir);
  const webkit = await page.evaluate(opens, { ...warmSettings, withJs: false }).finally(() => page.close());
  expectTasks('plan-100k.xml in WebKitGTK', webkit.largeTasks, 100000);
  figure('open_10k_page_webkitgtk_ms', webkit.open10k);
  figure('open_100k_page_webkitgtk_ms', webkit.open100k);
} finally {
  harness.remove();
}
