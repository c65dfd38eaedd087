// Row views through the real WebAssembly core in headless Chromium: the
// listed uids and rows a view reads, collapsed summaries, filters with their
// counts, links by listed position, the edits of a bar drag, tooltips, the
// model's facts and predecessor texts; and nothing left held afterwards.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';
import type { FixturePlan } from './testing/planXml';

// Site (1) > Earthworks (2) > Dig (3), Fill (4); Pour (5, critical);
// Office (6) > Paint (7, done); Notes (8, undated).
const sitePlan: FixturePlan = {
  holidays: ['2024-03-18'],
  tasks: [
    { uid: '1', name: 'Site', level: 1, summary: true, start: '2024-03-04', finish: '2024-03-22' },
    { uid: '2', name: 'Earthworks', level: 2, summary: true, start: '2024-03-04', finish: '2024-03-15' },
    { uid: '3', name: 'Dig', level: 3, start: '2024-03-04', finish: '2024-03-08', resources: ['Crew'] },
    { uid: '4', name: 'Fill', level: 3, start: '2024-03-11', finish: '2024-03-15', links: [{ from: '3' }] },
    {
      uid: '5',
      name: 'Pour',
      level: 2,
      start: '2024-03-19',
      finish: '2024-03-22',
      critical: true,
      links: [{ from: '4', lagDays: 1 }],
      resources: ['Crew', 'Ann'],
    },
    { uid: '6', name: 'Office', level: 1, summary: true, start: '2024-03-25', finish: '2024-03-29' },
    {
      uid: '7',
      name: 'Paint',
      level: 2,
      start: '2024-03-25',
      finish: '2024-03-29',
      percent: 100,
      slackDays: 2,
      links: [{ from: '5', type: 'SS' }],
    },
    { uid: '8', name: 'Notes', level: 1 },
  ],
};

describe('row views in a browser', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('lists the outline, reads rows with their labels, and collapses and reveals summaries', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, rowView: r } = window.harness;
      const core = await loadCore();
      const before = core.heldCount();
      const scope = core.openScope();
      const session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2024-03-04' });
      const view = r.buildRowView(scope, session, { locale: 'en-US' });
      const uids = view.uids();
      // A view that lists the same rows takes the uids already read.
      const same = r.withOpen(scope, view, '2', true);
      const [pour] = view.rows(view.indexOf('5'), 1, {
        locale: 'en-US',
        why: new Map([['5', 'Waits on Fill.']]),
      });
      const collapsed = r.withAllOpen(scope, view, false);
      const revealed = r.revealing(scope, collapsed, '4');
      const closed = r.withOpen(scope, view, '2', false);
      const reopened = r.withOpen(scope, closed, '2', true);
      const out = {
        uids,
        count: view.count,
        index: [view.indexOf('4'), view.indexOf('8'), view.indexOf('nope')],
        pour: pour && {
          parent: pour.parent,
          type: pour.type,
          start: [
            pour.start.getFullYear(),
            pour.start.getMonth() + 1,
            pour.start.getDate(),
            pour.start.getHours(),
          ],
          end: [pour.end.getMonth() + 1, pour.end.getDate()],
          labels: [pour.startLabel, pour.endLabel, pour.startIso, pour.endIso],
          dur: [pour.dur, pour.durDays],
          preds: pour.preds,
          resources: pour.resourceNames,
          color: pour.$color,
          why: pour.$why,
        },
        collapsed: collapsed.uids(),
        revealed: revealed.uids(),
        closed: closed.uids(),
        sameAgain: reopened.sameListing(view) && !reopened.sameListing(closed),
        sharedUids: same !== view && same.uids() === uids,
      };
      scope.close();
      return { ...out, left: core.heldCount() - before };
    }, sitePlan);
    expect(result).toEqual({
      uids: ['1', '2', '3', '4', '5', '6', '7'],
      count: 7,
      index: [3, -1, -1],
      pour: {
        parent: '1',
        type: 'task',
        start: [2024, 3, 19, 0],
        end: [3, 23],
        labels: ['Mar 19, 2024', 'Mar 22, 2024', '2024-03-19', '2024-03-22'],
        dur: ['4 d', 4],
        preds: '4FS+1d',
        resources: 'Crew, Ann',
        color: '#ef4444',
        why: 'Waits on Fill.',
      },
      collapsed: ['1', '6'],
      revealed: ['1', '2', '3', '4', '5', '6'],
      closed: ['1', '2', '5', '6', '7'],
      sameAgain: true,
      sharedUids: true,
      left: 0,
    });
  });

  it('narrows by the editor filters in their order and counts each one', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, rowView: r, views: v } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2024-03-04' });
      const crew = session.model.resourceChoices().find((c) => c.name === 'Crew')!;
      const narrowed = r.buildRowView(scope, session, {
        resourceUid: crew.uid,
        find: 'pou',
        columnFilters: { pct: { kind: 'number', min: null, max: 50 }, text: null },
        forceOpen: true,
      });
      const sorted = r.buildRowView(scope, session, { sort: { key: 'text', order: 'desc' } });
      const hidden = r.buildRowView(scope, session, {
        flags: { ...r.defaultViewFlags, hideCompleted: true },
      });
      const filter = { criticalOnly: true, phaseId: '', maxLevel: 0, from: '', to: '' };
      const critical = r.buildRowView(scope, session, { taskFilter: filter });
      const out = {
        resources: session.model.resourceChoices().map((c) => `${c.name}:${c.tasks}`),
        narrowed: narrowed.uids(),
        counts: narrowed.counts,
        sorted: sorted.uids(),
        hidden: hidden.uids(),
        critical: [critical.uids(), critical.counts.taskFilter],
        active: [
          v.isTaskFilterActive(core, filter),
          v.isColumnFilterActive(core, { kind: 'text', contains: '  ' }),
        ],
        sort: [
          v.nextSortState(core, null, 'dur'),
          v.nextSortState(core, { key: 'dur', order: 'desc' }, 'dur'),
        ],
      };
      scope.close();
      return out;
    }, sitePlan);
    expect(result).toEqual({
      resources: ['Ann:1', 'Crew:2'],
      narrowed: ['1', '5'],
      counts: { resource: 2, ids: null, taskFilter: null, find: 1, columns: 2 },
      sorted: ['1', '5', '2', '4', '3', '6', '7'],
      hidden: ['1', '2', '3', '4', '5', '6'],
      critical: [['1', '5'], 1],
      active: [true, false],
      sort: [{ key: 'dur', order: 'asc' }, null],
    });
  });

  it('answers links by listed position and the edits of bar drags', async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, rowView: r, days } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      let session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2024-03-04' });
      const view = r.buildRowView(scope, session);
      const links = view.links();
      const all = Array.from({ length: links.count }, (_, i) => links.linkAt(i));
      const local = (iso: string) => days.localDateOfDay(days.dayOfIso(iso)!);
      // Fill (Mon 11 – Fri 15 March) dragged three days later: starts on a Thursday.
      const later = view.taskUpdateEdits({ uid: '4', start: local('2024-03-14'), end: local('2024-03-19') });
      // ... or so that it starts on Saturday: the Monday after.
      const saturday = view.taskUpdateEdits({
        uid: '4',
        start: local('2024-03-16'),
        end: local('2024-03-21'),
      });
      // Its finish resized to Tuesday 19 March, over the holiday on the 18th.
      const resized = view.taskUpdateEdits({ uid: '4', end: local('2024-03-20') });
      const dragging = view.taskUpdateEdits({ uid: '4', start: local('2024-03-14'), inProgress: true });
      const summary = view.taskUpdateEdits({ uid: '2', text: 'Groundworks', start: local('2024-03-05') });
      const moved = view.taskUpdateEdits(
        { uid: '4', start: local('2024-03-11'), end: local('2024-03-16'), diff: 1 },
        'week',
      );
      for (const edit of resized) session = s.applySessionEdit(scope, session, edit);
      const after = r.buildRowView(scope, session, {}, view);
      const out = {
        links: all.map((l) => [l.from, l.to, l.type, days.isoOfDay(l.fromEnd), days.isoOfDay(l.toStart)]),
        later,
        saturday,
        resized,
        dragging,
        summary,
        moved,
        fill: after.rows(after.indexOf('4'), 1)[0]!.endIso,
        refusal: session.facts().refusal,
        tip: view.barTooltip('5', { locale: 'en-US' }),
        linkTip: view.linkTooltip('4', '5', 'FS'),
        summaryTip: view.barTooltip('2')!.note,
      };
      scope.close();
      return out;
    }, sitePlan);
    expect(result.links).toEqual([
      [2, 3, 'FS', '2024-03-09', '2024-03-11'],
      [3, 4, 'FS', '2024-03-16', '2024-03-19'],
      [4, 6, 'SS', '2024-03-23', '2024-03-25'],
    ]);
    expect(result.later).toEqual([{ type: 'setStart', uid: '4', date: '2024-03-14' }]);
    // The Monday after is a holiday: the next working day is Tuesday.
    expect(result.saturday).toEqual([{ type: 'setStart', uid: '4', date: '2024-03-19' }]);
    // Monday 11 through Tuesday 19 March, less the weekend and the holiday.
    expect(result.resized).toEqual([{ type: 'setDuration', uid: '4', days: 6 }]);
    expect(result.dragging).toEqual([]);
    expect(result.summary).toEqual([{ type: 'rename', uid: '2', name: 'Groundworks' }]);
    expect(result.moved).toEqual([{ type: 'setStart', uid: '4', date: '2024-03-19' }]);
    expect(result.fill).toBe('2024-03-19');
    expect(result.refusal).toBeNull();
    expect(result.tip).toEqual({
      title: 'Pour',
      rows: [
        { label: 'Start', value: 'Mar 19, 2024' },
        { label: 'Finish', value: 'Mar 22, 2024' },
        { label: 'Duration', value: '4 d' },
        { label: 'Resources', value: 'Crew, Ann' },
      ],
      float: {
        color: '#ef4444',
        headline: 'Critical: no float',
        detail: 'Any slip moves the project finish.',
      },
      note: null,
    });
    expect(result.linkTip).toEqual({
      title: 'Fill to Pour',
      rows: [{ label: 'Link', value: 'Finish to start' }],
      float: null,
      note: null,
    });
    expect(result.summaryTip).toBe(
      'A summary spans the tasks inside it, so it moves when they do. Drag those tasks instead.',
    );
  });

  it("reads a model's facts, columns and predecessor texts", async () => {
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const session = s.createEditSession(scope, readFixture(core, scope, fixture), { today: '2024-03-04' });
      const model = session.model;
      const facts = model.facts();
      const { status, ...overview } = model.overview();
      const out = {
        facts,
        overview,
        status: window.harness.format.formatCoreText(status, 'en-US'),
        sameFacts: model.facts() === facts && model.overview().status === status,
        task: model.task('4') && { parent: model.task('4')!.parentId, preds: model.task('4')!.predecessors },
        columns: model.columns(false).map((c) => c.id),
        phases: model.phaseChoices(),
        timeline: [model.timeline('Week', 0), model.timeline('Month', 0)].map((t) =>
          [t.start, t.end].map((d) => window.harness.days.isoOfDay(d)),
        ),
        normalized: model.normalizeTaskFilter({
          criticalOnly: false,
          phaseId: '99',
          maxLevel: 3,
          from: '',
          to: '',
        }),
        parsed: model.parsePredecessorText('3, 5SS-1d; 7ff+4h', 480),
        notARow: model.parsePredecessorText('03', 480),
        notALink: model.parsePredecessorText('3FS2d', 480),
        formatted: model.formatPredecessors(
          [
            { predecessorUid: '3', type: 'FS', lagDays: 0.5, lagMinutes: 240 },
            { predecessorUid: '5', type: 'SS', lagDays: 0 },
            { predecessorUid: 'gone', type: 'FS', lagDays: 0 },
          ],
          480,
        ),
      };
      scope.close();
      return out;
    }, sitePlan);
    expect(result.facts).toEqual({
      name: 'Fixture',
      startDate: '2024-03-04',
      endDate: null,
      taskCount: 8,
      hasResources: true,
      outlineDepth: 3,
      hasFloatData: true,
      hasBaselineSpans: false,
      hasOffPathZeroFloat: false,
      baselineFinishMarker: null,
      customFields: [],
      resourceNames: ['Crew', 'Ann'],
      warnings: [],
    });
    expect(result.overview).toEqual({ defaultScale: 'Day', completedDatedTasks: 1 });
    expect(result.status).toBe('8 tasks, 1 on the critical path. Finishes Fri, Mar 29, 2024.');
    expect(result.sameFacts).toBe(true);
    expect(result.task).toEqual({
      parent: '2',
      preds: [{ id: '3->4:FS', predecessorId: '3', successorId: '4', type: 'FINISH_TO_START', lag: 0 }],
    });
    expect(result.columns).toEqual([
      'rowNumber',
      'text',
      'dur',
      'startLabel',
      'endLabel',
      'preds',
      'pct',
      'resourceNames',
      'constraint',
    ]);
    expect(result.phases).toEqual([
      { id: '1', name: 'Site', level: 1 },
      { id: '2', name: 'Earthworks', level: 2 },
      { id: '6', name: 'Office', level: 1 },
    ]);
    expect(result.timeline).toEqual([
      ['2024-03-03', '2024-04-07'],
      ['2024-03-01', '2024-05-01'],
    ]);
    expect(result.normalized).toEqual({ criticalOnly: false, phaseId: '', maxLevel: 0, from: '', to: '' });
    expect(result.parsed).toEqual({
      ok: true,
      links: [
        { predecessorUid: '3', type: 'FS', lagDays: 0, lagMinutes: 0 },
        { predecessorUid: '5', type: 'SS', lagDays: -1, lagMinutes: -480 },
        { predecessorUid: '7', type: 'FF', lagDays: 0.5, lagMinutes: 240 },
      ],
    });
    expect(result.notARow).toEqual({ ok: false, reason: 'No task has the row number 03.' });
    expect(result.notALink).toEqual({
      ok: false,
      reason:
        '"3FS2d" is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an optional lag, like 3FS+2d.',
    });
    expect(result.formatted).toBe('3FS+0.5d, 5SS');
  });

  it('lists undated summaries from the start and keeps the outline and open states across an edit', async () => {
    // As some programs write them: summaries without dates of their own.
    const undated: FixturePlan = {
      tasks: [
        { uid: '1', name: 'Build', level: 1, summary: true },
        { uid: '2', name: 'Shell', level: 2, summary: true },
        { uid: '3', name: 'Walls', level: 3, summary: true },
        { uid: '4', name: 'Frame', level: 4, start: '2024-03-04', finish: '2024-03-06' },
        {
          uid: '5',
          name: 'Clad',
          level: 4,
          start: '2024-03-07',
          finish: '2024-03-08',
          links: [{ from: '4' }],
        },
        { uid: '6', name: 'Hand over', level: 1, start: '2024-03-11', finish: '2024-03-11' },
      ],
    };
    const result = await h.page.evaluate(async (fixture) => {
      const { loadCore, readFixture, session: s, rowView: r } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const options = { today: '2024-03-04' };
      // The plan as a document opens it.
      const opened = s.recheckCriticalPath(scope, readFixture(core, scope, fixture), options);
      const session = s.createEditSession(scope, opened, options);
      const first = r.buildRowView(scope, session, { locale: 'en-US' });
      const listed = first.uids();
      const walls = r.withOpen(scope, first, '3', true);
      const opens = walls.uids();
      const edited = s.applySessionEdit(scope, session, { type: 'setDuration', uid: '4', days: 5 });
      const changes = edited.changesFrom(session);
      const after = r.buildRowView(scope, edited, { locale: 'en-US' }, walls);
      const [build] = first.rows(0, 1, { locale: 'en-US' });
      const out = {
        listed,
        opens,
        after: after.uids(),
        sameArray: after.uids() === opens,
        structure: changes.structure,
        build: build && { start: build.startLabel, end: build.endLabel, open: build.open },
      };
      scope.close();
      return out;
    }, undated);
    // The summaries are listed at once, the third level collapsed as a view opens it.
    expect(result.listed).toEqual(['1', '2', '3', '6']);
    expect(result.build).toEqual({ start: 'Mar 4, 2024', end: 'Mar 8, 2024', open: true });
    expect(result.opens).toEqual(['1', '2', '3', '4', '5', '6']);
    // The first edit changes values, not the rows: the listing and its open states stay.
    expect(result.structure).toBe(false);
    expect(result.after).toEqual(['1', '2', '3', '4', '5', '6']);
    expect(result.sameArray).toBe(true);
  });
});
