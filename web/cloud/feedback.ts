// Feedback to the maker's team: its kinds and limits, the check before sending, the request
// and its errors, and the mail link anyone can use instead. The request rides on the signed-in
// account's fetch, which adds the bearer token; nothing here sees the token.
import { SUPPORT_ADDRESS } from '../platform/config';
import type { ShellFetch } from '../platform/shellBridge';

export type FeedbackKind = 'BUG' | 'FEATURE_REQUEST' | 'IMPROVEMENT' | 'GENERAL';

export interface FeedbackDraft {
  type: FeedbackKind;
  title: string;
  description: string;
}

export const emptyFeedbackDraft: FeedbackDraft = { type: 'BUG', title: '', description: '' };

export const feedbackKinds: readonly FeedbackKind[] = ['BUG', 'FEATURE_REQUEST', 'IMPROVEMENT', 'GENERAL'];

export const feedbackKindLabels: Readonly<Record<FeedbackKind, string>> = {
  BUG: 'Something is broken',
  FEATURE_REQUEST: 'I want something new',
  IMPROVEMENT: 'This could be better',
  GENERAL: 'General feedback',
};

/** Lengths in UTF-16 code units, as the page's text fields count them. */
export const feedbackLimits = {
  titleMax: 200,
  descriptionMax: 5000,
  pageMax: 500,
  appVersionMax: 40,
  platformMax: 120,
} as const;

export interface FeedbackValidation {
  ok: boolean;
  title: string | null;
  description: string | null;
}

/** What is wrong with one trimmed field: nothing, empty, or longer than `max`. */
function fieldMessage(text: string, max: number, whenEmpty: string, name: string): string | null {
  if (text === '') return whenEmpty;
  return text.length > max ? `${name} ${text.length} characters; the maximum is ${max}.` : null;
}

export function validateFeedback(draft: FeedbackDraft): FeedbackValidation {
  const titleMessage = fieldMessage(
    draft.title.trim(),
    feedbackLimits.titleMax,
    'Give it a short title.',
    'Title is',
  );
  const descriptionMessage = fieldMessage(
    draft.description.trim(),
    feedbackLimits.descriptionMax,
    'Add a little detail so we can act on it.',
    'Details are',
  );
  return {
    ok: titleMessage === null && descriptionMessage === null,
    title: titleMessage,
    description: descriptionMessage,
  };
}

export function feedbackErrorMessage(status: number, body: unknown): string {
  if (status === 0) return 'Feedback could not be sent. Check your connection and try again.';
  if (status === 401) return 'Your sign-in has expired. Sign in again to send feedback, or email us.';
  if (status === 403) {
    const code = body && typeof body === 'object' ? (body as { code?: unknown }).code : undefined;
    return code === 'SCOPE_DENIED'
      ? 'This connection cannot send feedback. Sign out, then sign in again.'
      : 'Your account cannot send feedback from here. Email us instead.';
  }
  if (status === 429) return 'Too many messages for now. Try again later.';
  if (status >= 500) return 'Vendrix could not take the feedback just now. Try again in a moment.';
  return 'Feedback was not sent. Try again, or email us.';
}

export class FeedbackApiError extends Error {
  readonly code: string | null;
  readonly userMessage: string;
  readonly signInRequired: boolean;

  constructor(
    readonly status: number,
    body: unknown,
  ) {
    const message = feedbackErrorMessage(status, body);
    super(message);
    this.name = 'FeedbackApiError';
    const code = body && typeof body === 'object' ? (body as { code?: unknown }).code : null;
    this.code = typeof code === 'string' ? code : null;
    this.userMessage = message;
    this.signInRequired = status === 401;
  }
}

/** The sentence a failed send shows: the error's own user message when it has one. */
export function feedbackErrorText(error: unknown): string {
  const userMessage =
    error && typeof error === 'object' ? (error as { userMessage?: unknown }).userMessage : null;
  return typeof userMessage === 'string' ? userMessage : 'Feedback was not sent. Try again, or email us.';
}

export interface SendFeedbackOptions {
  fetch: ShellFetch;
  apiBase: string;
  draft: FeedbackDraft;
  appVersion: string;
  platform: string;
}

export async function sendFeedback({
  fetch,
  apiBase,
  draft,
  appVersion,
  platform,
}: SendFeedbackOptions): Promise<void> {
  const body = JSON.stringify({
    type: draft.type,
    title: draft.title.trim(),
    description: draft.description.trim(),
    page: 'schedule:settings',
    app: 'schedule',
    appVersion: appVersion.slice(0, feedbackLimits.appVersionMax),
    platform: platform.slice(0, feedbackLimits.platformMax),
  });
  let response: Response;
  try {
    response = await fetch(`${apiBase}/api/feedback/companion`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body,
    });
  } catch {
    throw new FeedbackApiError(0, null);
  }
  if (response.ok) return;
  let answer: unknown = null;
  try {
    answer = JSON.parse(await response.text());
  } catch {
    answer = null;
  }
  throw new FeedbackApiError(response.status, answer);
}

/** A prepared e-mail to the support address, naming the version and the system. */
export function feedbackMailLink({
  appVersion,
  platformLabel,
}: {
  appVersion: string;
  platformLabel: string;
}): string {
  const subject = encodeURIComponent('Vendrix Schedule feedback');
  const body = encodeURIComponent(`\n\n---\nVendrix Schedule ${appVersion} on ${platformLabel}`);
  return `mailto:${SUPPORT_ADDRESS}?subject=${subject}&body=${body}`;
}
