// The words a failed open or save shows.
import { ParseError } from '../worker/parseError';

const CLOUD_ERRORS = new Set(['ScheduleApiError', 'WorkspaceApiError']);

function messageOrNothing(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '';
}

function userMessageOf(error: unknown): string | null {
  if (!(error instanceof Error) || !CLOUD_ERRORS.has(error.name)) return null;
  const message = (error as Error & { userMessage?: unknown }).userMessage;
  return typeof message === 'string' ? message : error.message;
}

export function openErrorText(error: unknown): string {
  if (error instanceof ParseError)
    return `This file could not be read as a Microsoft Project schedule. ${error.message}`;
  const userMessage = userMessageOf(error);
  if (userMessage !== null) return userMessage;
  if (error instanceof Error && error.name === 'ScheduleTimeoutError')
    return 'Vendrix took too long to answer. Try again in a moment.';
  const message = messageOrNothing(error);
  return message ? `The file could not be opened. ${message}` : 'The file could not be opened.';
}

export function saveErrorText(error: unknown): string {
  const message = messageOrNothing(error);
  return message ? `The file could not be saved. ${message}` : 'The file could not be saved.';
}

export const NO_TASKS = 'It contains no tasks.';
export const EMPTY_RECOVERY_COPY = 'The recovery copy is empty.';

export function recoveryFailureText(error: unknown): string {
  return `The recovery copy could not be read. ${openErrorText(error)}`;
}
