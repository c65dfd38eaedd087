// The open's user-timing marks: whether an open was asked for is read from them.
import { afterEach, describe, expect, it } from 'vitest';
import { markOpenStep, OPEN_MARK_PREFIX, openRequested } from './openMarks';

afterEach(() => performance.clearMarks());

describe('openRequested', () => {
  it('is false until the open-request step is marked, whatever steps came before', () => {
    markOpenStep('page-script');
    markOpenStep('host-ready');
    expect(openRequested()).toBe(false);
    markOpenStep('open-request');
    expect(openRequested()).toBe(true);
    expect(performance.getEntriesByName(`${OPEN_MARK_PREFIX}open-request`)).toHaveLength(1);
  });
});
