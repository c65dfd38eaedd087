// Small Project XML plans for the bridge's browser tests, written by the
// test itself: a Monday-to-Friday calendar with holidays, tasks with their
// levels, days, links, progress and resources.

export interface FixtureTask {
  uid: string;
  name: string;
  level?: number;
  /** YYYY-MM-DD; none leaves the task undated. */
  start?: string;
  finish?: string;
  summary?: boolean;
  milestone?: boolean;
  percent?: number;
  critical?: boolean;
  /** Working days of slack. */
  slackDays?: number;
  links?: { from: string; type?: 'FS' | 'SS' | 'FF' | 'SF'; lagDays?: number }[];
  /** Names of the task's resources. */
  resources?: string[];
}

export interface FixturePlan {
  name?: string;
  /** An ISO 4217 code, or any text a file may carry there. */
  currency?: string;
  /** Standard rates by resource name: per hour, with the format the file gives (1 per minute, 3 per day). */
  rates?: Record<string, { perHour: number; format: number }>;
  /** Non-working days, YYYY-MM-DD. */
  holidays?: string[];
  tasks: FixtureTask[];
}

const linkCodes = { FF: 0, FS: 1, SF: 2, SS: 3 } as const;

function escape(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function weekdaysBetween(start: string, finish: string): number {
  let n = 0;
  for (let t = Date.parse(`${start}T00:00:00Z`); t <= Date.parse(`${finish}T00:00:00Z`); t += 86_400_000) {
    const weekday = new Date(t).getUTCDay();
    if (weekday !== 0 && weekday !== 6) n += 1;
  }
  return n;
}

function taskXml(task: FixtureTask, id: number): string {
  const parts = [
    `<UID>${escape(task.uid)}</UID>`,
    `<ID>${id}</ID>`,
    `<Name>${escape(task.name)}</Name>`,
    `<OutlineLevel>${task.level ?? 1}</OutlineLevel>`,
    `<Summary>${task.summary ? 1 : 0}</Summary>`,
    `<Milestone>${task.milestone ? 1 : 0}</Milestone>`,
  ];
  if (task.start) parts.push(`<Start>${task.start}T08:00:00</Start>`);
  if (task.finish) parts.push(`<Finish>${task.finish}T17:00:00</Finish>`);
  if (task.start && task.finish && !task.summary) {
    const hours = task.milestone ? 0 : 8 * weekdaysBetween(task.start, task.finish);
    parts.push(`<Duration>PT${hours}H0M0S</Duration>`);
  }
  if (task.percent !== undefined) parts.push(`<PercentComplete>${task.percent}</PercentComplete>`);
  if (task.critical !== undefined) parts.push(`<Critical>${task.critical ? 1 : 0}</Critical>`);
  if (task.slackDays !== undefined) parts.push(`<TotalSlack>${task.slackDays * 4800}</TotalSlack>`);
  for (const link of task.links ?? []) {
    parts.push(
      `<PredecessorLink><PredecessorUID>${escape(link.from)}</PredecessorUID><Type>${linkCodes[link.type ?? 'FS']}</Type>` +
        `<LinkLag>${(link.lagDays ?? 0) * 4800}</LinkLag><LagFormat>7</LagFormat></PredecessorLink>`,
    );
  }
  return `<Task>${parts.join('')}</Task>`;
}

/** The plan as Project XML text. */
export function planXml(plan: FixturePlan): string {
  const weekDays = [1, 2, 3, 4, 5, 6, 7]
    .map(
      (d) =>
        `<WeekDay><DayType>${d}</DayType><DayWorking>${d === 1 || d === 7 ? 0 : 1}</DayWorking></WeekDay>`,
    )
    .join('');
  const holidays = (plan.holidays ?? [])
    .map(
      (day) =>
        `<Exception><TimePeriod><FromDate>${day}T00:00:00</FromDate><ToDate>${day}T23:59:00</ToDate></TimePeriod>` +
        `<Name>Holiday</Name><Type>1</Type><DayWorking>0</DayWorking></Exception>`,
    )
    .join('');
  const names = [...new Set(plan.tasks.flatMap((t) => t.resources ?? []))];
  const resources = names
    .map((name, i) => {
      const rate = plan.rates?.[name];
      const rateXml = rate
        ? `<StandardRate>${rate.perHour}</StandardRate><StandardRateFormat>${rate.format}</StandardRateFormat>`
        : '';
      return `<Resource><UID>${i + 1}</UID><ID>${i + 1}</ID><Name>${escape(name)}</Name>${rateXml}</Resource>`;
    })
    .join('');
  let assignmentUid = 0;
  const assignments = plan.tasks
    .flatMap((t) =>
      (t.resources ?? []).map(
        (name) =>
          `<Assignment><UID>${(assignmentUid += 1)}</UID><TaskUID>${escape(t.uid)}</TaskUID>` +
          `<ResourceUID>${names.indexOf(name) + 1}</ResourceUID><Units>1</Units></Assignment>`,
      ),
    )
    .join('');
  const first = plan.tasks.find((t) => t.start)?.start ?? '2024-03-04';
  return (
    `<?xml version="1.0" encoding="UTF-8"?>\n<Project xmlns="http://schemas.microsoft.com/project">` +
    `<Name>${escape(plan.name ?? 'Fixture')}</Name><StartDate>${first}T08:00:00</StartDate>` +
    (plan.currency ? `<CurrencyCode>${escape(plan.currency)}</CurrencyCode>` : '') +
    `<MinutesPerDay>480</MinutesPerDay><CalendarUID>1</CalendarUID>` +
    `<Calendars><Calendar><UID>1</UID><Name>Standard</Name><IsBaseCalendar>1</IsBaseCalendar>` +
    `<WeekDays>${weekDays}</WeekDays><Exceptions>${holidays}</Exceptions></Calendar></Calendars>` +
    `<Tasks>${plan.tasks.map((t, i) => taskXml(t, i + 1)).join('')}</Tasks>` +
    `<Resources>${resources}</Resources><Assignments>${assignments}</Assignments></Project>`
  );
}
