// The feedback form of the Settings dialog: a kind, a title and details, checked before they
// go, with the errors of the service in its own words. Its messages show only after a first
// attempt to send, so an empty form does not open scolding.
import type { RefObject } from 'preact';
import { useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ActionButton, buttonClass } from '../widgets/buttons';
import { Spinner } from '../widgets/icons';
import {
  emptyFeedbackDraft,
  feedbackErrorText,
  feedbackKindLabels,
  feedbackKinds,
  feedbackLimits,
  validateFeedback,
  type FeedbackDraft,
  type FeedbackKind,
} from './feedback';

export interface FeedbackFormProps {
  onSend(draft: FeedbackDraft): Promise<void>;
  onClose(): void;
  onEmailInstead(): void;
}

/** Each view takes the focus at its marked control as it appears (the dialog is already open). */
function useFocusOnShow<T extends HTMLElement>(): RefObject<T> {
  const view = useRef<T>(null);
  useLayoutEffect(() => view.current?.querySelector<HTMLElement>('[data-autofocus]')?.focus(), []);
  return view;
}

function SentNotice({ onClose }: { onClose(): void }) {
  const view = useFocusOnShow<HTMLDivElement>();
  return (
    <div class="vr-panel-body" role="status" ref={view}>
      <h3 class="vr-notice-title">Thanks, that reached us.</h3>
      <p class="vr-small">A real person reads these. We may not reply to every one, but every one is read.</p>
      <div class="vr-actions vr-panel-actions">
        <ActionButton tone="primary" size="large" autofocus onClick={onClose}>
          Done
        </ActionButton>
      </div>
    </div>
  );
}

function Form({ onSend, onClose, onEmailInstead, onSent }: FeedbackFormProps & { onSent(): void }) {
  const id = useId();
  const view = useFocusOnShow<HTMLFormElement>();
  const [draft, setDraft] = useState<FeedbackDraft>(emptyFeedbackDraft);
  const [tried, setTried] = useState(false);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const validation = validateFeedback(draft);

  const send = async (event: Event) => {
    event.preventDefault();
    setTried(true);
    if (!validation.ok || sending) return;
    setSending(true);
    setError(null);
    try {
      await onSend({ type: draft.type, title: draft.title.trim(), description: draft.description.trim() });
      onSent();
    } catch (failure) {
      setError(feedbackErrorText(failure));
    } finally {
      setSending(false);
    }
  };
  const titleMessage = tried ? validation.title : null;
  const descriptionMessage = tried ? validation.description : null;

  return (
    <form class="vr-panel-body" noValidate ref={view} onSubmit={(event) => void send(event)}>
      <p class="vr-small">This goes to the Vendrix team, not to your workspace.</p>
      <div class="vr-stack">
        <label for={`${id}-type`}>What kind of feedback?</label>
        <select
          id={`${id}-type`}
          class="vr-field"
          value={draft.type}
          onChange={(event) => setDraft({ ...draft, type: event.currentTarget.value as FeedbackKind })}
        >
          {feedbackKinds.map((kind) => (
            <option key={kind} value={kind}>
              {feedbackKindLabels[kind]}
            </option>
          ))}
        </select>
      </div>
      <div class="vr-stack">
        <label for={`${id}-title`}>Title</label>
        <input
          id={`${id}-title`}
          class="vr-field"
          type="text"
          maxLength={feedbackLimits.titleMax}
          placeholder="Sum it up in a few words"
          data-autofocus
          aria-invalid={titleMessage ? 'true' : undefined}
          value={draft.title}
          onInput={(event) => setDraft({ ...draft, title: event.currentTarget.value })}
        />
        {titleMessage && <p class="vr-small vr-error-text">{titleMessage}</p>}
      </div>
      <div class="vr-stack">
        <label for={`${id}-details`}>Details</label>
        <textarea
          id={`${id}-details`}
          class="vr-field vr-notes"
          rows={5}
          maxLength={feedbackLimits.descriptionMax}
          placeholder="What happened, what you expected, and what you were trying to do"
          aria-invalid={descriptionMessage ? 'true' : undefined}
          value={draft.description}
          onInput={(event) => setDraft({ ...draft, description: event.currentTarget.value })}
        />
        {descriptionMessage && <p class="vr-small vr-error-text">{descriptionMessage}</p>}
      </div>
      {error && (
        <p class="vr-small vr-error-text" role="alert">
          {error}
        </p>
      )}
      <div class="vr-actions vr-feedback-actions">
        <button type="button" class="vr-link-btn" onClick={onEmailInstead}>
          Email us instead
        </button>
        <ActionButton size="large" disabled={sending} onClick={onClose}>
          Cancel
        </ActionButton>
        <button
          type="submit"
          class={buttonClass('primary', 'large')}
          disabled={sending}
          aria-busy={sending ? 'true' : undefined}
        >
          {sending ? (
            <>
              <Spinner />
              Sending
            </>
          ) : (
            'Send feedback'
          )}
        </button>
      </div>
    </form>
  );
}

export function FeedbackForm(props: FeedbackFormProps) {
  const [sent, setSent] = useState(false);
  return sent ? <SentNotice onClose={props.onClose} /> : <Form {...props} onSent={() => setSent(true)} />;
}
