// How the page benchmarks take and print their figures, by the rules of
// scripts/benchlib.py, which folds what every group prints: a cold or first
// figure is printed once per fresh page (FRESH_RUNS of them) and folded into
// their median and spread; a smoke run (VENDRIX_BENCH_SMOKE=1, `make test`)
// takes every figure once, to show that it still runs.

const flag = process.env.VENDRIX_BENCH_SMOKE ?? '';
export const SMOKE = flag !== '' && flag !== '0';

/**
 * Fresh pages (and workers) behind each cold or first figure: as many as
 * scripts/bench says (VENDRIX_BENCH_FRESH_RUNS), five when run alone.
 */
export const FRESH_RUNS = Number(process.env.VENDRIX_BENCH_FRESH_RUNS) || (SMOKE ? 1 : 5);

/** Repetitions of a warm figure: one in a smoke run. */
export function repeat(wanted: number): number {
  return SMOKE ? 1 : wanted;
}

export function median(values: number[]): number {
  if (values.length === 0) throw new Error('median of nothing');
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

export function figure(name: string, value: number, digits = 1): void {
  console.log(`${name}: ${value.toFixed(digits)}`);
}

/** Fails the benchmark when a plan named for a size holds another number of tasks. */
export function expectTasks(what: string, tasks: number, expected: number): void {
  if (tasks !== expected) throw new Error(`${what} holds ${tasks} tasks, not ${expected}`);
}
