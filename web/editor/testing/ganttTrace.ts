// Where a scroll's slow frames go: the bench's own scroll (200 steps of 97 px
// on the 10k and 100k plans, frames unthrottled) under Chromium's tracing,
// then, for every frame over the budget, what the page's main thread, the
// compositor and the raster threads did in it. A tool to read, not a figure:
// run it under the cores the figures are taken on.
// Usage: vite-node ganttTrace.ts FOLDER [BUDGET_MS] (FOLDER as ganttBench.ts).
import type { Browser, Page } from 'playwright-core';
import { openViewPage } from './viewPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: ganttTrace.ts FOLDER [BUDGET_MS]');
const budget = Number(process.argv[3] ?? 16);

interface TraceEvent {
  name: string;
  cat: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: { name?: string; data?: Record<string, unknown> };
}

// Few categories: the v8 and blink ones slow every frame down by more than the spikes looked for.
const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.frame',
  'cc',
  'toplevel',
];

// The main thread's work, by kind: a slice counts under the first kind its name matches.
const KINDS: [string, RegExp][] = [
  ['gc', /GC|Scavenge|MarkCompact|Sweep|Finalize/i],
  [
    'script',
    /^(FunctionCall|EvaluateScript|FireAnimationFrame|EventDispatch|TimerFire|v8\.callFunction|RunMicrotasks|V8\.Execute)$/,
  ],
  ['style', /^(UpdateLayoutTree|RecalculateStyles|ScheduleStyleRecalculation)$/],
  ['layout', /^(Layout|UpdateLayout)$/],
  ['prepaint', /PrePaint/],
  ['paint', /^(Paint|PaintImage|UpdateLayer)$/],
  ['layerize', /Layerize|UpdateLayerTree|CompositeLayers|Commit/],
  ['hittest', /HitTest/],
];

async function traced(
  browser: Browser,
  run: () => Promise<number[]>,
): Promise<{ gaps: number[]; events: TraceEvent[] }> {
  await browser.startTracing(undefined, { categories: CATEGORIES });
  const gaps = await run();
  const buffer = await browser.stopTracing();
  const parsed = JSON.parse(buffer.toString()) as { traceEvents: TraceEvent[] } | TraceEvent[];
  return { gaps, events: Array.isArray(parsed) ? parsed : parsed.traceEvents };
}

function threadNames(events: TraceEvent[]): Map<string, string> {
  const names = new Map<string, string>();
  for (const e of events)
    if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args?.name ?? '');
  return names;
}

/** The start of each animation frame the page ran callbacks in (callbacks less than a millisecond apart are one frame). */
function frameStarts(main: TraceEvent[]): number[] {
  const starts: number[] = [];
  let last = -Infinity;
  for (const e of main) {
    if (e.name !== 'FireAnimationFrame' || e.ph !== 'X') continue;
    if (e.ts - last > 1000) starts.push(e.ts);
    last = e.ts + (e.dur ?? 0);
  }
  return starts;
}

/** A thread's own time (less its children's) by slice name, over the whole trace. */
function selfByName(slices: TraceEvent[]): Record<string, number> {
  const out: Record<string, number> = {};
  const sorted = [...slices].sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
  const stack: { end: number; name: string }[] = [];
  for (const e of sorted) {
    while (stack.length && stack[stack.length - 1]!.end <= e.ts) stack.pop();
    const parent = stack[stack.length - 1];
    if (parent) out[parent.name] = (out[parent.name] ?? 0) - e.dur! / 1000;
    out[e.name] = (out[e.name] ?? 0) + e.dur! / 1000;
    stack.push({ end: e.ts + e.dur!, name: e.name });
  }
  return out;
}

function top(record: Record<string, number>, count: number): string {
  return Object.entries(record)
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([k, v]) => `${k} ${v.toFixed(1)}`)
    .join(', ');
}

function kindOf(name: string): string {
  for (const [kind, pattern] of KINDS) if (pattern.test(name)) return kind;
  return 'other';
}

/**
 * A thread's time in [from, to) by kind: each slice's own time (less its
 * children's) counts under its own kind, or under its parent's when its name
 * tells none (a task's inner steps count as the work they are part of).
 */
function busyByKind(slices: TraceEvent[], from: number, to: number): Record<string, number> {
  const out: Record<string, number> = {};
  const inWindow = slices
    .filter((e) => e.ts < to && e.ts + e.dur! > from)
    .sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
  const stack: { end: number; kind: string }[] = [];
  const add = (kind: string, us: number) => (out[kind] = (out[kind] ?? 0) + us / 1000);
  for (const e of inWindow) {
    const start = Math.max(e.ts, from);
    const end = Math.min(e.ts + e.dur!, to);
    while (stack.length && stack[stack.length - 1]!.end <= start) stack.pop();
    const parent = stack[stack.length - 1];
    const own = kindOf(e.name);
    const kind = own === 'other' && parent ? parent.kind : own;
    // The child's time leaves the parent's kind and joins its own.
    if (parent) add(parent.kind, -(end - start));
    add(kind, end - start);
    stack.push({ end, kind });
  }
  return out;
}

/** The names of the slowest top-level and nested slices of a thread in a window. */
function slowest(slices: TraceEvent[], from: number, to: number, count: number): string {
  return slices
    .filter((e) => e.ts < to && e.ts + e.dur! > from && e.dur! > 500)
    .sort((a, b) => b.dur! - a.dur!)
    .slice(0, count)
    .map((e) => `${e.name} ${(e.dur! / 1000).toFixed(1)}`)
    .join(', ');
}

function round(record: Record<string, number>): string {
  return Object.entries(record)
    .sort((a, b) => b[1] - a[1])
    .map(([k, v]) => `${k} ${v.toFixed(1)}`)
    .join(', ');
}

function report(label: string, gaps: number[], events: TraceEvent[]): void {
  const names = threadNames(events);
  const slicesOf = (pattern: RegExp) => {
    const keys = new Set([...names].filter(([, n]) => pattern.test(n)).map(([k]) => k));
    return events.filter((e) => e.ph === 'X' && e.dur !== undefined && keys.has(`${e.pid}:${e.tid}`));
  };
  const main = slicesOf(/^CrRendererMain$/);
  const compositor = slicesOf(/^Compositor$/);
  const raster = slicesOf(/TileWorker|Raster|ThreadPoolForegroundWorker/);
  if (process.env.TRACE_THREADS) console.log([...names.values()].join(', '));
  const viz = slicesOf(/^(VizCompositorThread|CrGpuMain)$/);
  const starts = frameStarts(main);
  const sorted = [...gaps].sort((a, b) => a - b);
  const p = (q: number) => sorted[Math.floor(sorted.length * q)]!.toFixed(1);
  console.log(
    `\n== ${label}: ${gaps.length} frames, median ${p(0.5)} ms, p95 ${p(0.95)} ms, max ${p(0.999)} ms`,
  );
  let over = 0;
  const total: Record<string, number> = {};
  for (let i = 1; i < starts.length; i += 1) {
    const from = starts[i - 1]!;
    const to = starts[i]!;
    const ms = (to - from) / 1000;
    const busy = busyByKind(main, from, to);
    for (const [k, v] of Object.entries(busy)) total[k] = (total[k] ?? 0) + v;
    if (ms <= budget) continue;
    over += 1;
    const mainBusy = Object.values(busy).reduce((sum, v) => sum + v, 0);
    const rasterBusy = busyByKind(raster, from, to);
    const compBusy = busyByKind(compositor, from, to);
    console.log(
      `frame ${i} ${ms.toFixed(1)} ms: main busy ${mainBusy.toFixed(1)} (${round(busy)}); ` +
        `raster ${round(rasterBusy)}; compositor ${round(compBusy)}; viz ${round(busyByKind(viz, from, to))}`,
    );
    console.log(`   slowest main: ${slowest(main, from, to, 6)}`);
  }
  console.log(
    `${over} of ${starts.length - 1} frames over ${budget} ms; main thread totals: ${round(total)}`,
  );
  console.log(`main's own time by name: ${top(selfByName(main), 25)}`);
  console.log(`raster's own time by name: ${top(selfByName(raster), 8)}`);
  console.log(`compositor's own time by name: ${top(selfByName(compositor), 8)}`);
}

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  children?: number[];
}

/** The page's script time by function (its own time), from a sampling profile of the run. */
async function profiled(page: Page, run: () => Promise<unknown>): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await run();
  const { profile } = (await cdp.send('Profiler.stop')) as unknown as {
    profile: { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] };
  };
  const byNode = new Map<number, number>();
  profile.samples.forEach((id, i) => byNode.set(id, (byNode.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
  const byFunction: Record<string, number> = {};
  for (const node of profile.nodes) {
    const us = byNode.get(node.id) ?? 0;
    const f = node.callFrame;
    const name = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
    byFunction[name] = (byFunction[name] ?? 0) + us / 1000;
  }
  console.log(`script's own time by function (ms): ${top(byFunction, 40)}`);
  await cdp.detach();
}

const view = await openViewPage({ links: { bench: folder }, width: 1600, height: 1000, unthrottled: true });
const { page } = view;
const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)]!;
const mid = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const browser = page.context().browser()!;

/**
 * A scroll that has stopped getting frames (seen now and then on two cores):
 * what the compositor does meanwhile, from its scheduler's own trace, printed
 * before the run is given up.
 */
async function stallWatched<T>(run: Promise<T>): Promise<T> {
  const stalled = Symbol('stalled');
  let timer: ReturnType<typeof setTimeout> | undefined;
  const first = await Promise.race([
    run,
    new Promise<typeof stalled>((r) => (timer = setTimeout(() => r(stalled), 30000))),
  ]);
  clearTimeout(timer);
  if (first !== stalled) return first as T;
  await browser.startTracing(undefined, {
    categories: [
      'cc',
      'disabled-by-default-cc.debug.scheduler',
      'disabled-by-default-cc.debug.scheduler.frames',
      'viz',
      'toplevel',
      'devtools.timeline',
    ],
  });
  await new Promise((r) => setTimeout(r, 3000));
  const parsed = JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] };
  const names = threadNames(parsed.traceEvents);
  const counts: Record<string, number> = {};
  let lastState: unknown = null;
  for (const e of parsed.traceEvents) {
    const thread = names.get(`${e.pid}:${e.tid}`) ?? '?';
    counts[`${thread} ${e.name}`] = (counts[`${thread} ${e.name}`] ?? 0) + 1;
    if (
      e.name === 'Scheduler::BeginImplFrame' ||
      e.name.includes('SchedulerStateMachine') ||
      e.name === 'ProxyImpl::SetNeedsCommitOnImplThread'
    )
      lastState = e.args;
  }
  console.log(`STALL: events in 3 s: ${top(counts, 40)}`);
  console.log(`STALL: last scheduler state: ${JSON.stringify(lastState)?.slice(0, 4000)}`);
  throw new Error('the scroll stopped getting frames');
}

/** QUICK=N: the scroll's p95 N times on each plan, untraced (a change's first look; the figures are the bench's). */
async function quick(runs: number): Promise<void> {
  for (const plan of ['10k', '100k']) {
    await page.evaluate((url) => window.viewHarness.mount(url, { scale: 'Week' }), `/bench/plan-${plan}.xml`);
    await page.evaluate(() => window.viewHarness.expandAll());
    const p95s: number[] = [];
    const mids: number[] = [];
    for (let i = 0; i < runs; i += 1) {
      await page.evaluate(() => (document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = 0));
      await page.waitForTimeout(100);
      const gaps = await stallWatched(page.evaluate(() => window.viewHarness.scrollFrames(200, 97)));
      p95s.push(p95(gaps));
      mids.push(mid(gaps));
      console.log(`${plan} run ${i}: median ${mid(gaps).toFixed(1)} p95 ${p95(gaps).toFixed(1)}`);
    }
    console.log(`${plan}: median p95 ${mid(p95s).toFixed(1)}, median frame ${mid(mids).toFixed(1)}`);
  }
}

try {
  if (process.env.QUICK) await quick(Number(process.env.QUICK));
  else await traceBoth();
} finally {
  await view.close();
}

async function traceBoth(): Promise<void> {
  await page.evaluate(() => window.viewHarness.load('/bench/plan-10k.xml'));
  await page.evaluate(() => window.viewHarness.show({ scale: 'Week' }));
  await page.evaluate(() => window.viewHarness.expandAll());
  await page.evaluate(() => (document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = 0));
  await page.waitForTimeout(100);
  if (process.env.PROFILE) {
    await profiled(page, () => page.evaluate(() => window.viewHarness.scrollFrames(200, 97)));
    await page.evaluate(() => (document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = 0));
    await page.waitForTimeout(100);
  }
  const at10k = await traced(browser, () => page.evaluate(() => window.viewHarness.scrollFrames(200, 97)));
  report('10k', at10k.gaps, at10k.events);
  await page.evaluate(() => window.viewHarness.mount('/bench/plan-100k.xml', { scale: 'Week' }));
  await page.evaluate(() => window.viewHarness.expandAll());
  await page.waitForTimeout(100);
  const at100k = await traced(browser, () => page.evaluate(() => window.viewHarness.scrollFrames(200, 97)));
  report('100k', at100k.gaps, at100k.events);
}
