import { describe, expect, it } from 'vitest';
import type { ScheduleCore } from '../core/bridge';
import type { ProjectXmlParser } from '../worker/projectXmlParser';
import { createCoreDocument } from './coreDocument';
import type { DocumentScope } from './sessionPort';

describe('the document core', () => {
  it("refuses a file as large as the reader's whole memory before the reader sees it", async () => {
    const parsed: number[] = [];
    const parser: ProjectXmlParser = {
      parse: async (input) => {
        parsed.push(input instanceof ArrayBuffer ? input.byteLength : input.length);
        throw new Error('not here');
      },
      write: async () => {
        throw new Error('not here');
      },
      dispose: () => undefined,
    };
    const core = createCoreDocument({
      load: () => new Promise<ScheduleCore>(() => undefined),
      parser,
      memory: { ceiling: 1_500_000_000, bytesPerTask: 1536 },
    });
    const scope = {} as DocumentScope;
    // Stands in for 1.6 GB of bytes, which the test does not make.
    const large = { length: 1_600_000_000 } as Uint8Array;
    await expect(core.read(large, scope)).rejects.toMatchObject({
      name: 'ParseError',
      message: 'It is 1.6 GB, more than the reader has memory for.',
      refused: false,
    });
    await expect(core.read(new Uint8Array(10), scope)).rejects.toThrow('not here');
    expect(parsed).toEqual([10]);
  });
});
