// The editing dialogs' and the resource sheet's core functions through the
// real WebAssembly core in headless Chromium: what crosses (texts with dates
// and money written in en-US), the edits the fields send landing in a
// session, and nothing left held once the scope closes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { housePlan as plan } from './testing/housePlan';
import { openHarness, type HarnessPage } from './testing/harnessPage';

describe('the editing dialogs in the core', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('explains a task and turns its fields into edits', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, details: d } = window.harness;
      const core = await loadCore();
      const before = core.heldCount();
      const scope = core.openScope();
      let session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2025-03-03' });
      const walls = d.taskDetails(session.plan, '3', 'en-US')!;
      const pin = d.detailsCommit(session.plan, '3', { field: 'constraintType', value: 'MSO' });
      const number = d.detailsCommit(session.plan, '3', { field: 'cf:188743767', value: '1.2.3' });
      session = s.applySessionEdit(scope, session, {
        type: 'addCustomField',
        name: 'Cost',
        fieldType: 'NUMBER',
      });
      const field = d.taskDetails(session.plan, '3', 'en-US')!.customFields;
      const typed = d.detailsCommit(session.plan, '3', { field: 'cf:188743767', value: '1,5' });
      session = s.applySessionEdit(scope, session, pin.edit!);
      const out = {
        why: walls.why,
        summary: [walls.summary, d.taskDetails(session.plan, '1')!.summary],
        resourceNames: walls.resourceNames,
        tooltip: [d.dateReasonSentence(session.plan, '4'), d.dateReasonSentence(session.plan, '1')],
        whyMap: [...d.dateReasons(session.plan)],
        pin: pin.edit,
        number,
        field,
        typed,
        pinned: session.plan.tasks(2, 1)[0]!.constraintType,
        unknown: d.taskDetails(session.plan, 'nope'),
      };
      scope.close();
      return { ...out, left: core.heldCount() - before };
    }, plan);
    expect(result).toEqual({
      why: {
        reason: 'Its start is set by Survey (finish to start).',
        predecessors: [{ phrase: 'Survey (finish to start)', effect: 'Sets the start', driving: true }],
        slip: 'If it slips, Roof moves with it.',
        deadline: null,
        finishesLate: false,
        calendar: 'Calendar: Standard',
      },
      summary: [false, true],
      resourceNames: 'Ann, Bo',
      tooltip: ['Driven by Walls.', null],
      // Walls pinned by now; the phase, a summary, has no sentence.
      whyMap: [
        ['2', 'Starts when the project starts.'],
        ['3', 'Its constraint sets its start.'],
        ['4', 'Driven by Walls.'],
      ],
      pin: { type: 'setConstraint', uid: '3', constraintType: 'MSO', constraintDate: '2025-03-10' },
      number: { edit: null, problem: null },
      field: [
        { fieldId: '188743767', name: 'Cost', fieldType: 'NUMBER', choices: [], value: '', checked: false },
      ],
      typed: {
        edit: { type: 'setCustomValue', uid: '3', fieldId: '188743767', value: '1.5' },
        problem: null,
      },
      pinned: 'MSO',
      unknown: null,
      left: 0,
    });
  });

  it('applies a bulk edit as one batch and refuses what cannot be applied', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, details: d } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      let session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2025-03-03' });
      const uids = ['4', '1', '3'];
      const start = d.bulkStart(session.plan, uids, 480);
      const refused = d.bulkApply(session.plan, uids, 480, {
        texts: { percent: '101', ctype: 'MSO', cmode: 'one', cdate: '' },
        touched: ['percent', 'ctype'],
      });
      const applied = d.bulkApply(session.plan, uids, 480, {
        texts: { percent: '50', deadline: '2025-03-31' },
        touched: ['percent', 'deadline'],
      });
      const skips = d.bulkConstraintSkips(session.plan, uids, 480, {
        texts: { ctype: 'FNLT', cmode: 'own' },
        touched: ['ctype'],
      });
      session = s.applySessionEdit(scope, session, applied.edit!);
      const out = {
        start,
        refused,
        label: applied.edit && 'label' in applied.edit ? applied.edit.label : null,
        edits: applied.edit && 'edits' in applied.edit ? applied.edit.edits.length : 0,
        undo: s.undoLabel(session),
        skips,
        percents: session.plan.tasks(0, 4).map((t) => t.percentComplete),
      };
      scope.close();
      return out;
    }, plan);
    expect(result).toEqual({
      start: {
        tasks: ['3', '4'],
        summaries: ['1'],
        summaryNote:
          '1 of these 3 is a summary task. Their dates and work come from the tasks inside them, so only the ' +
          'deadline, custom fields and clearing a constraint change on them.',
        common: {
          cdate: '',
          ctype: 'ASAP',
          deadline: '',
          duration: null,
          milestone: 'no',
          percent: '0',
          resources: null,
          start: null,
        },
        cmode: 'own',
        customFields: [],
      },
      refused: {
        problems: {
          percent: 'Percent complete is a number from 0 to 100.',
          constraint: 'Must start on needs a date.',
        },
        edit: null,
      },
      label: 'Change 3 tasks',
      edits: 5,
      undo: 'Change 3 tasks',
      skips: null,
      percents: [25, 0, 50, 50],
    });
  });

  it('words the custom fields manager and the date hints in en-US', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, details: d } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      let session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2025-03-03' });
      session = s.applySessionEdit(scope, session, {
        type: 'addCustomField',
        name: 'Colour',
        fieldType: 'TEXT',
      });
      session = s.applySessionEdit(scope, session, {
        type: 'setCustomValue',
        uid: '3',
        fieldId: '188743731',
        value: 'red',
      });
      const p = session.plan;
      const out = {
        duplicate: d.fieldEditRefusal(p, { kind: 'add', name: 'colour', fieldType: 'DATE' }),
        fine: d.fieldEditRefusal(p, { kind: 'rename', fieldId: '188743731', name: 'Hue' }),
        count: d.fieldValueCount(p, '188743731'),
        question: d.removeFieldQuestion(p, '188743731', { linked: false, wasOpened: true, shared: false }),
        kept: d.keptAsNote(p, 'DROPDOWN'),
        label: d.fieldTypeLabel(core, 'CHECKBOX'),
        rights: d.fieldRightsMessage(core, { project: false, shared: false, sharedFieldIds: [] }),
        local: d.fieldRightsMessage(core, null, '188743731'),
        saturday: d.nonWorkingDayHint(p, { type: 'setStart', uid: '4', date: '2025-03-15' }, 'en-US'),
        blocked: d.blockedDateHint(p, '3', 'start', '2025-03-04', 'en-US'),
      };
      scope.close();
      return out;
    }, plan);
    expect(result).toEqual({
      duplicate: 'This plan already has a field called "colour".',
      fine: null,
      count: 1,
      question: 'Remove Colour and its value on 1 task? Undo brings both back.',
      kept: 'Kept in the file as Microsoft Project’s Text2.',
      label: 'Yes or no',
      rights: 'Only this project’s owner or a project manager can add fields to it.',
      local: null,
      saturday:
        'Sat, Mar 15 is not a working day on this plan’s calendar, so the earliest this task can start is ' +
        'Mon, Mar 17.',
      blocked: 'Walls cannot start before Mon, Mar 10: Survey finishes Fri, Mar 7.',
    });
  });

  it('builds the resource sheet with money in the plan currency, and falls back without a valid one', async () => {
    const result = await h.page.evaluate(
      async (fixtures) => {
        const { loadCore, readFixture, session: s, details: d } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const sheets = fixtures.map((fixture) => {
          const session = s.createEditSession(scope, readFixture(core, scope, fixture), {
            today: '2025-03-03',
          });
          return d.resourceSheet(session, 'en-US');
        });
        const session = s.createEditSession(scope, readFixture(core, scope, fixtures[0]!), {
          today: '2025-03-03',
        });
        const commits = [
          d.resourceCellCommit(session.plan, '1', 'standardRate', '480', 480),
          d.resourceCellCommit(session.plan, '2', 'maxUnits', 'lots', 480),
        ];
        scope.close();
        return {
          ann: sheets[0]!.rows[0],
          bo: [sheets[0]!.rows[1]!.standardRate, sheets[0]!.rows[1]!.rateField],
          fallback: sheets[1]!.rows[0]!.standardRate,
          flags: [sheets[0]!.showStandardRate, sheets[0]!.showEmail],
          commits,
          count: d.resourceCountText(core, 2),
        };
      },
      [plan, { ...plan, currency: 'ZZQ' }],
    );
    expect(result).toEqual({
      ann: {
        uid: '1',
        id: 1,
        name: 'Ann',
        unnamed: false,
        type: 'work',
        typeLabel: 'Work',
        materialLabel: '',
        initials: '',
        group: '',
        email: '',
        maxUnits: '',
        maxUnitsPercent: null,
        standardRate: '$400.00/day',
        rateField: { value: 400, unit: '/day' },
        overtimeRate: '',
        costPerUse: '',
        tasks: 2,
        start: 20150, // 2025-03-03
        finish: 20159, // 2025-03-12
      },
      bo: ['$1.00/min', { value: 1, unit: '/min' }],
      fallback: '400.00/day',
      flags: [true, false],
      commits: [
        {
          edit: { type: 'updateResource', resourceUid: '1', patch: { standardRate: 60 } },
          notice: null,
        },
        { edit: null, notice: 'Max units are a percentage from 0 to 60000.' },
      ],
      count: '2 resources',
    });
  });
});
