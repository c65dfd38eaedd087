// Edit sessions through the real WebAssembly core in headless Chromium:
// identity of sessions, plans and models; undo, redo and dirtiness by
// identity; the rows an edit changed; and nothing left held once the
// document's scope closes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';

describe('edit sessions in a browser', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('answers the same objects for unchanged values, and steps through undo and redo', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes, session: s } = window.harness;
      const core = await loadCore();
      const before = core.heldCount();
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__mpxj__sample.xml'));
      const { plan } = readProjectXml(core, bytes, scope);
      const first = s.createEditSession(scope, plan, { today: '2024-03-04' });
      const task = plan.tasks(0, plan.taskCount()).find((t) => !t.isSummary)!;
      const renamed = s.applySessionEdit(scope, first, {
        type: 'rename',
        uid: task.uid,
        name: 'Renamed task',
      });
      const again = s.applySessionEdit(scope, renamed, {
        type: 'rename',
        uid: task.uid,
        name: 'Renamed task',
      });
      const undone = s.undoSession(scope, renamed);
      const redone = s.redoSession(scope, undone);
      const unfocused = s.clearSessionFocus(scope, renamed);
      const back = s.undoSessionTo(scope, redone, plan);
      const out = {
        startsOnThePlan: first.plan === plan,
        clean: s.isSessionDirty(first),
        sameWhenNothingChanged: again === renamed,
        newPlan: renamed.plan !== plan && renamed.model !== first.model,
        renamedRow: renamed.plan.tasks(0, plan.taskCount()).find((t) => t.uid === task.uid)!.name,
        labels: [s.undoLabel(renamed), s.redoLabel(renamed), s.undoLabel(undone), s.redoLabel(undone)],
        undoneToThePlan: undone.plan === plan && !s.isSessionDirty(undone),
        redoneToTheEdit: redone.plan === renamed.plan && s.isSessionDirty(redone),
        focusKeepsThePlan: unfocused.plan === renamed.plan && unfocused.model === renamed.model,
        undoneTo: back.plan === plan,
        modelRows: renamed.model.taskCount() === plan.taskCount(),
      };
      scope.close();
      return { ...out, left: core.heldCount() - before, released: renamed.released && renamed.plan.released };
    });
    expect(result).toEqual({
      startsOnThePlan: true,
      clean: false,
      sameWhenNothingChanged: true,
      newPlan: true,
      renamedRow: 'Renamed task',
      labels: ['Rename', null, null, 'Rename'],
      undoneToThePlan: true,
      redoneToTheEdit: true,
      focusKeepsThePlan: true,
      undoneTo: true,
      modelRows: true,
      left: 0,
      released: true,
    });
  });

  it('keeps an edit made while a save was under way unsaved', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__mpxj__sample.xml'));
      const { plan } = readProjectXml(core, bytes, scope);
      const uid = plan.tasks(1, 1)[0]!.uid;
      let session = s.createEditSession(scope, plan, { saved: null, today: '2024-03-04' });
      const dirtyFromTheStart = s.isSessionDirty(session);
      session = s.applySessionEdit(scope, session, { type: 'rename', uid, name: 'Before the save' });
      const written = session.plan; // the save writes this plan
      session = s.applySessionEdit(scope, session, { type: 'rename', uid, name: 'During the save' });
      session = s.markSessionSaved(scope, session, written); // the save ends
      const dirtyAfterTheSave = s.isSessionDirty(session);
      session = s.undoSession(scope, session);
      const cleanOnTheWrittenPlan = !s.isSessionDirty(session) && session.plan === written;
      scope.close();
      return { dirtyFromTheStart, dirtyAfterTheSave, cleanOnTheWrittenPlan };
    });
    expect(result).toEqual({ dirtyFromTheStart: true, dirtyAfterTheSave: true, cleanOnTheWrittenPlan: true });
  });

  it('tells whether a session has a saved plan, through edits, undo and the save that marks one', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__mpxj__sample.xml'));
      const { plan } = readProjectXml(core, bytes, scope);
      const uid = plan.tasks(1, 1)[0]!.uid;
      const line = (start: Parameters<typeof s.createEditSession>[2]) => {
        const opened = s.createEditSession(scope, plan, { ...start, today: '2024-03-04' });
        const edited = s.applySessionEdit(scope, opened, { type: 'rename', uid, name: 'Edited' });
        const undone = s.undoSession(scope, edited);
        const marked = s.markSessionSaved(scope, edited, edited.plan);
        return [opened, edited, undone, marked].map((x) => s.hasSavedPlan(x));
      };
      const out = { saved: line({}), never: line({ saved: null }), older: line({ saved: plan }) };
      scope.close();
      return out;
    });
    expect(result).toEqual({
      saved: [true, true, true, true],
      never: [false, false, false, true],
      older: [true, true, true, true],
    });
  });

  it('opens a session over a chart model built as a step of its own, the same as one it builds itself', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const bytes = new Uint8Array(
        await fetchBytes('/samples/joniles__mpxj__task-links-project2019-mspdi.xml'),
      );
      const { plan } = readProjectXml(core, bytes, scope);
      const built = s.buildChartModel(scope, plan);
      const over = s.createEditSession(scope, plan, { model: built, today: '2024-03-04' });
      const own = s.createEditSession(scope, plan, { today: '2024-03-04' });
      const rows = (m: typeof built) => m.tasks(0, m.taskCount());
      const gone = core.openScope();
      const released = readProjectXml(core, bytes, gone).plan;
      gone.close();
      let refused = '';
      try {
        s.buildChartModel(scope, released);
      } catch (error) {
        refused = error instanceof Error ? error.message : String(error);
      }
      const answer = {
        taken: over.model === built,
        ownIsAnother: own.model !== built,
        tasks: built.taskCount(),
        sameFacts: JSON.stringify(built.facts()) === JSON.stringify(own.model.facts()),
        sameRows: JSON.stringify(rows(built)) === JSON.stringify(rows(own.model)),
        refused,
      };
      scope.close();
      return answer;
    });
    expect(result.taken).toBe(true);
    expect(result.ownIsAnother).toBe(true);
    expect(result.tasks).toBeGreaterThan(0);
    expect(result.sameFacts).toBe(true);
    expect(result.sameRows).toBe(true);
    expect(result.refused).toBe('The plan is no longer open.');
  });

  it('tells the rows an edit changed, refusals, and edits that are no edits', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const bytes = new Uint8Array(
        await fetchBytes('/samples/joniles__mpxj__task-links-project2019-mspdi.xml'),
      );
      const { plan } = readProjectXml(core, bytes, scope);
      let session = s.createEditSession(scope, s.recheckCriticalPath(scope, plan, { today: '2024-03-04' }), {
        today: '2024-03-04',
      });
      // A chain of three new tasks at the end of the plan.
      const uids: string[] = [];
      for (const name of ['Dig', 'Pour', 'Cure']) {
        session = s.applySessionEdit(scope, session, {
          type: 'insert',
          anchorUid: null,
          mode: 'after',
          name,
        });
        uids.push(session.facts().focusUid!);
      }
      for (const [from, to] of [
        [0, 1],
        [1, 2],
      ] as const) {
        session = s.applySessionEdit(scope, session, {
          type: 'addLink',
          predecessorUid: uids[from]!,
          successorUid: uids[to]!,
          linkType: 'FS',
        });
      }
      const dig = uids[0]!;
      const longer = s.applySessionEdit(scope, session, { type: 'setDuration', uid: dig, days: 9 });
      const changes = longer.changesFrom(session);
      const moved = s.movedTasks(longer).map((m) => m.uid);
      const inserted = s.applySessionEdit(scope, longer, {
        type: 'insert',
        anchorUid: dig,
        mode: 'after',
      });
      const refused = s.applySessionEdit(scope, inserted, {
        type: 'setDuration',
        uid: dig,
        days: -1,
      });
      let malformed = '';
      try {
        s.applySessionEdit(scope, refused, { type: 'explode' } as never);
      } catch (error) {
        malformed = (error as Error).message;
      }
      const out = {
        moved: moved.join(' ') === uids.slice(1).join(' '),
        changed: uids.every((uid) => changes.uids.includes(uid)),
        rowsOnly: !changes.structure && !changes.same,
        none: refused.changesFrom(refused).same,
        structure: inserted.changesFrom(longer).structure,
        focus: inserted.facts().focusUid !== null,
        refusal: refused.facts().refusal,
        refusedKeepsThePlan: refused.plan === inserted.plan,
        cleared: s.clearSessionRefusal(scope, refused).facts().refusal,
        malformed,
        schedule: longer.schedule()?.cyclic,
      };
      scope.close();
      return out;
    });
    expect(result).toEqual({
      moved: true,
      changed: true,
      rowsOnly: true,
      none: true,
      structure: true,
      focus: true,
      refusal: 'A duration is a number of working days, 0 or more.',
      refusedKeepsThePlan: true,
      cleared: null,
      malformed: '"explode" is not a kind of edit.',
      schedule: false,
    });
  });

  it('releases a replaced session with its plan and model, but not a plan another holder keeps', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readProjectXml, fetchBytes, session: s } = window.harness;
      const core = await loadCore();
      const before = core.heldCount();
      const scope = core.openScope();
      const bytes = new Uint8Array(await fetchBytes('/samples/joniles__mpxj__sample.xml'));
      const { plan } = readProjectXml(core, bytes, scope);
      const uid = plan.tasks(1, 1)[0]!.uid;
      const first = s.createEditSession(scope, plan, { today: '2024-03-04' });
      const second = s.applySessionEdit(scope, first, { type: 'rename', uid, name: 'Second' });
      const written = scope.hold(second.plan); // a save in flight keeps the plan it writes
      const third = s.applySessionEdit(scope, second, { type: 'rename', uid, name: 'Third' });
      const heldWithAll = core.heldCount() - before;
      scope.release(first);
      scope.release(second);
      const heldAfter = core.heldCount() - before;
      const out = {
        heldWithAll,
        heldAfter,
        firstGone: first.released && first.model.released,
        planOfFirstStays: !plan.released, // the scope itself holds the plan it read
        writtenStays: !written.released && written.taskCount() > 0,
        secondModelGone: second.model.released,
        thirdReads: third.plan.taskCount() > 0,
      };
      scope.close();
      return { ...out, left: core.heldCount() - before };
    });
    // plan, then three sessions each with a model, two new plans.
    expect(result).toEqual({
      heldWithAll: 9,
      heldAfter: 5,
      firstGone: true,
      planOfFirstStays: true,
      writtenStays: true,
      secondModelGone: true,
      thirdReads: true,
      left: 0,
    });
  });

  it('rechecks the critical path of a plan as read, and tells how it compares with the file', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readFixture, session: s } = window.harness;
      const core = await loadCore();
      const scope = core.openScope();
      const chain = readFixture(core, scope, {
        tasks: [
          { uid: '1', name: 'Dig', start: '2024-03-04', finish: '2024-03-05', critical: false },
          { uid: '2', name: 'Pour', start: '2024-03-06', finish: '2024-03-07', links: [{ from: '1' }] },
          { uid: '3', name: 'Paint', start: '2024-03-04', finish: '2024-03-04', critical: true },
        ],
      });
      const looped = readFixture(core, scope, {
        tasks: [
          { uid: '1', name: 'A', start: '2024-03-04', finish: '2024-03-04', links: [{ from: '2' }] },
          { uid: '2', name: 'B', start: '2024-03-05', finish: '2024-03-05', links: [{ from: '1' }] },
        ],
      });
      const checked = s.criticalRecheck(scope, chain, { today: '2024-03-04' });
      const out = {
        counts: checked.counts,
        flags: checked.plan.tasks(0, 3).map((t) => t.isCritical),
        dates: checked.plan.tasks(0, 3).map((t) => t.start),
        loop: s.criticalRecheck(scope, looped, { today: '2024-03-04' }).counts,
      };
      scope.close();
      return out;
    });
    expect(result).toEqual({
      counts: { worked: 2, file: 1 },
      flags: [true, true, false],
      dates: ['2024-03-04T08:00:00', '2024-03-06T08:00:00', '2024-03-04T08:00:00'],
      loop: null,
    });
  });

  it('rechecks a plan just read in its own records, and lets go of the hold it was given', async () => {
    const result = await h.page.evaluate(async () => {
      const { loadCore, readFixture, session: s } = window.harness;
      const core = await loadCore();
      const before = core.heldCount();
      const fixture = {
        tasks: [
          { uid: '1', name: 'Dig', start: '2024-03-04', finish: '2024-03-05', critical: false },
          { uid: '2', name: 'Pour', start: '2024-03-06', finish: '2024-03-07', links: [{ from: '1' }] },
          { uid: '3', name: 'Paint', start: '2024-03-04', finish: '2024-03-04', critical: true },
        ],
      };
      const flagsOf = (plan: ReturnType<typeof readFixture>) => plan.tasks(0, 3).map((t) => t.isCritical);
      const today = { today: '2024-03-04' };
      const scope = core.openScope();
      const read = readFixture(core, scope, fixture);
      const alone = s.criticalRecheckOfRead(scope, read, today);
      // Held by a second document too, the plan stays as the file gave it.
      const shared = readFixture(core, scope, fixture);
      const other = core.openScope();
      const kept = other.hold(shared);
      const beside = s.criticalRecheckOfRead(scope, shared, today);
      const out = {
        counts: [alone.counts, beside.counts],
        flags: [flagsOf(alone.plan), flagsOf(beside.plan)],
        given: [read.released, shared.released],
        keptFlags: flagsOf(kept),
        sameAsACopy: s.criticalRecheck(scope, alone.plan, today).plan === alone.plan,
      };
      scope.close();
      other.close();
      return { ...out, left: core.heldCount() - before };
    });
    expect(result).toEqual({
      counts: [
        { worked: 2, file: 1 },
        { worked: 2, file: 1 },
      ],
      flags: [
        [true, true, false],
        [true, true, false],
      ],
      given: [true, false],
      keptFlags: [false, false, true],
      sameAsACopy: true,
      left: 0,
    });
  });
});
