// A file larger than the core's memory can hold, in headless Chromium with
// the real module: the room for it is refused before a byte is placed, the
// page turns the refusal into a passing read failure with the reader's
// reason, and the core reads the next file as if nothing happened.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';

describe('room for a file in the core', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it.each([
    ['more than the module can grow to', 'beyond', 'It is 2.1 GB'],
    ['less than the ceiling, but more than is left', 'left', 'It is 2.1 GB'],
    ['more than 32 bits can count', 'uncountable', 'It is 4.3 GB'],
  ] as const)('refuses room for %s, placing nothing', async (_label, size, amount) => {
    const result = await h.page.evaluate(async (size) => {
      const { loadCore, readProjectXml, fetchBytes } = window.harness;
      // The module's memory grows to 2 GiB at most.
      const ceiling = 2 ** 31;
      const core = await loadCore();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__mpxj__sample.xml'));
      const scope = core.openScope();
      const tasksBefore = readProjectXml(core, bytes, scope).plan.taskCount();
      const held = core.heldCount();
      const length = { beyond: ceiling + 1024, left: ceiling - 4096, uncountable: 2 ** 32 + 10 }[size];
      // A file of that length as the reader sees it: only its length is read
      // before the room is made, and taking any byte of it fails the test.
      const file = new Proxy(new Uint8Array(0), {
        get: (target, key) => {
          if (key === 'length' || key === 'byteLength') return length;
          if (key === 'subarray' || key === 'slice') throw new Error('a byte was placed');
          return Reflect.get(target, key) as unknown;
        },
      });
      let refusal: Record<string, unknown> = { name: 'no refusal' };
      try {
        readProjectXml(core, file, scope);
      } catch (error) {
        const e = error as Error & { code?: string; passing?: boolean };
        refusal = { name: e.constructor.name, message: e.message, code: e.code, passing: e.passing };
      }
      const heldAfter = core.heldCount() - held;
      const tasksAfter = readProjectXml(core, bytes, scope).plan.taskCount();
      const withinCeiling = core.module.HEAPU8.buffer.byteLength <= ceiling;
      scope.close();
      return { refusal, tasks: [tasksBefore, tasksAfter], heldAfter, withinCeiling };
    }, size);
    expect(result.refusal).toMatchObject({ name: 'ReadRefused', code: 'noRoom', passing: true });
    const message = String(result.refusal.message);
    expect(message.startsWith(amount)).toBe(true);
    expect(message.endsWith(' GB, more than the reader has memory left for.')).toBe(true);
    expect(result).toMatchObject({ tasks: [19, 19], heldAfter: 0, withinCeiling: true });
  });
});
