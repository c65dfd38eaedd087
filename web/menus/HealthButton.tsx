// The view bar's health button: it tells the state of the plan's health check in a few
// words and leads either to a (new) check or to the drawer of the last one. An action the
// build does not offer leaves the button in its form but disabled.
import type { ComponentChildren } from 'preact';
import { analysisOutdated, type OpenDocument } from '../document/appState';
import { Spinner } from '../widgets/icons';
import { findingCountText, scoreBand } from './health';

export interface HealthButtonProps {
  doc: OpenDocument;
  /** The health check is running. */
  busy: boolean;
  /** Starts a check; absent where this build cannot check. */
  onCheck?: () => void;
  /** Opens the health drawer; absent where this build has none. */
  onOpen?: () => void;
}

export const CHECK_HEALTH_TITLE = "Uploads a copy of this file to Vendrix's servers for the check";
export const CHECK_AGAIN_TITLE =
  'The last check was of the schedule before your edits. Uploads the schedule as it is now.';

type Face =
  | { kind: 'checking' }
  | { kind: 'unchecked' }
  | { kind: 'failed' }
  | { kind: 'outdated'; score: number }
  | { kind: 'current'; score: number; findings: number };

/** What the button shows, first match wins. */
export function healthButtonFace(doc: OpenDocument, busy: boolean): Face {
  const health = doc.health;
  if (health.status === 'pending' || busy) return { kind: 'checking' };
  if (health.status === 'none') return { kind: 'unchecked' };
  if (health.status === 'failed') return { kind: 'failed' };
  const score = health.teaser.overallScore;
  if (analysisOutdated(doc)) return { kind: 'outdated', score };
  return { kind: 'current', score, findings: health.teaser.topFindings.length + health.teaser.hiddenCount };
}

function Dot({ color }: { color: string }) {
  return <span class="vr-dot" aria-hidden="true" style={{ background: color }} />;
}

export function HealthButton({ doc, busy, onCheck, onOpen }: HealthButtonProps) {
  const face = healthButtonFace(doc, busy);
  const button = (
    action: (() => void) | undefined,
    title: string | undefined,
    content: ComponentChildren,
  ) => (
    <button
      type="button"
      class="vr-btn vr-btn-compact vr-health-btn"
      title={title}
      disabled={!action}
      onClick={() => action?.()}
      data-testid="health-button"
    >
      {content}
    </button>
  );
  switch (face.kind) {
    case 'checking':
      return button(
        undefined,
        undefined,
        <>
          <Spinner />
          Checking health
        </>,
      );
    case 'unchecked':
      return button(onCheck, CHECK_HEALTH_TITLE, 'Check health');
    case 'failed':
      return button(
        onOpen,
        undefined,
        <>
          <Dot color="var(--vr-danger)" />
          Health failed
        </>,
      );
    case 'outdated':
      return button(
        onCheck,
        CHECK_AGAIN_TITLE,
        <>
          <Dot color={scoreBand(face.score).color} />
          Check health again
          <span class="vr-health-muted">{`was ${face.score}`}</span>
        </>,
      );
    case 'current':
      return button(
        onOpen,
        undefined,
        <>
          <Dot color={scoreBand(face.score).color} />
          {`Health ${face.score}`}
          <span class="vr-health-muted">{findingCountText(face.findings)}</span>
        </>,
      );
  }
}
