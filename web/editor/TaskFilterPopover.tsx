// The task filter: critical tasks, a phase, the upper outline levels and a
// date window, each change applied at once.
import { useEffect, useRef, useState } from 'preact/hooks';
import {
  emptyTaskFilter,
  isTaskFilterActive,
  phaseChoices,
  type PlanRows,
  type TaskFilter,
} from './standIns';

export function TaskFilterPopover(props: {
  plan: PlanRows;
  filter: TaskFilter;
  onChange(filter: TaskFilter): void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const f = props.filter;
  const phases = phaseChoices(props.plan);
  const depth = Math.max(1, ...props.plan.levelOf.values());
  const set = (patch: Partial<TaskFilter>) => props.onChange({ ...f, ...patch });
  useEffect(() => {
    if (!open) return;
    const onPress = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!box.current?.contains(t) && !button.current?.contains(t)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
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
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {isTaskFilterActive(f) && <span class="vr-taskfilter-dot" aria-hidden="true" />}
        Filter
        <svg width="10" height="10" viewBox="0 0 16 16" aria-hidden="true" class="vr-icon">
          <path d="M4 6l4 4 4-4" />
        </svg>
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
          {phases.length > 0 && (
            <label>
              <span>Phase</span>
              <select value={f.phaseId} onChange={(e) => set({ phaseId: e.currentTarget.value })}>
                <option value="">Every phase</option>
                {phases.map((p) => (
                  <option key={p.id} value={p.id}>
                    {'\u00a0\u00a0'.repeat(Math.max(0, p.level - 1))}
                    {p.name}
                  </option>
                ))}
              </select>
            </label>
          )}
          {depth > 1 && (
            <label>
              <span>Outline levels</span>
              <select
                value={String(f.maxLevel)}
                onChange={(e) => set({ maxLevel: Number(e.currentTarget.value) })}
              >
                <option value="0">Every level</option>
                {Array.from({ length: depth - 1 }, (_, i) => i + 1).map((n) => (
                  <option key={n} value={String(n)}>
                    {n === 1 ? 'Level 1 only' : `Levels 1 to ${n}`}
                  </option>
                ))}
              </select>
            </label>
          )}
          <fieldset>
            <legend>Dates</legend>
            <span class="vr-taskfilter-dates">
              <input
                type="date"
                aria-label="Tasks from"
                value={f.from}
                onInput={(e) => set({ from: e.currentTarget.value })}
              />
              to
              <input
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
            class="vr-link"
            disabled={!isTaskFilterActive(f)}
            onClick={() => props.onChange(emptyTaskFilter)}
          >
            Clear all
          </button>
        </div>
      )}
    </span>
  );
}
