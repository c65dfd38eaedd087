// Opening generated Project XML files in the page, parse worker included, in
// headless Chromium, against the fastest JavaScript XML parser on the same
// text in the same run: jsparse_10k_ms is the parsers' median once warmed up,
// jsparse_10k_first_ms their first parse. Usage: vite-node xmlBench.ts FOLDER
// (the folder holds plan-10k.xml and plan-100k.xml). Prints `name: value` lines.
import { openHarness } from './harnessPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: xmlBench.ts FOLDER');

const h = await openHarness({ links: { bench: folder } });
try {
  const figures = await h.page.evaluate(async () => {
    const {
      loadCore,
      createProjectXmlParser,
      fetchBytes,
      decodeScheduleText,
      parseWithTxml,
      parseWithFastXmlParser,
    } = window.harness;
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
    const core = await loadCore();
    const parser = createProjectXmlParser();

    async function openOnce(bytes: ArrayBuffer) {
      const copy = bytes.slice(0);
      const scope = core.openScope();
      const start = performance.now();
      await parser.parse(copy, scope);
      const ms = performance.now() - start;
      scope.close();
      return ms;
    }
    const timed = (parse: (t: string) => unknown, text: string) => {
      const start = performance.now();
      parse(text);
      return performance.now() - start;
    };

    // The parser is made before the file is fetched, as the page makes it at
    // start-up: its worker loads while the file is read.
    const small = await fetchBytes('/bench/plan-10k.xml');
    const first = performance.now();
    await openOnce(small); // starts the worker and compiles its module
    const coldMs = performance.now() - first;

    // Our open and the JavaScript parsers take turns, so that both see the
    // same load on a shared machine.
    const text = decodeScheduleText(small);
    // A file is parsed once when it opens: the parsers' first run, before
    // their code has warmed up, is what a user would wait for.
    const firstTxml = timed(parseWithTxml, text);
    const firstFastXmlParser = timed(parseWithFastXmlParser, text);
    const opens: number[] = [];
    const txml: number[] = [];
    const fastXmlParser: number[] = [];
    // Fifteen turns: the medians of fewer moved by a tenth between runs.
    for (let i = 0; i < 15; i += 1) {
      opens.push(await openOnce(small));
      txml.push(timed(parseWithTxml, text));
      if (i % 3 === 0) fastXmlParser.push(timed(parseWithFastXmlParser, text));
    }
    const open10k = { ms: median(opens) };
    const txmlMs = median(txml);
    const fastXmlParserMs = median(fastXmlParser);

    const large = await fetchBytes('/bench/plan-100k.xml');
    const open100k = { ms: median([await openOnce(large), await openOnce(large), await openOnce(large)]) };
    parser.dispose();
    return {
      coldMs,
      open10k,
      open100k,
      txmlMs,
      fastXmlParserMs,
      firstJsMs: Math.min(firstTxml, firstFastXmlParser),
    };
  });
  const jsParse = Math.min(figures.txmlMs, figures.fastXmlParserMs);
  console.log(`open_10k_page_ms: ${figures.open10k.ms.toFixed(1)}`);
  console.log(`open_10k_page_first_ms: ${figures.coldMs.toFixed(1)}`);
  console.log(`open_100k_page_ms: ${figures.open100k.ms.toFixed(1)}`);
  console.log(`jsparse_10k_ms: ${jsParse.toFixed(1)}`);
  console.log(`jsparse_10k_txml_ms: ${figures.txmlMs.toFixed(1)}`);
  console.log(`jsparse_10k_fast_xml_parser_ms: ${figures.fastXmlParserMs.toFixed(1)}`);
  console.log(`jsparse_10k_first_ms: ${figures.firstJsMs.toFixed(1)}`);
  console.log(`open_10k_page_vs_jsparse: ${(jsParse / figures.open10k.ms).toFixed(2)}`);
  // Like with like: the first open (worker start-up included) against the
  // parsers' first parse.
  console.log(`open_10k_page_vs_jsparse_first: ${(figures.firstJsMs / figures.coldMs).toFixed(2)}`);
} finally {
  await h.close();
}
