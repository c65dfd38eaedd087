// @vitest-environment happy-dom
import { render, type ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useFullScreen, type FullScreen } from '../commands/fullScreen';
import { DeleteDialog, FieldLossDialog, LeaveDialog, type LeaveDialogProps } from './confirmations';
import { deleteConfirmation, deleteQuestion, type DeletionOutline } from './deletion';
import { ModalPanel } from './ModalPanel';
import { UploadConsentDialog, type ConsentPurpose } from './UploadConsentDialog';

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  document.body.innerHTML = '';
});

const show = (node: ComponentChildren) => act(() => render(<>{node}</>, root));
const press = (key: string, target: EventTarget = document.activeElement ?? document.body, init = {}) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  });
const mouseDown = (target: Element) =>
  act(() => {
    target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
  });
const texts = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);
const buttonTexts = () => texts('.vr-panel-actions button');
const focusedText = () => document.activeElement?.textContent;

/** A button that opens a panel holding two buttons, the second marked to take the focus. */
function Opener({ onClose }: { onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button id="opener" onClick={() => setOpen(true)}>
        Open
      </button>
      <ModalPanel
        open={open}
        title="Panel title"
        onClose={() => {
          onClose?.();
          setOpen(false);
        }}
      >
        <div class="vr-panel-body">
          <button id="first">First</button>
          <button id="second" data-autofocus>
            Second
          </button>
        </div>
      </ModalPanel>
    </>
  );
}

describe('ModalPanel', () => {
  it('draws nothing while closed', () => {
    show(<ModalPanel open={false} title="Hidden" onClose={() => undefined} />);
    expect(root.innerHTML).toBe('');
  });

  it('is a labelled modal dialog whose focus starts on the marked control and returns to the opener', () => {
    show(<Opener />);
    const opener = root.querySelector<HTMLButtonElement>('#opener')!;
    opener.focus();
    act(() => opener.click());

    const dialog = root.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(dialog.getAttribute('aria-labelledby')!)?.textContent).toBe('Panel title');
    expect(dialog.className).toBe('vr-panel vr-panel-card');
    expect(root.querySelector('.vr-scrim')?.className).toBe('vr-scrim vr-scrim-card');
    expect(document.activeElement?.id).toBe('second');

    press('Escape');
    expect(root.querySelector('[role="dialog"]')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('keeps Tab inside, wrapping at both ends', () => {
    show(<Opener />);
    act(() => root.querySelector<HTMLButtonElement>('#opener')!.click());
    const ids: string[] = [];
    for (const shift of [false, false, false, true]) {
      const event = new KeyboardEvent('keydown', {
        key: 'Tab',
        shiftKey: shift,
        bubbles: true,
        cancelable: true,
      });
      act(() => {
        document.activeElement!.dispatchEvent(event);
      });
      // The browser moves the focus itself when the panel lets Tab pass.
      if (!event.defaultPrevented) {
        const stops = [...root.querySelectorAll<HTMLElement>('[role="dialog"] button')];
        stops[stops.indexOf(document.activeElement as HTMLElement) + (shift ? -1 : 1)]!.focus();
      }
      ids.push(document.activeElement?.id || document.activeElement?.getAttribute('aria-label') || '');
    }
    // Close (in the head), First, Second, and round again.
    expect(ids).toEqual(['Close', 'first', 'second', 'first']);
  });

  it('closes on a press on the backdrop itself, not on one that starts on the panel', () => {
    const closed = vi.fn();
    show(<Opener onClose={closed} />);
    act(() => root.querySelector<HTMLButtonElement>('#opener')!.click());
    mouseDown(root.querySelector('#first')!);
    mouseDown(root.querySelector('[role="dialog"]')!);
    expect(closed).not.toHaveBeenCalled();
    mouseDown(root.querySelector('.vr-scrim')!);
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it('closes with its own close button', () => {
    const closed = vi.fn();
    show(<Opener onClose={closed} />);
    act(() => root.querySelector<HTMLButtonElement>('#opener')!.click());
    act(() => root.querySelector<HTMLButtonElement>('button[aria-label="Close"]')!.click());
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it('lets only the newest of two open panels answer Escape', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    show(
      <>
        <ModalPanel open title="Outer" onClose={outer} />
        <ModalPanel open title="Inner" onClose={inner} />
      </>,
    );
    press('Escape');
    expect([outer.mock.calls.length, inner.mock.calls.length]).toEqual([0, 1]);
  });

  it('leaves an Escape that a control inside already used', () => {
    const closed = vi.fn();
    show(
      <ModalPanel open title="With a field" onClose={closed}>
        <input
          id="field"
          data-autofocus
          onKeyDown={(event) => event.key === 'Escape' && event.preventDefault()}
        />
      </ModalPanel>,
    );
    press('Escape');
    expect(closed).not.toHaveBeenCalled();
  });

  it('takes Escape before full screen does', async () => {
    let screen: FullScreen | undefined;
    const closed = vi.fn();
    function Frame() {
      screen = useFullScreen({ setFullscreen: async () => undefined });
      return <ModalPanel open title="Over full screen" onClose={closed} />;
    }
    show(<Frame />);
    act(() => screen!.toggle());
    await act(async () => await Promise.resolve());
    expect(screen!.fullScreen).toBe(true);
    press('Escape');
    await act(async () => await Promise.resolve());
    expect([closed.mock.calls.length, screen!.fullScreen]).toEqual([1, true]);
  });
});

describe('LeaveDialog', () => {
  const base: LeaveDialogProps = {
    open: true,
    fileName: 'plan.xml',
    reason: 'close',
    saving: false,
    onSave: () => undefined,
    onKeep: () => undefined,
    onDiscard: () => undefined,
  };
  const cases: [string, Partial<LeaveDialogProps>, string, string[], string[], string][] = [
    [
      'a local plan',
      {},
      'Save changes to plan.xml?',
      ['Closing this schedule. Your changes are lost unless you save them.'],
      ['Keep editing', "Don't save", 'Save'],
      'Save',
    ],
    [
      'a plan with a dirty plan held behind it',
      { reason: 'open', heldName: 'base.xml' },
      'Save changes to plan.xml?',
      [
        'Opening another file closes this one. Your changes are lost unless you save them.',
        'Your unsaved changes to base.xml close too. To keep them, choose Keep editing and go back to it.',
      ],
      ['Keep editing', "Don't save", 'Save'],
      'Save',
    ],
    [
      'only the held plan dirty',
      { reason: 'closeWindow', heldName: 'base.xml', saveable: false },
      'Unsaved changes to base.xml',
      [
        'Closing Vendrix Schedule. Your changes to base.xml are lost unless you keep editing, go back to it and save them.',
      ],
      ['Keep editing', "Don't save"],
      'Keep editing',
    ],
    [
      'going back to a named plan',
      { reason: 'back', backTo: 'base.xml' },
      'Save changes to plan.xml?',
      ['Going back to base.xml closes this plan. Your changes are lost unless you save them.'],
      ['Keep editing', "Don't save", 'Save'],
      'Save',
    ],
    [
      'a plan linked to a workspace project',
      { vendrix: { projectName: 'Tower', onUpdate: () => undefined } },
      'Send your changes to Tower?',
      [
        'Closing this schedule. Your changes are not in Vendrix yet, and they are lost unless you update the project.',
      ],
      ['Keep editing', "Don't send", 'Review and update…'],
      'Review and update…',
    ],
  ];
  it.each(cases)('asks about %s', (_, props, title, lines, buttons, focused) => {
    show(<LeaveDialog {...base} {...props} />);
    expect(texts('.vr-panel-title')).toEqual([title]);
    expect(texts('.vr-panel-body > p:not(.vr-small)')).toEqual(lines);
    expect(buttonTexts()).toEqual(buttons);
    expect(focusedText()).toBe(focused);
  });

  it('adds the note on what Save writes to the plain form only', () => {
    show(<LeaveDialog {...base} />);
    expect(texts('.vr-small')).toEqual([
      'Save writes Project XML, which Microsoft Project and Vendrix both open.',
    ]);
  });

  it('disables every button while saving and shows the save under way', () => {
    show(<LeaveDialog {...base} saving />);
    const buttons = [...root.querySelectorAll<HTMLButtonElement>('.vr-panel-actions button')];
    expect(buttons.map((b) => [b.textContent, b.disabled])).toEqual([
      ['Keep editing', true],
      ["Don't save", true],
      ['Saving', true],
    ]);
    expect(buttons[2]!.querySelector('.vr-spin')).not.toBeNull();
  });

  it('counts closing the frame as keeping on editing', () => {
    const onKeep = vi.fn();
    show(<LeaveDialog {...base} onKeep={onKeep} />);
    press('Escape');
    expect(onKeep).toHaveBeenCalledTimes(1);
  });
});

describe('FieldLossDialog', () => {
  const handlers = () => ({
    onOverwrite: vi.fn(),
    onSaveCopy: vi.fn(),
    onKeepCopy: vi.fn(),
    onCancel: vi.fn(),
  });

  it('offers to overwrite or save a copy, the copy first', () => {
    const h = handlers();
    show(
      <FieldLossDialog
        open
        fileName="big.xml"
        what="It carries 3 views."
        kind="overwrite"
        saving={false}
        {...h}
      />,
    );
    expect(texts('.vr-panel-title')).toEqual(['Saving will change big.xml']);
    expect(texts('.vr-small')).toEqual([
      'Saving a copy leaves big.xml exactly as it is. You are told this once per file.',
    ]);
    expect(buttonTexts()).toEqual(["Don't save", 'Overwrite big.xml', 'Save a copy…']);
    expect(focusedText()).toBe('Save a copy…');
    const [cancel, overwrite, copy] = root.querySelectorAll<HTMLButtonElement>('.vr-panel-actions button');
    act(() => [cancel, overwrite, copy].forEach((b) => b!.click()));
    expect([h.onCancel, h.onOverwrite, h.onSaveCopy, h.onKeepCopy].map((f) => f.mock.calls.length)).toEqual([
      1, 1, 1, 0,
    ]);
  });

  it('warns that a copy is not a full one', () => {
    const h = handlers();
    show(<FieldLossDialog open fileName="big.xml" what="It carries 3 views." kind="copy" saving {...h} />);
    expect(texts('.vr-panel-title')).toEqual(['The copy will not be a full one']);
    expect(texts('.vr-panel-body > p')).toEqual([
      'It carries 3 views.',
      'Vendrix Schedule writes back the parts of a plan it works with, so the copy holds your plan and not everything big.xml carries.',
      'big.xml itself is not changed either way.',
    ]);
    expect(buttonTexts()).toEqual(["Don't save", 'Saving']);
  });
});

describe('deleting tasks', () => {
  // 1 is a summary holding 2 and 3 (3 holds 4); 5 and 6 are plain tasks.
  const parents: Record<string, string | null> = {
    '1': null,
    '2': '1',
    '3': '1',
    '4': '3',
    '5': null,
    '6': null,
  };
  const names: Record<string, string> = {
    '1': 'Build',
    '2': 'Walls',
    '3': 'Roof',
    '4': 'Tiles',
    '5': '',
    '6': 'Paint',
  };
  const ancestors = (uid: string): string[] => {
    const parent = parents[uid];
    return parent ? [parent, ...ancestors(parent)] : [];
  };
  const outline: DeletionOutline = {
    topLevelSelection: (uids) =>
      Object.keys(parents).filter(
        (uid) => uids.includes(uid) && !ancestors(uid).some((a) => uids.includes(a)),
      ),
    insideCount: (uid) => Object.keys(parents).filter((other) => ancestors(other).includes(uid)).length,
    describe: (uid) => ({ name: names[uid]!, id: `${Number(uid) * 10}` }),
  };

  const cases: [string, string[], string | null][] = [
    ['one plain task goes at once', ['6'], null],
    ['nothing selected', [], null],
    ['one summary with 3 tasks inside', ['1'], 'Delete Build and the 3 tasks inside it?'],
    [
      'a summary and a task inside it count the summary once',
      ['1', '3'],
      'Delete Build and the 3 tasks inside it?',
    ],
    ['a summary with one task inside', ['3'], 'Delete Roof and the 1 task inside it?'],
    ['several plain tasks', ['5', '6'], 'Delete 2 tasks?'],
    ['several with tasks inside', ['3', '6'], 'Delete 2 tasks and the 1 task inside them?'],
  ];
  it.each(cases)('%s', (_, uids, question) => {
    const pending = deleteConfirmation(outline, uids);
    expect(pending ? deleteQuestion(pending) : null).toBe(question);
  });

  it('names a task without a name by its row id', () => {
    expect(deleteConfirmation(outline, ['5', '6'])?.name).toBe('Task 50');
  });

  it('explains what goes and how to bring it back, with Cancel focused', () => {
    const onDelete = vi.fn();
    show(
      <DeleteDialog
        pending={deleteConfirmation(outline, ['1'])}
        undoKey="Ctrl+Z"
        onDelete={onDelete}
        onCancel={() => undefined}
      />,
    );
    expect(texts('.vr-panel-body > p')).toEqual([
      'Deleting a summary task deletes everything inside it, their links included. Undo (Ctrl+Z) brings them back.',
    ]);
    expect(focusedText()).toBe('Cancel');
    act(() => root.querySelectorAll<HTMLButtonElement>('.vr-panel-actions button')[1]!.click());
    expect(onDelete).toHaveBeenCalledTimes(1);

    show(
      <DeleteDialog
        pending={deleteConfirmation(outline, ['5', '6'])}
        undoKey={null}
        onDelete={onDelete}
        onCancel={() => undefined}
      />,
    );
    expect(texts('.vr-panel-body > p')).toEqual([
      'The selected tasks go with their links. Undo brings them back.',
    ]);
    show(
      <DeleteDialog
        pending={deleteConfirmation(outline, ['3', '6'])}
        undoKey={null}
        onDelete={onDelete}
        onCancel={() => undefined}
      />,
    );
    expect(texts('.vr-panel-body > p')).toEqual([
      'The selected tasks go with their links, and a summary task takes everything inside it. Undo brings them back.',
    ]);
  });
});

describe('UploadConsentDialog', () => {
  const cases: [ConsentPurpose, string, string, string][] = [
    ['open', 'Before this file is converted', 'to be converted', 'Convert and open'],
    ['health', 'Before this file is checked', 'for the health check', 'Upload and check'],
    ['publish', 'Before this file is published', 'so it can be published', 'Upload and publish'],
    ['compare', 'Before this file is compared', 'to be converted for the comparison', 'Convert and compare'],
  ];
  it.each(cases)('for %s says what happens to the copy', (purpose, title, phrase, accept) => {
    show(
      <UploadConsentDialog
        open
        purpose={purpose}
        fileName="site.mpp"
        local={false}
        onAccept={() => undefined}
        onCancel={() => undefined}
      />,
    );
    expect(texts('h2.vr-panel-title')).toEqual([title]);
    expect(texts('.vr-panel-body > p')).toEqual([
      `A copy of site.mpp is uploaded to Vendrix's servers ${phrase}. The uploaded copy is deleted within 24 hours.`,
    ]);
    expect(buttonTexts()).toEqual(['Cancel', accept]);
    expect(focusedText()).toBe(accept);
  });

  it('passes the state of its check box and explains the exception for a local file', () => {
    const accepted: boolean[] = [];
    show(
      <UploadConsentDialog
        open
        purpose="health"
        fileName="plan.xml"
        local
        onAccept={(d) => accepted.push(d)}
        onCancel={() => undefined}
      />,
    );
    expect(texts('.vr-panel-body > p')[1]).toBe(
      'Project XML normally opens on this machine without uploading. This step is the exception.',
    );
    const accept = () =>
      act(() => root.querySelectorAll<HTMLButtonElement>('.vr-panel-actions button')[1]!.click());
    accept();
    act(() => root.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    accept();
    expect(accepted).toEqual([false, true]);
  });
});
