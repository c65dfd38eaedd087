// The bridge's answer to an edit, in headless Chromium, on generated plans of
// 10k and 100k tasks: one duration change whose reschedule moves about 1,000
// tasks (as many as the plan allows), the rows it changed, the view rebuilt
// from the new session and the rows a window shows read again. This is what
// a view waits for between a cell's commit and its next frame.
// Usage: vite-node editBench.ts FOLDER (plan-10k.xml and plan-100k.xml).
// Prints `name: value` lines:
//   bridge_edit_10k_ms, bridge_edit_100k_ms    the whole answer, median
//   bridge_edit_apply_10k_ms, ..._100k_ms      the session's edit alone
//   bridge_edit_view_10k_ms, ..._100k_ms       changed rows, view, window rows
//   bridge_edit_10k_moved_tasks, ..._100k_...  tasks the chosen edit moves
import { expectTasks, repeat } from '../../bench/figures';
import { openHarness } from './harnessPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: editBench.ts FOLDER');

const h = await openHarness({ links: { bench: folder } });
try {
  const settings = {
    small: { candidates: repeat(120), turns: repeat(15) },
    large: { candidates: repeat(16), turns: repeat(9) },
  };
  const figures = await h.page.evaluate(async ({ small, large }) => {
    const { loadCore, readProjectXml, fetchBytes, session: s, rowView: r } = window.harness;
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
    const core = await loadCore();
    const windowRows = 40;

    async function measure(file: string, candidates: number, turns: number) {
      const scope = core.openScope();
      const { plan } = readProjectXml(core, new Uint8Array(await fetchBytes(file)), scope);
      const opened = s.createEditSession(scope, plan, { today: '2024-06-03' });
      // The first reschedule settles the generated dates, as any first edit would.
      const leaves = opened.model
        .tasks(0, opened.model.taskCount())
        .filter((t) => !t.isSummary && t.estimatedHours);
      const settled = s.applySessionEdit(scope, opened, {
        type: 'setDeadline',
        uid: leaves[0]!.uid,
        date: '2030-01-01',
      });
      const view = r.buildRowView(scope, settled);
      view.uids();
      view.rows(0, windowRows);

      // The leaf (of a sample spread over the plan) whose longer duration
      // moves the number of tasks closest to 1,000.
      let best = { uid: '', days: 0, moved: -1 };
      const step = Math.max(1, Math.floor(leaves.length / candidates));
      for (let i = 0; i < leaves.length; i += step) {
        const leaf = leaves[i]!;
        for (const longer of [20, 120]) {
          const days = (leaf.estimatedHours ?? 8) / 8 + longer;
          const next = s.applySessionEdit(scope, settled, { type: 'setDuration', uid: leaf.uid, days });
          const moved = next.facts().movedCount;
          scope.release(next);
          if (best.moved < 0 || Math.abs(moved - 1000) < Math.abs(best.moved - 1000))
            best = { uid: leaf.uid, days, moved };
        }
      }

      const whole: number[] = [];
      const apply: number[] = [];
      const rest: number[] = [];
      for (let turn = 0; turn < turns; turn += 1) {
        const start = performance.now();
        const next = s.applySessionEdit(scope, settled, {
          type: 'setDuration',
          uid: best.uid,
          days: best.days,
        });
        const applied = performance.now();
        const changes = next.changesFrom(settled);
        const nextView = r.buildRowView(scope, next, {}, view);
        if (changes.structure) nextView.uids();
        nextView.rows(0, windowRows);
        const end = performance.now();
        whole.push(end - start);
        apply.push(applied - start);
        rest.push(end - applied);
        if (nextView !== view) scope.release(nextView);
        scope.release(next);
      }
      const tasks = plan.taskCount();
      scope.close();
      return { whole: median(whole), apply: median(apply), view: median(rest), moved: best.moved, tasks };
    }

    return {
      small: await measure('/bench/plan-10k.xml', small.candidates, small.turns),
      large: await measure('/bench/plan-100k.xml', large.candidates, large.turns),
    };
  }, settings);
  expectTasks('plan-10k.xml', figures.small.tasks, 10000);
  expectTasks('plan-100k.xml', figures.large.tasks, 100000);
  for (const [size, f] of [
    ['10k', figures.small],
    ['100k', figures.large],
  ] as const) {
    console.log(`bridge_edit_${size}_ms: ${f.whole.toFixed(2)}`);
    console.log(`bridge_edit_apply_${size}_ms: ${f.apply.toFixed(2)}`);
    console.log(`bridge_edit_view_${size}_ms: ${f.view.toFixed(2)}`);
    console.log(`bridge_edit_${size}_moved_tasks: ${f.moved}`);
  }
} finally {
  await h.close();
}
