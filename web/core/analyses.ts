// The analyses of a plan through the core. What the quality check and the
// version comparison may trust of a plan depends on the file it was opened
// from, so they take that file's kind (as `detectFileKind` and
// `refineFileKind` decided it) and its path.
import { answeredJson } from './calls';
import type { FileKind } from './fileKinds';
import type { PlanHandle } from './plan';

declare module './bridge' {
  interface CoreModule {
    _vx_analysis_source_fields(plan: number, text: number, size: number): number;
  }
}

/** A kind of data a plan's source may have carried. */
export type SourceField =
  'constraints' | 'deadlines' | 'baselines' | 'actualStarts' | 'statusDate' | 'activityIds';

/** A kind of data the quality check misses. */
export type QualityGap = 'constraints' | 'baseline';

export interface SourceFields {
  /** What the file carried (the comparison's `read` option for this side). */
  read: SourceField[];
  gaps: QualityGap[];
  /** Why the checks that need the missing data are not assessed; null when nothing is missing. */
  gapNote: string | null;
}

/** What the file a plan was opened from carried, by the file's kind and path. */
export function sourceFieldsOf(plan: PlanHandle, kind: FileKind, path: string): SourceFields {
  const core = plan.core;
  const id = plan.live;
  return core.withText(JSON.stringify({ kind, path }), (at, size) =>
    answeredJson<SourceFields>(core, core.module._vx_analysis_source_fields(id, at, size)),
  );
}
