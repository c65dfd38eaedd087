import { describe, expect, it } from 'vitest';
import { downloadTemplate, TEMPLATE_FAILURE, type TemplateDownload } from './templateDownload';

class ScheduleApiError extends Error {
  override name = 'ScheduleApiError';
  constructor(
    readonly status: number,
    readonly userMessage: string,
  ) {
    super(userMessage);
  }
}

function deps(overrides: Partial<TemplateDownload> = {}) {
  const writes: { path: string; size: number }[] = [];
  const picks: unknown[] = [];
  const tracked: string[] = [];
  const d: TemplateDownload = {
    template: async () => new Uint8Array([80, 75, 3, 4]),
    files: {
      pickSave: async (options) => {
        picks.push(options);
        return { path: '/home/ann/vendrix-import-template.xlsx', name: 'vendrix-import-template.xlsx' };
      },
      writeBytes: async (file, bytes) => {
        writes.push({ path: file.path, size: bytes.length });
      },
    },
    track: (name) => tracked.push(name),
    ...overrides,
  };
  return { d, writes, picks, tracked };
}

describe('the Excel template download', () => {
  it('asks where, writes the bytes there and answers the name', async () => {
    const { d, writes, picks, tracked } = deps();
    await expect(downloadTemplate(d)).resolves.toBe('vendrix-import-template.xlsx');
    expect(picks).toEqual([{ suggestedName: 'vendrix-import-template.xlsx', format: 'xlsx' }]);
    expect(writes).toEqual([{ path: '/home/ann/vendrix-import-template.xlsx', size: 4 }]);
    expect(tracked).toEqual(['schedule_template_downloaded']);
  });

  it('does nothing when no place is picked', async () => {
    const { d, writes, tracked } = deps();
    d.files.pickSave = async () => null;
    await expect(downloadTemplate(d)).resolves.toBeNull();
    expect(writes).toEqual([]);
    expect(tracked).toEqual([]);
  });

  const failures: [string, unknown, string][] = [
    [
      'too many requests',
      new ScheduleApiError(429, 'Slow down: try again in a minute.'),
      'Slow down: try again in a minute.',
    ],
    ['another refusal', new ScheduleApiError(500, 'The service failed.'), TEMPLATE_FAILURE],
    ['no network', new TypeError('Failed to fetch'), TEMPLATE_FAILURE],
  ];
  it.each(failures)('says why on %s', async (_, error, message) => {
    const { d, picks } = deps({
      template: async () => {
        throw error;
      },
    });
    await expect(downloadTemplate(d)).rejects.toThrow(message);
    expect(picks).toEqual([]);
  });

  it('words a failed write as a save that failed', async () => {
    const { d } = deps();
    d.files.writeBytes = async () => {
      throw new Error('The disk is full.');
    };
    await expect(downloadTemplate(d)).rejects.toThrow('The file could not be saved. The disk is full.');
  });
});
