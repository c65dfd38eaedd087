// The date drivers and the task path through the real WebAssembly core in
// headless Chromium: the role of each task around a chosen one, read task by
// task, and the holds the drivers and paths take.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';
import type { FixturePlan } from './testing/planXml';

// Dig drives Pour and Pour drives Cure; Order links to Cure but finishes
// earlier, so it does not drive it. Phase holds Dig and Pour. Alone has no
// links at all.
const plan: FixturePlan = {
  tasks: [
    { uid: '1', name: 'Phase', summary: true, start: '2024-03-04', finish: '2024-03-06' },
    { uid: '2', name: 'Dig', level: 2, start: '2024-03-04', finish: '2024-03-05' },
    { uid: '3', name: 'Pour', level: 2, start: '2024-03-06', finish: '2024-03-06', links: [{ from: '2' }] },
    { uid: '4', name: 'Order', start: '2024-03-04', finish: '2024-03-04' },
    {
      uid: '5',
      name: 'Cure',
      start: '2024-03-07',
      finish: '2024-03-08',
      links: [{ from: '3' }, { from: '4' }],
    },
    { uid: '6', name: 'Alone', start: '2024-03-04', finish: '2024-03-04' },
  ],
};

describe('the task path through the core', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it.each([
    {
      around: '5',
      roles: { '2': 'drivingPredecessor', '3': 'drivingPredecessor', '4': 'predecessor' },
    },
    { around: '2', roles: { '3': 'drivenSuccessor', '5': 'drivenSuccessor' } },
    { around: '4', roles: { '5': 'successor' } },
    { around: '3', roles: { '2': 'drivingPredecessor', '5': 'drivenSuccessor' } },
    { around: '6', roles: {} },
    { around: '1', roles: {} },
    { around: 'nobody', roles: {} },
  ])('rings around task $around: $roles', async ({ around, roles }) => {
    const answer = await h.page.evaluate(
      async ({ fixture, around }) => {
        const { loadCore, readFixture, drivers: d } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const plan = readFixture(core, scope, fixture);
        const path = d.taskPath(scope, d.dateDrivers(scope, plan), around);
        const found: Record<string, string> = {};
        for (const uid of ['1', '2', '3', '4', '5', '6']) {
          const role = path.get(uid);
          if (role) found[uid] = role;
        }
        const size = path.size;
        scope.close();
        return { found, size };
      },
      { fixture: plan, around },
    );
    expect(answer.found).toEqual(roles);
    expect(answer.size).toBe(Object.keys(roles).length);
  });

  it('keeps the drivers of a plan for every path, and lets go of all when the scope closes', async () => {
    const answer = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, drivers: d, ReleasedHandleError } = window.harness;
      const core = await loadCore();
      const before = core.heldCount();
      const scope = core.openScope();
      const plan = readFixture(core, scope, fixture);
      const drivers = d.dateDrivers(scope, plan);
      const first = d.taskPath(scope, drivers, '5');
      const second = d.taskPath(scope, drivers, '2');
      const roles = [first.get('2'), second.get('5')];
      scope.close();
      let afterClose = '';
      try {
        first.get('4');
      } catch (error) {
        afterClose = error instanceof ReleasedHandleError ? 'released' : String(error);
      }
      return { roles, held: core.heldCount() - before, afterClose };
    }, plan);
    expect(answer.roles).toEqual(['drivingPredecessor', 'drivenSuccessor']);
    expect(answer.held).toBe(0);
    expect(answer.afterClose).toBe('released');
  });

  it('works the drivers out once per plan: the tooltips, a second view and the path share them', async () => {
    const answer = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, drivers: d, details, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const other = core.openScope();
      const plan = readFixture(core, scope, fixture);
      const reason = details.dateReasonSentence(plan, '5');
      const first = d.dateDrivers(scope, plan);
      const second = d.dateDrivers(other, plan);
      // An edit makes a new plan, whose drivers are its own.
      const edited = s.applySessionEdit(scope, s.createEditSession(scope, plan), {
        type: 'setDuration',
        uid: '2',
        days: 4,
      });
      const after = d.dateDrivers(scope, edited.plan);
      const out = {
        reason: reason !== null,
        shared: first.id === second.id,
        newPlan: after.id !== first.id,
        pathAfter: d.taskPath(scope, after, '5').get('3') ?? null,
      };
      other.close();
      scope.close();
      return out;
    }, plan);
    expect(answer).toEqual({ reason: true, shared: true, newPlan: true, pathAfter: 'drivingPredecessor' });
  });
});
