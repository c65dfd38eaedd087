// The view bar's task filter: critical tasks, one resource's tasks, a phase, the upper
// outline levels and a date window, each change applied at once. It keeps nothing of the
// filter itself; the editor holds the filter and the resource and is told every change.
import { useEffect, useRef, useState } from 'preact/hooks';
import { emptyTaskFilter, isTaskFilterActive, type TaskFilter } from '../editor/standIns';
import { ChevronDownIcon } from '../widgets/icons';

export interface PhaseOption {
  id: string;
  name: string;
  level: number;
}

export interface ResourceOption {
  uid: string;
  name: string;
  tasks: number;
}

export interface TaskFilterPopoverProps {
  filter: TaskFilter;
  onChange(filter: TaskFilter): void;
  phases: readonly PhaseOption[];
  /** The deepest outline level of the plan. */
  depth: number;
  resources: readonly ResourceOption[];
  /** The chosen resource's uid, or "" for everyone. */
  resourceUid: string;
  onResource(uid: string): void;
}

/** "Level 1 only", "Levels 1 to 2" …: the outline depths a plan of `depth` levels can be cut to. */
export function outlineLevelChoices(depth: number): { value: number; label: string }[] {
  const choices = [{ value: 0, label: 'Every level' }];
  for (let n = 1; n < depth; n += 1)
    choices.push({ value: n, label: n === 1 ? 'Level 1 only' : `Levels 1 to ${n}` });
  return choices;
}

/** A phase indented two spaces per level below the top (spaces that a list does not collapse). */
export function phaseOptionLabel(phase: PhaseOption): string {
  return '\u00a0\u00a0'.repeat(Math.max(0, phase.level - 1)) + phase.name;
}

export function resourceOptionLabel(resource: ResourceOption): string {
  return `${resource.name} (${resource.tasks})`;
}

export function TaskFilterPopover(props: TaskFilterPopoverProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const f = props.filter;
  const active = isTaskFilterActive(f) || props.resourceUid !== '';
  const set = (patch: Partial<TaskFilter>) => props.onChange({ ...f, ...patch });

  useEffect(() => {
    if (!open) return undefined;
    box.current?.querySelector<HTMLElement>('input, select')?.focus();
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!box.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
      button.current?.focus();
    };
    window.addEventListener('pointerdown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  return (
    <span class="vr-taskfilter">
      <button
        ref={button}
        type="button"
        class="vr-btn vr-btn-compact"
        title="Critical tasks, a phase or outline levels, and a date window"
        aria-expanded={open ? 'true' : 'false'}
        onClick={() => setOpen((wasOpen) => !wasOpen)}
      >
        {active && <span class="vr-taskfilter-dot" aria-hidden="true" />}
        Filter
        <ChevronDownIcon />
      </button>
      {open && (
        <div class="vr-taskfilter-pop" role="group" aria-label="Filter tasks" ref={box}>
          <label class="vr-taskfilter-check">
            <input
              type="checkbox"
              checked={f.criticalOnly}
              onChange={(e) => set({ criticalOnly: e.currentTarget.checked })}
            />
            Critical tasks only
          </label>
          {props.resources.length > 0 && (
            <label>
              <span>Show tasks for</span>
              <select
                class="vr-field"
                value={props.resourceUid}
                onChange={(e) => props.onResource(e.currentTarget.value)}
              >
                <option value="">Everyone</option>
                {props.resources.map((resource) => (
                  <option key={resource.uid} value={resource.uid}>
                    {resourceOptionLabel(resource)}
                  </option>
                ))}
              </select>
            </label>
          )}
          {props.phases.length > 0 && (
            <label>
              <span>Phase</span>
              <select
                class="vr-field"
                value={f.phaseId}
                onChange={(e) => set({ phaseId: e.currentTarget.value })}
              >
                <option value="">Every phase</option>
                {props.phases.map((phase) => (
                  <option key={phase.id} value={phase.id}>
                    {phaseOptionLabel(phase)}
                  </option>
                ))}
              </select>
            </label>
          )}
          {props.depth > 1 && (
            <label>
              <span>Outline levels</span>
              <select
                class="vr-field"
                value={String(f.maxLevel)}
                onChange={(e) => set({ maxLevel: Number(e.currentTarget.value) })}
              >
                {outlineLevelChoices(props.depth).map((choice) => (
                  <option key={choice.value} value={String(choice.value)}>
                    {choice.label}
                  </option>
                ))}
              </select>
            </label>
          )}
          <fieldset>
            <legend>Dates</legend>
            <span class="vr-taskfilter-dates">
              <input
                class="vr-field"
                type="date"
                aria-label="Tasks from"
                value={f.from}
                onInput={(e) => set({ from: e.currentTarget.value })}
              />
              to
              <input
                class="vr-field"
                type="date"
                aria-label="Tasks to"
                value={f.to}
                onInput={(e) => set({ to: e.currentTarget.value })}
              />
            </span>
            <span class="vr-taskfilter-note">
              A task is kept when its dates overlap the window; leave a date empty to keep that side open.
            </span>
          </fieldset>
          <button
            type="button"
            class="vr-link-btn vr-taskfilter-clear"
            disabled={!active}
            onClick={() => {
              props.onChange(emptyTaskFilter);
              props.onResource('');
            }}
          >
            Clear all
          </button>
        </div>
      )}
    </span>
  );
}
