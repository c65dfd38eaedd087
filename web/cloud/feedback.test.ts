import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { SUPPORT_ADDRESS } from '../platform/config';
import {
  FeedbackApiError,
  feedbackErrorMessage,
  feedbackErrorText,
  feedbackMailLink,
  sendFeedback,
  validateFeedback,
  type FeedbackDraft,
} from './feedback';

const draft = (title: string, description: string): FeedbackDraft => ({ type: 'BUG', title, description });

describe('validateFeedback', () => {
  it.each([
    { title: 'Bars vanish', details: 'After undo.', titleMessage: null, detailsMessage: null },
    { title: '   ', details: 'x', titleMessage: 'Give it a short title.', detailsMessage: null },
    {
      title: 'x',
      details: '\n  ',
      titleMessage: null,
      detailsMessage: 'Add a little detail so we can act on it.',
    },
    {
      title: 'a'.repeat(201),
      details: 'x',
      titleMessage: 'Title is 201 characters; the maximum is 200.',
      detailsMessage: null,
    },
    { title: ` ${'a'.repeat(200)} `, details: 'x', titleMessage: null, detailsMessage: null },
    {
      title: 'x',
      details: 'd'.repeat(5001),
      titleMessage: null,
      detailsMessage: 'Details are 5001 characters; the maximum is 5000.',
    },
  ])('"$titleMessage" / "$detailsMessage"', ({ title, details, titleMessage, detailsMessage }) => {
    const result = validateFeedback(draft(title, details));
    expect(result).toEqual({
      ok: titleMessage === null && detailsMessage === null,
      title: titleMessage,
      description: detailsMessage,
    });
  });
});

describe('feedbackErrorMessage', () => {
  it.each([
    [0, null, 'Feedback could not be sent. Check your connection and try again.'],
    [401, null, 'Your sign-in has expired. Sign in again to send feedback, or email us.'],
    [403, { code: 'SCOPE_DENIED' }, 'This connection cannot send feedback. Sign out, then sign in again.'],
    [403, null, 'Your account cannot send feedback from here. Email us instead.'],
    [403, { code: 'FORBIDDEN' }, 'Your account cannot send feedback from here. Email us instead.'],
    [429, null, 'Too many messages for now. Try again later.'],
    [500, null, 'Vendrix could not take the feedback just now. Try again in a moment.'],
    [503, null, 'Vendrix could not take the feedback just now. Try again in a moment.'],
    [404, null, 'Feedback was not sent. Try again, or email us.'],
  ])('%i with %j', (status, body, text) => {
    expect(feedbackErrorMessage(status, body)).toBe(text);
  });

  it('shows an error of its own kind by its user message, anything else by the general sentence', () => {
    expect(feedbackErrorText(new FeedbackApiError(429, null))).toBe(
      'Too many messages for now. Try again later.',
    );
    expect(feedbackErrorText(new TypeError('boom'))).toBe('Feedback was not sent. Try again, or email us.');
  });
});

describe('sendFeedback', () => {
  const answer = (status: number, body = '') => new Response(body === '' ? null : body, { status });

  it('posts the trimmed draft with the page, app, version and platform, cutting what is too long', async () => {
    const fetch = vi.fn(async () => answer(204));
    await sendFeedback({
      fetch,
      apiBase: 'https://api.example',
      draft: { type: 'IMPROVEMENT', title: '  Slow zoom ', description: '\tIt lags.\n' },
      appVersion: '1.2.3-'.padEnd(50, 'x'),
      platform: 'linux'.padEnd(130, 'y'),
    });
    const [url, init] = fetch.mock.calls[0]! as unknown as [string, RequestInit];
    expect(url).toBe('https://api.example/api/feedback/companion');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(init.body).toBe(
      JSON.stringify({
        type: 'IMPROVEMENT',
        title: 'Slow zoom',
        description: 'It lags.',
        page: 'schedule:settings',
        app: 'schedule',
        appVersion: '1.2.3-'.padEnd(40, 'x'),
        platform: 'linux'.padEnd(120, 'y'),
      }),
    );
  });

  it.each([
    {
      case: 'a request that cannot go out',
      fetch: async () => Promise.reject(new TypeError('network')),
      status: 0,
      code: null,
    },
    {
      case: 'a refusal of the scope',
      fetch: async () => answer(403, '{"code":"SCOPE_DENIED"}'),
      status: 403,
      code: 'SCOPE_DENIED',
    },
    {
      case: 'an answer that does not parse',
      fetch: async () => answer(403, '<html>'),
      status: 403,
      code: null,
    },
    { case: 'an expired sign-in', fetch: async () => answer(401, '{}'), status: 401, code: null },
  ])('fails with its status and code on $case', async ({ fetch, status, code }) => {
    const failure = await sendFeedback({
      fetch,
      apiBase: 'https://api.example',
      draft: draft('t', 'd'),
      appVersion: '1',
      platform: 'linux',
    }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(FeedbackApiError);
    const error = failure as FeedbackApiError;
    expect([error.status, error.code, error.signInRequired]).toEqual([status, code, status === 401]);
    expect(error.userMessage).toBe(feedbackErrorMessage(status, code ? { code } : null));
  });
});

describe('feedbackMailLink', () => {
  it('addresses the support mailbox with a subject and a body naming the version and platform', () => {
    const link = feedbackMailLink({ appVersion: '1.4.0', platformLabel: 'Linux' });
    const url = new URL(link);
    expect(url.protocol).toBe('mailto:');
    expect(url.pathname).toBe(SUPPORT_ADDRESS);
    expect(decodeURIComponent(link.split('subject=')[1]!.split('&')[0]!)).toBe('Vendrix Schedule feedback');
    expect(decodeURIComponent(link.split('&body=')[1]!)).toBe('\n\n---\nVendrix Schedule 1.4.0 on Linux');
  });

  it("names the one mailbox the shell's URL opener lets the page address", () => {
    const header = readFileSync(
      join(__dirname, '..', '..', 'shell', 'src', 'lib', 'build_settings.h'),
      'utf8',
    );
    const mailbox = /kSupportMailbox = "([^"]+)"/.exec(header)?.[1];
    expect(mailbox).toBeDefined();
    expect(SUPPORT_ADDRESS).toBe(mailbox);
  });
});
