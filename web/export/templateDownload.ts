// The Excel import template: its bytes from the cloud service's public
// schedule API, a place the user picks for them, and the write. The API's own
// refusal for too many requests is worded by the service; any other failure
// of the download reads the same sentence.
import { saveErrorText } from '../document/userTexts';
import type { FileHandle } from '../platform/desktopHost';

export const TEMPLATE_FILE_NAME = 'vendrix-import-template.xlsx';
export const TEMPLATE_FAILURE = 'The template could not be downloaded. Check your connection and try again.';

export interface TemplateDownload {
  /** The public API's `template`: the workbook's bytes. */
  template(): Promise<Uint8Array>;
  files: {
    pickSave(options: { suggestedName: string; format?: string | null }): Promise<FileHandle | null>;
    writeBytes(file: FileHandle, bytes: Uint8Array): Promise<void>;
  };
  track(name: string, props?: Record<string, unknown>): void;
}

/** The public API's refusal of too many requests, with the service's own words. */
function rateLimitMessage(error: unknown): string | null {
  if (!(error instanceof Error) || error.name !== 'ScheduleApiError') return null;
  const { status, userMessage } = error as Error & { status?: unknown; userMessage?: unknown };
  if (status !== 429) return null;
  if (typeof userMessage === 'string' && userMessage) return userMessage;
  return error.message || null;
}

/** Saves the template where the user picks; answers the file's name, or null when none was picked. */
export async function downloadTemplate(deps: TemplateDownload): Promise<string | null> {
  let bytes: Uint8Array;
  try {
    bytes = await deps.template();
  } catch (error) {
    throw new Error(rateLimitMessage(error) ?? TEMPLATE_FAILURE);
  }
  const file = await deps.files.pickSave({ suggestedName: TEMPLATE_FILE_NAME, format: 'xlsx' });
  if (!file) return null;
  try {
    await deps.files.writeBytes(file, bytes);
  } catch (error) {
    throw new Error(saveErrorText(error));
  }
  deps.track('schedule_template_downloaded');
  return file.name;
}
