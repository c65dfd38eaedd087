// The views' pure functions through the real WebAssembly core in headless
// Chromium: the chart's look, zoom and scale cells, the legend, the task
// table's stored preferences, the chart's edit builders, the selection's
// edits, typed numbers, calendar shading and the moved-tasks note.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';
import type { FixturePlan } from './testing/planXml';

// Phase (1) > Dig (2), Pour (3, after Dig); Report (4); Close (5).
const phasePlan: FixturePlan = {
  holidays: ['2024-03-12'],
  tasks: [
    { uid: '1', name: 'Phase', summary: true, start: '2024-03-04', finish: '2024-03-08' },
    { uid: '2', name: 'Dig', level: 2, start: '2024-03-04', finish: '2024-03-05' },
    { uid: '3', name: 'Pour', level: 2, start: '2024-03-06', finish: '2024-03-08', links: [{ from: '2' }] },
    { uid: '4', name: 'Report', start: '2024-03-04', finish: '2024-03-04' },
    { uid: '5', name: 'Close', start: '2024-03-11', finish: '2024-03-11' },
  ],
};

describe('the views functions in a browser', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('answers the look, zoom steps, scale cells and legend', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, views: v, days } = window.harness;
      const core = await loadCore();
      const look = v.chartLook(core);
      const day = (iso: string) => days.dayOfIso(iso)!;
      const cells = (scale: 'Day' | 'Week' | 'Month', row: number, from: string, to: string) =>
        v.scaleCells(core, look.scales[scale].rows[row]!, day(from), day(to), 'en-US').map((c) => c.label);
      return {
        look: [
          look.rowHeight,
          look.scales.Week.columnWidth,
          look.floatBands.map((b) => b.upToDays),
          look.zoom,
        ],
        menu: look.chartMenu.map((m) => m.command),
        constraint: look.constraintLabels.SNET,
        constraintKinds: [Object.keys(look.constraintLabels), look.datedConstraints, look.finishConstraints],
        zoom: [v.stepZoom(core, 20, 'out'), v.stepZoom(core, 300, 'in'), v.stepZoom(core, 295, 'in')],
        weekPixels: v.pixelsPerDay(core, 'Week', 70),
        dayScale: [cells('Day', 0, '2025-01-30', '2025-02-02'), cells('Day', 1, '2025-01-30', '2025-02-02')],
        weekScale: cells('Week', 1, '2025-01-08', '2025-01-20'),
        monthScale: [
          cells('Month', 0, '2024-12-01', '2025-02-01'),
          cells('Month', 1, '2024-12-01', '2025-02-01'),
        ],
        legend: v
          .legendEntries(core, true, { ...window.harness.rowView.defaultViewFlags, taskPath: true }, true)
          .map((e) => e.label),
        nonWorking: v.nonWorkingLegendEntry(core, false),
        labels: [
          v.editLabel(core, { type: 'setStart', uid: '1', date: '2024-03-05' }),
          v.editLabel(core, { type: 'setMilestone', uid: '1', isMilestone: false }),
          v.editLabel(core, { type: 'batch', label: 'Move 2 bars', edits: [] }),
          v.editLabel(core, { type: 'nothing' } as never),
        ],
        unknown: (() => {
          try {
            window.harness.callCore(core, 'explode');
            return 'answered';
          } catch (error) {
            return (error as Error).message;
          }
        })(),
      };
    });
    expect(result).toEqual({
      look: [38, 70, [3, 7, null], { min: 20, max: 300, step: 15 }],
      menu: ['details', 'insert', 'delete', 'indent', 'outdent'],
      constraint: 'Start no earlier than',
      constraintKinds: [
        ['ASAP', 'ALAP', 'MSO', 'MFO', 'SNET', 'SNLT', 'FNET', 'FNLT'],
        ['MSO', 'MFO', 'SNET', 'SNLT', 'FNET', 'FNLT'],
        ['MFO', 'FNET', 'FNLT'],
      ],
      zoom: [20, 300, 300],
      weekPixels: 10,
      dayScale: [
        ['January 2025', 'February 2025'],
        ['30', '31', '1'],
      ],
      weekScale: ['Jan 5', 'Jan 12', 'Jan 19'],
      monthScale: [
        ['2024', '2025'],
        ['Dec', 'Jan'],
      ],
      legend: [
        'Critical path',
        'No float',
        '1 to 3 days float',
        '4 to 7 days float',
        '8 days or more',
        'Driving predecessor',
        'Predecessor',
        'Driven successor',
        'Successor',
      ],
      nonWorking: { color: '#eaeff5', label: 'Weekend (no calendar in this file)' },
      labels: ['Change start', 'Make task', 'Move 2 bars', null],
      unknown: 'The core has no function "explode".',
    });
  });

  it('reads the stored column preferences as the Parts of the table ask', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, views: v } = window.harness;
      const core = await loadCore();
      const ids = v.columnIds(core);
      return {
        ids,
        defaults: [
          v.readHiddenColumns(core, null, null),
          v.parsePaneWidth(core, ''),
          v.parseColumnOrder(core, '', ids),
        ],
        hidden: v.readHiddenColumns(core, '["text","gone","pct"]', null),
        seen: v.readHiddenColumns(core, '[]', JSON.stringify(ids)),
        widths: v.parseColumnWidths(core, '{"text":150.6,"dur":20,"pct":1000}', ids),
        fromKit: v.columnWidthsFromKit(core, [{ id: 'text', width: 300 }, { id: 'dur', width: 950 }, 'x']),
        same: [v.sameColumnWidths(core, { a: 1 }, { a: 1 }), v.sameColumnWidths(core, { a: 1 }, { a: 2 })],
        panes: [
          v.parsePaneWidth(core, '200'),
          v.paneWidthFor(core, 800, 900),
          v.paneWidthFor(core, 800, 400),
        ],
        moved: [v.moveColumn(core, ['a', 'b'], 'a', -1), v.moveColumn(core, ['a', 'b'], 'a', 1)],
        toggled: [v.toggleColumn(core, ['pct'], 'dur', ['text']), v.toggleColumn(core, [], 'text', ['text'])],
        list: v.parseColumnList(core, 'not json', ids),
      };
    });
    expect(result).toEqual({
      ids: [
        'rowNumber',
        'text',
        'dur',
        'startLabel',
        'endLabel',
        'preds',
        'pct',
        'resourceNames',
        'epicName',
        'constraint',
      ],
      defaults: [['constraint'], null, []],
      hidden: ['pct', 'constraint'],
      seen: [],
      widths: { text: 151 },
      fromKit: { text: 300 },
      same: [true, false],
      panes: [null, 620, 240],
      moved: [
        ['a', 'b'],
        ['b', 'a'],
      ],
      toggled: [['pct', 'dur'], []],
      list: [],
    });
  });

  it('shows and orders columns from the model with the stored layout', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, views: v } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2024-03-04' });
      const columns = session.model.columns(false);
      const shown = v.shownColumns(core, columns, { dur: 90 }, ['constraint', 'preds'], ['pct', 'dur']);
      const out = {
        plain: columns.map((c) => c.id),
        shown: shown.map((c) => `${c.id}:${c.width}`),
        ordered: v.orderColumns(core, columns, ['endLabel']).map((c) => c.id)[0],
        choices: session.model.columnChoices().filter((c) => c.locked),
      };
      scope.close();
      return out;
    }, phasePlan);
    expect(result).toEqual({
      plain: ['rowNumber', 'text', 'dur', 'startLabel', 'endLabel', 'preds', 'pct', 'constraint'],
      shown: ['pct:84', 'dur:90', 'rowNumber:44', 'text:260', 'startLabel:132', 'endLabel:132'],
      ordered: 'endLabel',
      choices: [{ id: 'text', label: 'Task name', locked: true }],
    });
  });

  it('builds the chart edits and the selection edits, and each lands as one undo step', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, views: v } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      let session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2024-03-04' });
      const plan = session.plan;
      const link = v.addLinkEdit(core, { source: '4', target: '5', type: 'weird' })!;
      const none = [
        v.addLinkEdit(core, { source: '4', target: '4' }),
        v.removeLinkEdit(core, { id: '2->3:SS' }, ['2->3:FS']),
        v.moveTaskEdit(core, { uid: '4', targetUid: '1', mode: 'child', inProgress: true }),
      ];
      const unlink = v.removeLinkEdit(core, { id: '2->3:FS' }, ['2->3:FS'])!;
      const move = v.moveTaskEdit(core, { uid: '4', targetUid: '1', mode: 'child' })!;
      const insert = v.insertTaskEdit(core, { targetUid: '4', mode: 'before', text: '  Survey ' });
      const indent = v.indentOutdentEdit(plan, 'indent', ['5', '4']);
      const del = v.deleteTasksEdit(plan, ['3', '1']);
      const labels: (string | null)[] = [];
      for (const edit of [link, unlink, move, insert, indent!]) {
        session = s.applySessionEdit(scope, session, edit);
        labels.push(s.undoLabel(session));
      }
      const out = {
        link,
        none,
        unlink,
        move,
        insert,
        indent,
        del,
        labels,
        refusal: session.facts().refusal,
        order: [v.selectedInPlanOrder(plan, ['5', 'x', '2']), v.topLevelSelection(plan, ['3', '1', '5'])],
        count: [v.taskCountText(core, 1), v.taskCountText(core, 3)],
        same: [v.sameOrder(core, ['1', '2'], ['1', '2']), v.sameOrder(core, ['1', '2'], ['2', '1'])],
        loop: v.linkRefusal(plan, '3', '2'),
        inside: v.linkRefusal(plan, '1', '2'),
        allowed: v.linkRefusal(plan, '4', '5'),
      };
      scope.close();
      return out;
    }, phasePlan);
    expect(result).toEqual({
      link: { type: 'addLink', predecessorUid: '4', successorUid: '5', linkType: 'FS' },
      none: [null, null, null],
      unlink: { type: 'removeLink', predecessorUid: '2', successorUid: '3', linkType: 'FS' },
      move: { type: 'move', uid: '4', targetUid: '1', mode: 'child' },
      insert: { type: 'insert', anchorUid: '4', mode: 'before', name: 'Survey' },
      indent: {
        type: 'batch',
        label: 'Indent 2 tasks',
        edits: [
          { type: 'indent', uid: '4' },
          { type: 'indent', uid: '5' },
        ],
      },
      del: { type: 'delete', uid: '1' },
      labels: ['Link tasks', 'Unlink tasks', 'Move task', 'Insert task', 'Indent 2 tasks'],
      refusal: null,
      order: [
        ['2', '5'],
        ['1', '5'],
      ],
      count: ['1 task', '3 tasks'],
      same: [true, false],
      loop: 'That would create a loop: "Pour" already waits on "Dig".',
      inside: '"Dig" is inside "Phase", so it cannot depend on it.',
      allowed: null,
    });
  });

  it('reads typed numbers, snaps days to the calendar and notes the tasks an edit moved', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, views: v, days } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const plan = readFixture(core, scope, fixture);
      let session = s.createEditSession(scope, plan, { today: '2024-03-04' });
      const noteBefore = v.movedTasksNote(session);
      session = s.applySessionEdit(scope, session, { type: 'setDuration', uid: '2', days: 4 });
      const local = (iso: string, hours = 0) => {
        const d = days.localDateOfDay(days.dayOfIso(iso)!);
        d.setHours(hours);
        return d;
      };
      const snapped = (iso: string, direction: number) => {
        const out = v.snapToWorkingDay(plan, local(iso, 9), direction);
        return `${days.isoOfDay(days.dayOfLocalDate(out))} ${out.getHours()}h`;
      };
      const shading = v.calendarShading(plan, days.dayOfIso('2024-03-01')!, days.dayOfIso('2024-04-01')!);
      const out = {
        numbers: ['1,5', '', 'abc', '1.2.3', '.5'].map((t) => v.parseCellNumber(core, t)),
        kept: v.keepNumberChars(core, 'a1b,2-x.9'),
        lag: [v.formatLag(core, 240, 480), v.formatLag(core, 160, 480), v.formatLag(core, -960, 480)],
        snapped: [
          snapped('2024-03-09', 1),
          snapped('2024-03-10', -1),
          snapped('2024-03-12', 1),
          snapped('2024-03-13', 1),
        ],
        shading: {
          workDays: shading.workDays,
          exceptions: shading.exceptions.map((e) => [days.isoOfDay(e.day), e.working]),
        },
        workCalendar: v.hasWorkCalendar(plan),
        noteBefore,
        note: v.movedTasksNote(session, 'en-US'),
      };
      scope.close();
      return out;
    }, phasePlan);
    expect(result).toEqual({
      numbers: ['1.5', '', null, null, '0.5'],
      kept: '1,2-.9',
      lag: ['+0.5d', '+0.33d', '-2d'],
      snapped: ['2024-03-11 9h', '2024-03-08 9h', '2024-03-13 9h', '2024-03-13 9h'],
      shading: { workDays: [1, 2, 3, 4, 5], exceptions: [['2024-03-12', false]] },
      workCalendar: true,
      noteBefore: null,
      note: {
        label: '1 task moved',
        lines: ['The last edit also moved this task:', 'Pour: Mar 6 to Mar 8, now Mar 8 to Mar 13'],
      },
    });
  });

  it('offers what the date and resources cells need', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, views: v, days } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const plan = readFixture(core, scope, fixture);
      const names = ['Bob', 'Ann', 'Bo-Yang', 'crew 10', 'Crew 2', 'bob '];
      const grid = v.monthGrid(core, { year: 2026, month: 2 });
      const out = {
        picked: v.resourcePickerOptions(core, names, ['Ann'], ' bo '),
        all: v
          .resourcePickerOptions(core, names, v.splitResourceNames(core, 'Ann; bob ,, '), '')
          .map((o) => `${o.name}${o.kind === 'resource' && o.assigned ? '*' : ''}`),
        grid: [grid.length, grid[0]!.ymd, grid.filter((c) => !c.inMonth).length, grid[41]!.ymd],
        months: [
          v.addMonthsClamped(core, '2024-01-31', 1),
          v.addMonthsClamped(core, '2025-01-31', 1),
          v.addMonthsClamped(core, 'soon', 1),
        ],
        yearMonth: [
          v.yearMonthOf(core, 'x', '2024-03-05'),
          v.addMonthsToYearMonth(core, { year: 2024, month: 11 }, 3),
        ],
        label: v.monthLabel(core, { year: 2024, month: 3 }),
        nonWorking: ['2024-03-09', '2024-03-11', '2024-03-12'].map((iso) =>
          v.isNonWorkingDate(plan, days.localDateOfDay(days.dayOfIso(iso)!)),
        ),
      };
      scope.close();
      return out;
    }, phasePlan);
    expect(result).toEqual({
      picked: [
        { kind: 'resource', name: 'Bo-Yang', assigned: false },
        { kind: 'resource', name: 'Bob', assigned: false },
        { kind: 'create', name: 'bo' },
      ],
      all: ['Ann*', 'Bo-Yang', 'Bob*', 'Crew 2', 'crew 10'],
      grid: [42, '2026-02-01', 14, '2026-03-14'],
      months: ['2024-02-29', '2025-02-28', 'soon'],
      yearMonth: [
        { year: 2024, month: 3 },
        { year: 2025, month: 2 },
      ],
      label: 'March 2024',
      nonWorking: [true, false, true],
    });
  });
});
