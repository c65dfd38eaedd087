// Opening generated Project XML files in the page, parse worker included, in
// headless Chromium, against the fastest JavaScript XML parser on the same
// text in the same run. Usage: vite-node xmlBench.ts FOLDER (the folder holds
// plan-10k.xml and plan-100k.xml). Prints `name: value` lines.
import { openHarness } from './harnessPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: xmlBench.ts FOLDER');

const h = await openHarness({ links: { bench: folder } });
try {
  const figures = await h.page.evaluate(async () => {
    const { loadCore, createProjectXmlParser, fetchBytes, decodeScheduleText, parseWithTxml, parseWithFastXmlParser } =
      window.harness;
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
    const core = await loadCore();
    const parser = createProjectXmlParser();

    async function open(bytes: ArrayBuffer, runs: number) {
      const times: number[] = [];
      let tasks = 0;
      for (let i = 0; i < runs; i += 1) {
        const copy = bytes.slice(0);
        const scope = core.openScope();
        const start = performance.now();
        const parsed = await parser.parse(copy, scope);
        times.push(performance.now() - start);
        tasks = parsed.plan.taskCount();
        scope.close();
      }
      return { ms: median(times), tasks };
    }

    const small = await fetchBytes('/bench/plan-10k.xml');
    const first = performance.now();
    await open(small, 1); // starts the worker and compiles its module
    const coldMs = performance.now() - first;
    const open10k = await open(small, 7);

    const text = decodeScheduleText(small);
    const time = (parse: (t: string) => unknown) => {
      const times: number[] = [];
      for (let i = 0; i < 3; i += 1) {
        const start = performance.now();
        parse(text);
        times.push(performance.now() - start);
      }
      return median(times);
    };
    const txmlMs = time(parseWithTxml);
    const fastXmlParserMs = time(parseWithFastXmlParser);

    const large = await fetchBytes('/bench/plan-100k.xml');
    const open100k = await open(large, 3);
    parser.dispose();
    return { coldMs, open10k, open100k, txmlMs, fastXmlParserMs, bytes10k: small.byteLength };
  });
  const jsParse = Math.min(figures.txmlMs, figures.fastXmlParserMs);
  console.log(`open_10k_page_ms: ${figures.open10k.ms.toFixed(1)}`);
  console.log(`open_10k_page_first_ms: ${figures.coldMs.toFixed(1)}`);
  console.log(`open_100k_page_ms: ${figures.open100k.ms.toFixed(1)}`);
  console.log(`jsparse_10k_ms: ${jsParse.toFixed(1)}`);
  console.log(`jsparse_10k_txml_ms: ${figures.txmlMs.toFixed(1)}`);
  console.log(`jsparse_10k_fast_xml_parser_ms: ${figures.fastXmlParserMs.toFixed(1)}`);
  console.log(`open_10k_page_vs_jsparse: ${(jsParse / figures.open10k.ms).toFixed(2)}`);
} finally {
  await h.close();
}
