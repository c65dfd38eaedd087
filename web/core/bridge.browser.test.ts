// The bridge with the real WebAssembly core in headless Chromium.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';

describe('the bridge in a browser', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('holds plans with a stable identity and releases them with their scope', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, writeProjectXml, fetchBytes } = window.harness;
      const core = await loadCore();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__mpxj__sample.xml'));
      const before = core.heldCount();
      const refusal = (use: () => unknown) => {
        try {
          use();
          return 'no refusal';
        } catch (error) {
          return `${(error as Error).name}: ${(error as Error).message}`;
        }
      };
      const documentA = core.openScope();
      const { plan } = readProjectXml(core, bytes, documentA);
      const sameInA = documentA.hold(plan) === plan && !plan.released;
      const documentB = core.openScope();
      const sameInB = documentB.hold(plan) === plan;
      const held = [core.heldCount() - before, documentA.size, documentB.size];
      documentA.close();
      const rowsAfterA = plan.taskCount();
      documentB.close();
      // Every use of a released plan meets the one handle check.
      const afterB = [refusal(() => plan.taskCount()), refusal(() => writeProjectXml(plan))];
      const closed = core.openScope();
      closed.close();
      const intoClosed = readProjectXml(core, bytes, closed).plan.released;
      const other = readProjectXml(core, bytes, core.openScope()).plan;
      return {
        sameInB,
        sameInA,
        held,
        rowsAfterA,
        released: plan.released,
        afterB,
        intoClosed,
        left: core.heldCount() - before,
        fresh: other !== plan && other.id > plan.id,
      };
    });
    expect(result).toEqual({
      sameInB: true,
      sameInA: true,
      held: [1, 1, 1],
      rowsAfterA: 19,
      released: true,
      afterB: [
        'ReleasedHandleError: The plan is no longer open.',
        'ReleasedHandleError: The plan is no longer open.',
      ],
      intoClosed: true,
      left: 1,
      fresh: true,
    });
  });

  it('reads the rows a view shows and the plan fields once', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/Yolean__quarkus-mpxj__example-project.xml'));
      const { plan, sourceElements } = readProjectXml(core, bytes, scope);
      const rows = plan.tasks(10, 3);
      const tail = plan.tasks(plan.taskCount() - 1, 50);
      const info = plan.info();
      const out = {
        count: plan.taskCount(),
        rows: rows.map((t) => [t.id, t.outlineLevel, typeof t.name]),
        tail: tail.length,
        sameInfo: plan.info() === info,
        resources: info.resources.length,
        noTasksInInfo: !('tasks' in info),
        elements: sourceElements.slice(0, 3),
        whole: plan.toProject().tasks.length,
      };
      scope.close();
      return out;
    });
    expect(result).toEqual({
      count: 100,
      rows: [
        ['11', expect.any(Number), 'string'],
        ['12', expect.any(Number), 'string'],
        ['13', expect.any(Number), 'string'],
      ],
      tail: 1,
      sameInfo: true,
      resources: 10,
      noTasksInInfo: true,
      elements: ['Project', 'SaveVersion', 'Name'],
      whole: 100,
    });
  });

  it('names the tasks a save writes finishing at their start, given the plan', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, writeProjectXml, fieldLossSentence, elementNamesOf } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const xml =
        '<Project><Tasks><Task><UID>1</UID><Name>Lunch</Name><Start>2025-03-04T13:00:00</Start>' +
        '<Finish>2025-03-04T12:00:00</Finish></Task></Tasks></Project>';
      const { plan } = readProjectXml(core, new TextEncoder().encode(xml), scope);
      const written = writeProjectXml(plan);
      const names = elementNamesOf(core, written);
      const out = {
        finish: /<Finish>([^<]*)<\/Finish>/.exec(new TextDecoder().decode(written))?.[1],
        withPlan: fieldLossSentence(core, names, written, plan),
        withoutPlan: fieldLossSentence(core, names, written),
      };
      scope.close();
      return out;
    });
    expect(result).toEqual({
      finish: '2025-03-04T13:00:00',
      withPlan: 'Saving will not write back the finish of 1 task that finishes before it starts.',
      withoutPlan: null,
    });
  });

  it('writes the same bytes every time, and tells what a save drops until the file was saved', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, writeProjectXml, fieldLossSentence, elementNamesOf, fetchBytes } =
        window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__MPXJ.Net__Sample1.xml'));
      const { plan, sourceElements } = readProjectXml(core, bytes, scope);
      const first = writeProjectXml(plan);
      const second = writeProjectXml(plan);
      const same = first.length === second.length && first.every((b, i) => b === second[i]);
      const out = {
        same,
        head: new TextDecoder().decode(first.subarray(0, 200)).split('\n')[0],
        before: fieldLossSentence(core, sourceElements, first),
        after: fieldLossSentence(core, elementNamesOf(core, first), first),
      };
      scope.close();
      return out;
    });
    expect(result.same).toBe(true);
    expect(result.head).toBe('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>');
    expect(result.before).toMatch(/^Saving will not write back work and actuals, .*\.$/);
    expect(result.after).toBeNull();
  });
});
