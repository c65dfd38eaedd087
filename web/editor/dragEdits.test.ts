// What a finished bar update asks of the plan: the drag arithmetic with
// exclusive ends and working-day snapping, and the day conversions on the
// days daylight saving begins and ends.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  asOneStep,
  dayOfDate,
  dayOfIso,
  defaultCalendar,
  localMidnight,
  taskUpdateEdits,
  type GanttTaskRow,
} from './standIns';
import { completeDate } from './dateCell';

const d = (iso: string) => dayOfIso(iso)!;
// A task on Tuesday 2025-03-04 through Thursday 2025-03-06: three working days.
function task(patch: Partial<GanttTaskRow> = {}): GanttTaskRow {
  return {
    id: '7',
    text: 'Frame walls',
    start: d('2025-03-04'),
    end: d('2025-03-07'),
    progress: 0,
    parent: '',
    type: 'task',
    depth: 0,
    $color: '#64748b',
    $critical: false,
    $float: null,
    $floatLabel: true,
    $drift: null,
    dur: '3 d',
    startLabel: '',
    endLabel: '',
    isSummary: false,
    durDays: 3,
    startIso: '2025-03-04',
    endIso: '2025-03-06',
    pct: 0,
    preds: '',
    rowNumber: '7',
    resourceNames: '',
    custom: {},
    constraintLabel: '',
    constraintSort: null,
    links: [],
    ...patch,
  };
}
const rows = (t: GanttTaskRow) => new Map([[t.id, t]]);
const cal = defaultCalendar();

describe('bar updates', () => {
  it.each([
    {
      why: 'moved 3 days by count',
      ev: { diff: 3, task: { start: d('2025-03-04'), end: d('2025-03-07') } },
      want: [{ type: 'setStart', uid: '7', date: '2025-03-07' }],
    },
    {
      why: 'moved onto a Saturday goes on to Monday',
      ev: { diff: 4, task: { start: d('2025-03-04'), end: d('2025-03-07') } },
      want: [{ type: 'setStart', uid: '7', date: '2025-03-10' }],
    },
    {
      why: 'moved back onto a Sunday goes back to Friday',
      ev: { diff: -2, task: { start: d('2025-03-04'), end: d('2025-03-07') } },
      want: [{ type: 'setStart', uid: '7', date: '2025-02-28' }],
    },
    {
      why: 'moved by dates, both ends the same days',
      ev: { task: { start: d('2025-03-05'), end: d('2025-03-08') } },
      want: [{ type: 'setStart', uid: '7', date: '2025-03-05' }],
    },
    {
      why: 'the finish resized over a weekend counts working days',
      ev: { task: { start: d('2025-03-04'), end: d('2025-03-11') } },
      want: [{ type: 'setDuration', uid: '7', days: 5 }],
    },
    {
      why: 'the finish resized onto a Saturday snaps forward to Monday',
      ev: { task: { start: d('2025-03-04'), end: d('2025-03-09') } },
      want: [{ type: 'setDuration', uid: '7', days: 5 }],
    },
    {
      why: 'the start resized earlier sets the start and the duration',
      ev: { task: { start: d('2025-03-03'), end: d('2025-03-07') } },
      want: [
        { type: 'setStart', uid: '7', date: '2025-03-03' },
        { type: 'setDuration', uid: '7', days: 4 },
      ],
    },
    { why: 'nothing moved', ev: { task: { start: d('2025-03-04'), end: d('2025-03-07') } }, want: [] },
    {
      why: 'still in progress',
      ev: { inProgress: true, diff: 3, task: { start: d('2025-03-04') } },
      want: [],
    },
    {
      why: 'a progress drag, clamped and rounded',
      ev: { task: { progress: 140.2 } },
      want: [{ type: 'setPercentComplete', uid: '7', percent: 100 }],
    },
    {
      why: 'a rename, trimmed',
      ev: { task: { text: '  Frame the walls ' } },
      want: [{ type: 'rename', uid: '7', name: 'Frame the walls' }],
    },
  ])('$why', ({ ev, want }) => {
    expect(taskUpdateEdits({ id: '7', ...ev }, rows(task()), cal, 'day')).toEqual(want);
  });

  it('a milestone dragged by its finish gets no duration', () => {
    const m = task({ type: 'milestone', end: d('2025-03-04'), endIso: '2025-03-04', durDays: 0 });
    expect(
      taskUpdateEdits({ id: '7', task: { start: d('2025-03-04'), end: d('2025-03-06') } }, rows(m), cal),
    ).toEqual([]);
  });

  it('a summary takes only a rename', () => {
    const s = task({ isSummary: true, type: 'summary' });
    expect(
      taskUpdateEdits(
        { id: '7', diff: 2, task: { text: 'Shell', progress: 50, start: s.start, end: s.end } },
        rows(s),
        cal,
      ),
    ).toEqual([{ type: 'rename', uid: '7', name: 'Shell' }]);
  });

  it.each([
    ['week', 1, '2025-03-11'],
    ['month', 1, '2025-04-04'],
    ['quarter', -1, '2024-12-04'],
  ])('a count of %s units moves by calendar units', (unit, diff, date) => {
    const edits = taskUpdateEdits(
      { id: '7', diff, task: { start: d('2025-03-04'), end: d('2025-03-07') } },
      rows(task()),
      cal,
      unit,
    );
    expect(edits).toEqual([{ type: 'setStart', uid: '7', date }]);
  });

  it('one update is one undo step', () => {
    expect(asOneStep([])).toBeNull();
    const one = { type: 'setStart', uid: '7', date: '2025-03-03' } as const;
    expect(asOneStep([one])).toBe(one);
    expect(asOneStep([one, { type: 'setDuration', uid: '7', days: 4 }])).toMatchObject({
      type: 'batch',
      label: 'Change start',
    });
  });
});

describe('days and local midnights where daylight saving changes', () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'America/New_York';
  });
  afterAll(() => {
    process.env.TZ = zone;
  });
  it.each(['2025-03-08', '2025-03-09', '2025-03-10', '2025-11-01', '2025-11-02', '2025-11-03'])(
    '%s goes to its local midnight and back',
    (iso) => {
      const midnight = localMidnight(d(iso));
      expect([midnight.getHours(), midnight.getMinutes()]).toEqual([0, 0]);
      expect(dayOfDate(midnight)).toBe(d(iso));
    },
  );
  it('the day after a 23-hour day is one day later', () => {
    expect(dayOfDate(new Date(2025, 2, 10)) - dayOfDate(new Date(2025, 2, 9))).toBe(1);
  });
});

describe('whole dates', () => {
  it.each([
    ['2003-01-15', '2003-01-15'],
    ['0002-01-15', null],
    ['1969-12-31', null],
    ['2024-02-30', null],
    ['2024-2-3', null],
    ['', null],
  ])('%s reads as %s', (text, want) => {
    expect(completeDate(text)).toBe(want);
  });
});
