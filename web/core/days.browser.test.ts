// Days and local dates in time zones with daylight saving, in headless
// Chromium: the days clocks go forward and back are 23 and 25 hours long,
// and neither the conversion between local midnights and the core's days,
// nor a bar dragged onto such a day, nor a written date may slip a day.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';
import type { FixturePlan } from './testing/planXml';

const plan: FixturePlan = {
  tasks: [{ uid: '1', name: 'Pour', start: '2024-03-05', finish: '2024-03-07' }],
};

// The days clocks change in each zone (all Sundays), and the day before.
const zones = [
  { timezoneId: 'America/New_York', forward: '2024-03-10', back: '2024-11-03' },
  { timezoneId: 'Europe/Berlin', forward: '2024-03-31', back: '2024-10-27' },
];

describe.each(zones)('days in $timezoneId', ({ timezoneId, forward, back }) => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness({ timezoneId });
  });
  afterAll(async () => {
    await h?.close();
  });

  it('turns the days clocks change on into local midnights and back', async () => {
    const result = await h.page.evaluate(
      ([forwardIso, backIso]: readonly [string, string]) => {
        const { days, format } = window.harness;
        const check = (iso: string) => {
          const day = days.dayOfIso(iso)!;
          const midnight = days.localDateOfDay(day);
          const next = days.localDateOfDay(day + 1);
          const lateEvening = new Date(midnight);
          lateEvening.setHours(23, 30);
          return {
            zone: Intl.DateTimeFormat().resolvedOptions().timeZone,
            midnight: [midnight.getDate(), midnight.getHours(), midnight.getMinutes()],
            hoursLong: (next.getTime() - midnight.getTime()) / 3_600_000,
            back: days.isoOfDay(days.dayOfLocalDate(midnight)),
            lateEvening: days.isoOfDay(days.dayOfLocalDate(lateEvening)),
            label: format.formatDay(day, 'label', 'en-US'),
            dateLabel: format.formatDateLabel(midnight, 'en-US'),
          };
        };
        return [check(forwardIso), check(backIso)];
      },
      [forward, back] as const,
    );
    const [f, b] = result;
    expect(f!.zone).toBe(timezoneId);
    expect(f!.hoursLong).toBe(23);
    expect(b!.hoursLong).toBe(25);
    for (const [r, iso] of [
      [f!, forward],
      [b!, back],
    ] as const) {
      expect(r.midnight).toEqual([Number(iso.slice(8)), 0, 0]);
      expect(r.back).toBe(iso);
      expect(r.lateEvening).toBe(iso);
      expect(r.label).toBe(r.dateLabel);
    }
  });

  it('drags a bar onto those days without slipping a day', async () => {
    const result = await h.page.evaluate(
      async ([fixture, forwardIso, backIso]) => {
        const { loadCore, readFixture, session: s, rowView: r, days, views: v } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const session = s.createEditSession(scope, readFixture(core, scope, fixture), {
          today: '2024-03-04',
        });
        const view = r.buildRowView(scope, session);
        // The component reports local dates; a drag onto a Sunday lands on
        // the Monday after (later) or the Friday before (earlier).
        const at = (iso: string, offset = 0) => days.localDateOfDay(days.dayOfIso(iso)! + offset);
        const later = view.taskUpdateEdits({ uid: '1', start: at(forwardIso), end: at(forwardIso, 3) });
        // The finish resized so that the bar ends on the Monday after the change.
        const resized = view.taskUpdateEdits({ uid: '1', end: at(backIso, 1) });
        const [row] = view.rows(0, 1, { locale: 'en-US' });
        const snapped = v.snapToWorkingDay(session.plan, at(backIso), -1);
        const out = {
          later,
          resizedDays: resized.map((e) => (e.type === 'setDuration' ? e.days : e.type)),
          end: row && [row.end.getDate(), row.end.getHours(), row.endIso, row.endLabel],
          snapped: [days.isoOfDay(days.dayOfLocalDate(snapped)), snapped.getHours()],
        };
        scope.close();
        return out;
      },
      [plan, forward, back] as const,
    );
    const monday = (iso: string) => {
      const d = new Date(`${iso}T00:00:00Z`);
      d.setUTCDate(d.getUTCDate() + 1);
      return d.toISOString().slice(0, 10);
    };
    const friday = (iso: string) => {
      const d = new Date(`${iso}T00:00:00Z`);
      d.setUTCDate(d.getUTCDate() - 2);
      return d.toISOString().slice(0, 10);
    };
    expect(result.later).toEqual([{ type: 'setStart', uid: '1', date: monday(forward) }]);
    // Tuesday 5 March through the Sunday of the change, snapped forward to
    // the Monday after it: every weekday counted once.
    let weekdays = 0;
    for (let d = new Date('2024-03-05T00:00:00Z'); d.toISOString().slice(0, 10) <= monday(back);) {
      if (d.getUTCDay() !== 0 && d.getUTCDay() !== 6) weekdays += 1;
      d = new Date(d.getTime() + 86_400_000);
    }
    expect(result.resizedDays).toEqual([weekdays]);
    expect(result.end).toEqual([8, 0, '2024-03-07', 'Mar 7, 2024']);
    expect(result.snapped).toEqual([friday(back), 0]);
  });
});
