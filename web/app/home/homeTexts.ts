// The home screen's wording that depends on time or the platform.

export type PlatformKey = 'windows' | 'macos' | 'linux' | 'web';

/** How the status bar names the platform ("… for Linux"). */
export const platformLabels: Readonly<Record<PlatformKey, string>> = {
  windows: 'Windows',
  macos: 'macOS',
  linux: 'Linux',
  web: 'the web',
};

/** How many Recent entries show before "Show all". */
export const RECENT_SHOWN_COUNT = 5;

// Whole calendar days between two local dates, whatever the hours between them.
function calendarDaysBetween(earlier: Date, later: Date): number {
  const day = (d: Date) => Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / 86_400_000;
  return day(later) - day(earlier);
}

/** When a Recent file was opened, as the list says it: "Opened today", "Yesterday", "Mar 4". */
export function openedWhenLabel(iso: string, now: Date, locale?: string): string {
  const opened = new Date(iso);
  if (Number.isNaN(opened.getTime())) return '';
  const days = calendarDaysBetween(opened, now);
  if (days <= 0) return 'Opened today';
  if (days === 1) return 'Yesterday';
  const sameYear = opened.getFullYear() === now.getFullYear();
  return new Intl.DateTimeFormat(locale, {
    month: 'short',
    day: 'numeric',
    ...(sameYear ? {} : { year: 'numeric' }),
  }).format(opened);
}
