// User-timing marks on the page's timeline at each step between the page's
// boot and a file's first painted editor. They cost a few microseconds each
// and are what the window benchmark reads (with VENDRIX_BENCH_TRACE) to tell
// where an open's time goes. A file named on the command line is read while
// the page's core loads: 'bytes-in-hand' waits for both, and 'file-read' and
// 'core-loaded' tell which of them it waited for ('core-fetched' and
// 'core-compiled' tell where the core's load spent its time).
export const OPEN_MARK_PREFIX = 'vendrix-open:';

export type OpenStep =
  | 'page-script'
  | 'host-ready'
  | 'core-fetched'
  | 'core-compiled'
  | 'core-loaded'
  | 'open-request'
  | 'file-read'
  | 'bytes-in-hand'
  | 'first-part'
  | 'read-again'
  | 'last-part'
  | 'plan-adopted'
  | 'critical-rechecked'
  | 'chart-model-built'
  | 'session-created'
  | 'opened'
  | 'editor-rendered';

/** Marks one step; a page without user timing (a test double's) skips it. */
export function markOpenStep(step: OpenStep): void {
  globalThis.performance?.mark?.(OPEN_MARK_PREFIX + step);
}

/** Whether an open was asked for since the page's boot (its step is marked). */
export function openRequested(): boolean {
  return (globalThis.performance?.getEntriesByName?.(OPEN_MARK_PREFIX + 'open-request').length ?? 0) > 0;
}
