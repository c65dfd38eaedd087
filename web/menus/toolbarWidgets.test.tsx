// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import type { HealthStatus, OpenDocument } from '../document/appState';
import type { HealthTeaser } from '../document/cloudTypes';
import { emptyTaskFilter, type TaskFilter } from '../editor/standIns';
import { findingCountText, scoreBand } from './health';
import { CHECK_AGAIN_TITLE, CHECK_HEALTH_TITLE, HealthButton } from './HealthButton';
import { outlineLevelChoices, TaskFilterPopover, type TaskFilterPopoverProps } from './TaskFilterPopover';
import { usePreactRoot } from '../testing/preactRoot';

const root = usePreactRoot();

const checked = {};
const edited = {};
const teaser = (score: number, shown: number, hidden: number): HealthTeaser => ({
  projectName: 'Site',
  taskCount: 40,
  overallScore: score,
  overallSeverity: 'warning',
  topFindings: Array.from({ length: shown }, () => ({})),
  hiddenCount: hidden,
});

/** A document whose plan is the analysed one, or has been edited since. */
function doc(health: HealthStatus, plan: object = checked): OpenDocument {
  return { health, project: plan, analysisId: 'a-1', analysisProject: checked } as unknown as OpenDocument;
}

describe('HealthButton', () => {
  it.each([
    {
      case: 'a running check',
      doc: doc({ status: 'pending' }),
      busy: false,
      text: 'Checking health',
      on: false,
    },
    {
      case: 'an upload under way',
      doc: doc({ status: 'none' }),
      busy: true,
      text: 'Checking health',
      on: false,
    },
    { case: 'no check yet', doc: doc({ status: 'none' }), busy: false, text: 'Check health', on: true },
    {
      case: 'a failed check',
      doc: doc({ status: 'failed', message: 'x' }),
      busy: false,
      text: 'Health failed',
      on: true,
    },
    {
      case: 'a check of the plan before its edits',
      doc: doc({ status: 'ready', teaser: teaser(72, 5, 7) }, edited),
      busy: false,
      text: 'Check health againwas 72',
      on: true,
    },
    {
      case: 'a current check',
      doc: doc({ status: 'report', teaser: teaser(85, 5, 7), report: {} }),
      busy: false,
      text: 'Health 8512 findings',
      on: true,
    },
  ])('reads "$text" for $case', ({ doc, busy, text, on }) => {
    act(() => render(<HealthButton doc={doc} busy={busy} onCheck={vi.fn()} onOpen={vi.fn()} />, root()));
    const button = root().querySelector('button')!;
    expect(button.textContent).toBe(text);
    expect(button.disabled).toBe(!on);
  });

  it('checks from no check or an outdated one, and opens the drawer of a current or failed one', () => {
    const cases = [
      { doc: doc({ status: 'none' }), calls: 'check', title: CHECK_HEALTH_TITLE },
      {
        doc: doc({ status: 'ready', teaser: teaser(50, 1, 0) }, edited),
        calls: 'check',
        title: CHECK_AGAIN_TITLE,
      },
      { doc: doc({ status: 'ready', teaser: teaser(50, 1, 0) }), calls: 'open', title: null },
      { doc: doc({ status: 'failed', message: 'x' }), calls: 'open', title: null },
    ];
    for (const { doc: document_, calls, title } of cases) {
      const onCheck = vi.fn();
      const onOpen = vi.fn();
      act(() =>
        render(<HealthButton doc={document_} busy={false} onCheck={onCheck} onOpen={onOpen} />, root()),
      );
      const button = root().querySelector('button')!;
      expect(button.getAttribute('title') || null).toBe(title);
      act(() => button.click());
      expect([onCheck.mock.calls.length, onOpen.mock.calls.length]).toEqual(
        calls === 'check' ? [1, 0] : [0, 1],
      );
    }
  });

  it('keeps its form but cannot be pressed where its action is missing', () => {
    act(() => render(<HealthButton doc={doc({ status: 'none' })} busy={false} />, root()));
    expect(root().querySelector('button')!.textContent).toBe('Check health');
    expect(root().querySelector('button')!.disabled).toBe(true);
  });

  it.each([
    [100, 'Good', '#16a34a'],
    [80, 'Good', '#16a34a'],
    [79, 'Fair', '#d97706'],
    [60, 'Fair', '#d97706'],
    [59, 'Needs work', '#dc2626'],
    [0, 'Needs work', '#dc2626'],
  ])('a score of %i is in the band %s', (score, label, color) => {
    expect(scoreBand(score)).toMatchObject({ label, color });
  });

  it('counts findings in the singular only for one', () => {
    expect([0, 1, 12].map(findingCountText)).toEqual(['0 findings', '1 finding', '12 findings']);
  });
});

describe('TaskFilterPopover', () => {
  it.each([
    { depth: 1, labels: ['Every level'] },
    { depth: 2, labels: ['Every level', 'Level 1 only'] },
    { depth: 3, labels: ['Every level', 'Level 1 only', 'Levels 1 to 2'] },
  ])('a plan $depth levels deep can be cut to $labels', ({ depth, labels }) => {
    expect(outlineLevelChoices(depth).map((choice) => choice.label)).toEqual(labels);
  });

  function show(overrides: Partial<TaskFilterPopoverProps> = {}) {
    const props: TaskFilterPopoverProps = {
      filter: emptyTaskFilter,
      onChange: vi.fn(),
      phases: [
        { id: '3', name: 'Design', level: 1 },
        { id: '7', name: 'Prototype', level: 2 },
      ],
      depth: 3,
      resources: [
        { uid: '1', name: 'Ann', tasks: 4 },
        { uid: '2', name: 'Bo', tasks: 1 },
      ],
      resourceUid: '',
      onResource: vi.fn(),
      ...overrides,
    };
    act(() => render(<TaskFilterPopover {...props} />, root()));
    act(() => root().querySelector<HTMLButtonElement>('.vr-taskfilter > button')!.click());
    return props;
  }
  const labelled = (text: string) =>
    [...root().querySelectorAll('label')].find((l) => l.querySelector('span')?.textContent === text);
  const options = (text: string) => [...labelled(text)!.querySelectorAll('option')].map((o) => o.textContent);
  const choose = (text: string, value: string) =>
    act(() => {
      const select = labelled(text)!.querySelector('select')!;
      select.value = value;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
  const clearAll = () => [...root().querySelectorAll('button')].find((b) => b.textContent === 'Clear all')!;

  it('lists the resources with their task counts and the phases indented by level', () => {
    show();
    expect(root().querySelector('[role=group]')?.getAttribute('aria-label')).toBe('Filter tasks');
    expect(options('Show tasks for')).toEqual(['Everyone', 'Ann (4)', 'Bo (1)']);
    expect(options('Phase')).toEqual(['Every phase', 'Design', '\u00a0\u00a0Prototype']);
    expect(options('Outline levels')).toEqual(['Every level', 'Level 1 only', 'Levels 1 to 2']);
  });

  it('leaves out what the plan does not have', () => {
    show({ phases: [], resources: [], depth: 1 });
    expect(labelled('Show tasks for')).toBeUndefined();
    expect(labelled('Phase')).toBeUndefined();
    expect(labelled('Outline levels')).toBeUndefined();
    expect(root().querySelector('input[aria-label="Tasks from"]')).not.toBeNull();
  });

  it('hands every change on as the whole filter, and the resource on its own', () => {
    const filter: TaskFilter = { ...emptyTaskFilter, from: '2025-03-01' };
    const props = show({ filter });
    choose('Phase', '7');
    expect(props.onChange).toHaveBeenLastCalledWith({ ...filter, phaseId: '7' });
    choose('Outline levels', '2');
    expect(props.onChange).toHaveBeenLastCalledWith({ ...filter, maxLevel: 2 });
    choose('Show tasks for', '2');
    expect(props.onResource).toHaveBeenLastCalledWith('2');
  });

  it.each([
    { case: 'nothing is set', filter: emptyTaskFilter, resource: '', dot: false },
    {
      case: 'critical tasks only',
      filter: { ...emptyTaskFilter, criticalOnly: true },
      resource: '',
      dot: true,
    },
    { case: 'a resource is chosen', filter: emptyTaskFilter, resource: '1', dot: true },
  ])('marks the button and offers Clear all when $case: $dot', ({ filter, resource, dot }) => {
    const props = show({ filter, resourceUid: resource });
    expect(root().querySelector('.vr-taskfilter-dot') !== null).toBe(dot);
    expect(clearAll().disabled).toBe(!dot);
    if (!dot) return;
    act(() => clearAll().click());
    expect(props.onChange).toHaveBeenLastCalledWith(emptyTaskFilter);
    expect(props.onResource).toHaveBeenLastCalledWith('');
  });

  it('closes on Escape, giving the focus back to its button', () => {
    show();
    expect(root().querySelector('[role=group]')).not.toBeNull();
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    });
    expect(root().querySelector('[role=group]')).toBeNull();
    expect(document.activeElement?.textContent).toBe('Filter');
  });
});
