// How long the built page takes to come up in headless Chromium, from navigation to
// the home screen: in a fresh profile (cold) and on a
// reload (warm, caches filled). Prints `name: value` lines for `make bench`.
import { launchSchedulePage } from '../testing/schedulePage';

const COLD_RUNS = 3;
const WARM_RUNS = 5;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

async function bootOnce(): Promise<{ cold: number; warm: number[] }> {
  const app = await launchSchedulePage({ open: false });
  try {
    const start = performance.now();
    await app.page.goto(`${app.origin}/index.html`);
    await app.page.getByTestId('home-status').waitFor();
    const cold = performance.now() - start;
    const warm: number[] = [];
    for (let i = 0; i < WARM_RUNS; i += 1) {
      const again = performance.now();
      await app.page.reload();
      await app.page.getByTestId('home-status').waitFor();
      warm.push(performance.now() - again);
    }
    return { cold, warm };
  } finally {
    await app.close();
  }
}

const cold: number[] = [];
const warm: number[] = [];
for (let i = 0; i < COLD_RUNS; i += 1) {
  const run = await bootOnce();
  cold.push(run.cold);
  warm.push(...run.warm);
}
console.log(`page_boot_cold_ms: ${median(cold).toFixed(1)}`);
console.log(`page_boot_warm_ms: ${median(warm).toFixed(1)}`);
