// How long the built page takes to come up in headless Chromium, from navigation to
// the home screen: in a fresh profile (cold, one line per fresh browser, folded into
// their median and spread by scripts/benchlib.py) and on a reload (warm, caches filled;
// the median of every reload). Prints `name: value` lines for `make bench`.
import { launchSchedulePage } from '../testing/schedulePage';
import { figure, FRESH_RUNS, median, repeat } from './figures';

const WARM_RUNS = repeat(5);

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

const warm: number[] = [];
for (let i = 0; i < FRESH_RUNS; i += 1) {
  const run = await bootOnce();
  figure('page_boot_cold_ms', run.cold);
  warm.push(...run.warm);
}
figure('page_boot_warm_ms', median(warm));
