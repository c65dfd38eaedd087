// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import {
  ColumnsAndFieldsDialog,
  columnsCaption,
  LOCKED_COLUMN_TITLE,
  type ColumnChoice,
  type ColumnsAndFieldsDialogProps,
} from './ColumnsAndFieldsDialog';
import { usePreactRoot } from '../testing/preactRoot';

const root = usePreactRoot();

const columns: ColumnChoice[] = [
  { id: 'rowNumber', label: 'ID', locked: false },
  { id: 'text', label: 'Task name', locked: true },
  { id: 'dur', label: 'Days', locked: false },
  { id: 'constraint', label: 'Constraint', locked: false },
  { id: 'cf:188743731', label: 'Budget code', locked: false },
];

function show(overrides: Partial<ColumnsAndFieldsDialogProps> = {}) {
  const props: ColumnsAndFieldsDialogProps = {
    open: true,
    onClose: vi.fn(),
    columns,
    hidden: ['constraint'],
    onToggle: vi.fn(),
    onShowAll: vi.fn(),
    onResetWidths: vi.fn(),
    widthsChanged: false,
    onMove: vi.fn(),
    onResetOrder: vi.fn(),
    orderChanged: false,
    startOn: 'columns',
    ...overrides,
  };
  act(() => render(<ColumnsAndFieldsDialog {...props} />, root()));
  return props;
}

const button = (name: string) =>
  [...root().querySelectorAll('button')].find(
    (b) => (b.getAttribute('aria-label') ?? b.textContent) === name,
  )!;
const row = (id: string) => root().querySelector(`[data-column="${id}"]`)!;

describe('ColumnsAndFieldsDialog', () => {
  it.each([
    { hidden: [], caption: '5 of 5 shown.' },
    { hidden: ['constraint'], caption: '4 of 5 shown.' },
    // The task name cannot be hidden, so a stored "text" does not count as hidden.
    { hidden: ['constraint', 'text'], caption: '4 of 5 shown.' },
    { hidden: ['rowNumber', 'dur', 'constraint', 'cf:188743731'], caption: '1 of 5 shown.' },
  ])('counts $hidden as "$caption"', ({ hidden, caption }) => {
    expect(columnsCaption(columns, hidden)).toBe(`Top to bottom is left to right in the grid. ${caption}`);
  });

  it('lists the columns in grid order: checked when shown, the task name locked, fields tagged', () => {
    show();
    expect(root().querySelector('[role=dialog]')?.getAttribute('style')).toContain('width: 420px');
    expect([...root().querySelectorAll('.vr-colrow-label')].map((l) => l.textContent)).toEqual(
      columns.map((c) => c.label),
    );
    const box = (id: string) => row(id).querySelector<HTMLInputElement>('input')!;
    expect(box('constraint').checked).toBe(false);
    expect(box('dur').checked).toBe(true);
    expect(box('text').disabled).toBe(true);
    expect(row('text').querySelector('label')?.getAttribute('title')).toBe(LOCKED_COLUMN_TITLE);
    expect(row('cf:188743731').querySelector('.vr-tag')?.textContent).toBe('Field');
    expect(row('dur').querySelector('.vr-tag')).toBeNull();
  });

  it('moves a column left or right, except past either end', () => {
    const props = show();
    expect(button('Move ID left').disabled).toBe(true);
    expect(button('Move Budget code right').disabled).toBe(true);
    expect(button('Move Days left').getAttribute('title')).toBe('Move up, further left in the grid');
    act(() => button('Move Days left').click());
    act(() => button('Move Days right').click());
    expect(vi.mocked(props.onMove).mock.calls).toEqual([
      ['dur', -1],
      ['dur', 1],
    ]);
  });

  it('toggles a column with its box', () => {
    const props = show();
    act(() => row('constraint').querySelector('input')!.click());
    expect(props.onToggle).toHaveBeenCalledWith('constraint');
  });

  it.each([
    { case: 'nothing changed', hidden: [], widthsChanged: false, orderChanged: false, on: [] },
    {
      case: 'everything changed',
      hidden: ['dur'],
      widthsChanged: true,
      orderChanged: true,
      on: ['Show all', 'Reset widths', 'Reset order'],
    },
  ])('offers its resets when $case', ({ hidden, widthsChanged, orderChanged, on }) => {
    show({ hidden, widthsChanged, orderChanged });
    const enabled = ['Show all', 'Reset widths', 'Reset order'].filter((name) => !button(name).disabled);
    expect(enabled).toEqual(on);
  });

  it('focuses Done, which closes', () => {
    const props = show();
    expect(document.activeElement?.textContent).toBe('Done');
    act(() => (document.activeElement as HTMLButtonElement).click());
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('switches to the fields, and starts there when asked', () => {
    show({ fields: <p data-testid="fields">the fields</p> });
    const switchButtons = () =>
      [...root().querySelectorAll('[role=group][aria-label=Show] button')].map((b) => [
        b.textContent,
        b.getAttribute('aria-pressed'),
      ]);
    expect(switchButtons()).toEqual([
      ['Columns', 'true'],
      ['Fields', 'false'],
    ]);
    act(() => button('Add a column of your own…').click());
    expect(root().querySelector('[data-testid=fields]')).not.toBeNull();
    expect(switchButtons()[1]).toEqual(['Fields', 'true']);

    act(() => render(null, root()));
    show({ fields: <p data-testid="fields">the fields</p>, startOn: 'fields' });
    expect(root().querySelector('[data-testid=fields]')).not.toBeNull();
  });

  it('shows the columns alone, without a way to fields, when it is given none', () => {
    show({ startOn: 'fields' });
    expect(root().querySelector('[role=group][aria-label=Show]')).toBeNull();
    expect(root().querySelector('[role=group][aria-label="Grid columns"]')).not.toBeNull();
    expect(button('Add a column of your own…')).toBeUndefined();
  });
});
