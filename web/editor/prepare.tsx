// What the views would otherwise do for the first time on a plan's first
// render, where the user waits for it: build the locale's date formats, and
// run the view's own code (the page's script and the core's are compiled on
// first use, not when they load). None of it depends on the user's plan, so
// the page does it after its boot, once it has settled and is idle: it builds
// the formats and draws a small plan of its own once, hidden, then lets it go.
import { render } from 'preact';
import type { ScheduleCore } from '../core/bridge';
import { emptyTaskFilter } from '../core/chartModel';
import { prepareDateFormats } from '../core/format';
import { defaultViewFlags, type RowQuery } from '../core/rowView';
import { createEditSession, type EditSessionHandle } from '../core/session';
import { readProjectXml } from '../core/xml';
import { afterPaint, nextPaint } from '../widgets/afterPaint';
import { GanttView, type ColumnView, type GanttEditing } from './GanttView';
import { useListedRows } from './listedRows';

// A hidden window paints no frame: each step then goes on without waiting for one.
const FRAME_WAIT_MS = 250;

// The boot's own work is done by then, or has waited this long for its turn.
const IDLE_WAIT_MS = 2000;
// How long after the page's load the work waits at least: the draw is a long task.
const BOOT_SETTLE_MS = 1000;

const painted = () => nextPaint(FRAME_WAIT_MS);

const loaded = () =>
  new Promise<void>((resolve) => {
    if (document.readyState === 'complete') resolve();
    else window.addEventListener('load', () => resolve(), { once: true });
  });

// Once the page has loaded everything it asked for and had a moment to answer
// what comes first (a click on the home screen), when it is next idle.
const idleTime = async () => {
  await loaded();
  await new Promise((resolve) => window.setTimeout(resolve, BOOT_SETTLE_MS));
  await new Promise<void>((resolve) => {
    if ('requestIdleCallback' in window) requestIdleCallback(() => resolve(), { timeout: IDLE_WAIT_MS });
    else afterPaint(resolve, FRAME_WAIT_MS);
  });
};

/**
 * Once `core` is loaded and the page has settled after its load and is idle,
 * builds the views' date formats for `locale` and draws the small plan unless
 * `wanted` says no by then (a plan being opened would wait for it); resolves
 * when done. A core that does not load is left to the open that needs it to
 * report.
 */
export async function prepareViews(
  locale: string | undefined,
  core: Promise<ScheduleCore>,
  wanted: () => boolean = () => true,
): Promise<void> {
  const ready = await core.catch(() => null);
  // What the page does at boot comes first.
  await idleTime();
  prepareDateFormats(locale);
  if (ready && wanted()) await drawOnce(ready, locale);
}

async function drawOnce(core: ScheduleCore, locale: string | undefined): Promise<void> {
  const scope = core.openScope();
  // Laid out as the editor lays the view out, but never seen and never in the pointer's way.
  const host = document.createElement('div');
  host.className = 'vr-app';
  host.setAttribute('aria-hidden', 'true');
  host.style.cssText = 'position:fixed;inset:0;visibility:hidden;pointer-events:none;z-index:-1';
  try {
    const { plan } = readProjectXml(core, new TextEncoder().encode(smallPlan()), scope);
    const session = createEditSession(scope, plan);
    document.body.appendChild(host);
    render(<HiddenView session={session} locale={locale} />, host);
    // The frame that lays it out, and the one after it that adds what waits for a painted frame.
    await painted();
    await painted();
  } finally {
    render(null, host);
    host.remove();
    scope.close();
  }
}

function HiddenView({ session, locale }: { session: EditSessionHandle; locale: string | undefined }) {
  const query: RowQuery = {
    flags: defaultViewFlags,
    taskFilter: emptyTaskFilter,
    columnFilters: {},
    sort: null,
    forceOpen: false,
    locale,
  };
  const listed = useListedRows(session, session, query, { locale });
  return (
    <GanttView
      session={session}
      listed={listed}
      scale="Week"
      zoomWidth={null}
      locale={locale}
      editing={idleEditing}
      displayMode="all"
      columnView={idleColumns}
    />
  );
}

const nothing = () => undefined;

const idleEditing: GanttEditing = {
  onEdit: nothing,
  selectedUids: [],
  onSelect: nothing,
  onSelectMany: nothing,
  focusUid: null,
  onFocusConsumed: nothing,
  notify: nothing,
  onOpenDetails: nothing,
  onCommand: nothing,
  rowMenuShortcuts: {},
};

const idleColumns: ColumnView = {
  widths: {},
  hidden: [],
  order: [],
  sort: null,
  filters: {},
  onSort: nothing,
  onFilter: nothing,
  onWidths: nothing,
  paneWidth: null,
  onPaneWidth: nothing,
};

// A screenful of rows of each kind the view draws, as a plan: a phase of
// linked tasks and a milestone, on a plan-wide calendar.
const SMALL_PLAN_TASKS = 30;

const task = (uid: number, body: string) =>
  `<Task><UID>${uid}</UID><ID>${uid}</ID><Start>2025-01-06T08:00:00</Start><Finish>2025-01-06T17:00:00</Finish>${body}</Task>`;
const after = (uid: number) =>
  `<PredecessorLink><PredecessorUID>${uid}</PredecessorUID><Type>1</Type></PredecessorLink>`;
const weekDay = (day: number, working: boolean) =>
  `<WeekDay><DayType>${day}</DayType><DayWorking>${working ? 1 : 0}</DayWorking>${
    working
      ? '<WorkingTimes><WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>' +
        '<WorkingTime><FromTime>13:00:00</FromTime><ToTime>17:00:00</ToTime></WorkingTime></WorkingTimes>'
      : ''
  }</WeekDay>`;

function smallPlan(): string {
  const tasks = [task(1, '<Name>Phase</Name><OutlineLevel>1</OutlineLevel><Summary>1</Summary>')];
  for (let uid = 2; uid <= SMALL_PLAN_TASKS; uid += 1) {
    const kind =
      uid === 3
        ? '<Milestone>1</Milestone><Duration>PT0H0M0S</Duration>'
        : `<Duration>PT16H0M0S</Duration><PercentComplete>${uid % 3 === 0 ? 50 : 0}</PercentComplete>`;
    tasks.push(
      task(
        uid,
        `<Name>Task ${uid}</Name><OutlineLevel>2</OutlineLevel>${kind}${uid > 2 ? after(uid - 1) : ''}`,
      ),
    );
  }
  return (
    '<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project">' +
    '<Name>Plan</Name><ScheduleFromStart>1</ScheduleFromStart><StartDate>2025-01-06T08:00:00</StartDate>' +
    '<CalendarUID>1</CalendarUID><MinutesPerDay>480</MinutesPerDay><Calendars><Calendar><UID>1</UID>' +
    '<Name>Standard</Name><IsBaseCalendar>1</IsBaseCalendar><WeekDays>' +
    [1, 2, 3, 4, 5, 6, 7].map((day) => weekDay(day, day !== 1 && day !== 7)).join('') +
    `</WeekDays></Calendar></Calendars><Tasks>${tasks.join('')}</Tasks></Project>`
  );
}
