// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { detectFileKind } from '../core/fileKinds';
import { FlowDialogs } from './FlowDialogs';
import { flush, openDoc, openSite, startRig, type Rig } from './testing/fakeDisk';
import { FakePlan } from './testing/fakeSessions';

let root: HTMLElement;
beforeEach(() => {
  vi.useFakeTimers();
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  document.body.innerHTML = '';
  vi.useRealTimers();
});

function draw(rig: Rig, onUpdate?: () => void) {
  const paint = () =>
    act(() => render(<FlowDialogs ctl={rig.ctl} {...(onUpdate ? { onUpdate } : {})} />, root));
  rig.ctl.subscribe(paint);
  paint();
}

const texts = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);
const button = (text: string) =>
  [...root.querySelectorAll<HTMLButtonElement>('.vr-panel-actions button')].find(
    (b) => b.textContent === text,
  )!;
const click = async (text: string) => {
  act(() => button(text).click());
  await flush();
};

/** Opens an optimized plan over the open document, as the optimization flow does. */
async function optimizedOver(rig: Rig) {
  const held = openDoc(rig);
  const file = { path: 'vendrix-optimized:1:site.xml', name: 'site (optimized).xml' };
  const bytes = new TextEncoder().encode(JSON.stringify({ name: 'Optimized' }));
  await rig.parts.opens.load(file, detectFileKind(file.name), async () => bytes, {
    held,
    origin: 'optimized',
  });
  await flush();
}

describe('the leave question in its three forms', () => {
  it('asks to save the open plan, and "Save" saves it and goes on', async () => {
    const rig = await startRig();
    await openSite(rig);
    draw(rig);
    rig.ctl.edit({ type: 'rename', name: 'Changed' });
    rig.ctl.closeDocument();
    expect(texts('.vr-panel-title')).toEqual(['Save changes to site.xml?']);
    expect(texts('.vr-panel-body > p:not(.vr-small)')).toEqual([
      'Closing this schedule. Your changes are lost unless you save them.',
    ]);
    expect(document.activeElement?.textContent).toBe('Save');
    await click('Save');
    expect(rig.ctl.state.status).toBe('home');
    expect(rig.disk.writes()).toHaveLength(1);
    expect(root.textContent).toBe('');
  });

  it('names only the held plan when it alone has changes, offering to keep editing', async () => {
    const rig = await startRig();
    await openSite(rig);
    rig.ctl.edit({ type: 'rename', name: 'Changed' });
    await optimizedOver(rig);
    draw(rig);
    rig.bridge.emit('schedule:close-requested');
    await flush();
    expect(texts('.vr-panel-title')).toEqual(['Unsaved changes to site.xml']);
    expect(texts('.vr-panel-body > p')).toEqual([
      'Closing Vendrix Schedule. Your changes to site.xml are lost unless you keep editing, go back to it and save them.',
    ]);
    expect(texts('.vr-panel-actions button')).toEqual(['Keep editing', "Don't save"]);
    await click('Keep editing');
    expect(rig.ctl.state).toMatchObject({ status: 'open', dialog: null });
    expect(rig.disk.windowClosed).toBe(0);
  });

  it('offers the update of a plan linked to a workspace project', async () => {
    const rig = await startRig();
    await openSite(rig);
    // A workspace plan recovered with its link, as the workspace recovery does.
    rig.parts.context.dispatch({
      type: 'RECOVERED',
      project: new FakePlan('Tower plan'),
      opened: {
        project: openDoc(rig).project,
        link: { projectId: 'p1', projectName: 'Tower', capturedAt: '2024-05-01T08:00:00Z', tasks: [] },
      },
    });
    const onUpdate = vi.fn();
    draw(rig, onUpdate);
    await rig.ctl.openFile(rig.disk.put('/plans/next.xml', {}));
    expect(texts('.vr-panel-title')).toEqual(['Send your changes to Tower?']);
    expect(texts('.vr-panel-body > p')).toEqual([
      'Opening another file closes this one. Your changes are not in Vendrix yet, and they are lost unless you update the project.',
    ]);
    await click('Review and update…');
    expect(onUpdate).toHaveBeenCalledTimes(1);
    expect(rig.ctl.pendingDiscard).toBeNull();
    expect(openDoc(rig).file.name).toBe('site.xml');
  });
});

describe('the field-loss and recovery questions', () => {
  it('asks before overwriting a file that carries more, and "Overwrite" saves', async () => {
    const rig = await startRig();
    await openSite(rig, '/plans/site.xml', { elements: ['Project', 'Tasks', 'Task', 'WBS'] });
    draw(rig);
    rig.ctl.edit({ type: 'rename' });
    await rig.ctl.save();
    expect(texts('.vr-panel-title')).toEqual(['Saving will change site.xml']);
    expect(texts('.vr-panel-body > p')[0]).toBe('Saving will not write back WBS.');
    await click('Overwrite site.xml');
    expect(rig.disk.writes().map((w) => w.path)).toEqual(['/plans/site.xml']);
    expect(root.textContent).toBe('');
  });

  it('offers a copy found on open, and "Recover changes" takes it', async () => {
    const rig = await startRig();
    rig.disk.copies.set('/plans/site.xml', JSON.stringify({ name: 'Earlier', tasks: 7 }));
    await openSite(rig);
    draw(rig);
    expect(texts('.vr-panel-title')).toEqual(['Recover unsaved changes to site.xml?']);
    await click('Recover changes');
    expect(rig.core.taskCount(openDoc(rig).project)).toBe(7);
    expect(rig.ctl.hasUnsavedChanges).toBe(true);
    expect(root.textContent).toBe('');
  });

  it('"Discard the copy" drops it and keeps the file as opened', async () => {
    const rig = await startRig();
    rig.disk.copies.set('/plans/site.xml', JSON.stringify({ name: 'Earlier' }));
    const doc = await openSite(rig);
    draw(rig);
    await click('Discard the copy');
    expect(rig.disk.copies.size).toBe(0);
    expect(openDoc(rig).project).toBe(doc.project);
  });
});
