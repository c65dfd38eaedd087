// What a bar shows inside the slot the chart gives it, and the tooltip box.
import type { GanttTaskRow, TooltipModel } from './standIns';

const FALLBACK_COLOR = '#3b82f6';

// Below this width a bar's name is written beside it, not inside.
const NAME_INSIDE_PX = 72;
// Below this width the float is written beside the bar, so the name keeps its room.
const FLOAT_INSIDE_PX = 150;

export function BarTemplate({ task, width }: { task: GanttTaskRow; width: number }) {
  const drift = task.$drift;
  const badge =
    typeof drift === 'number' && drift !== 0 ? (
      <span class="vr-bar-drift">{drift > 0 ? `+${drift}d` : `${drift}d`}</span>
    ) : null;
  if (task.type === 'milestone') {
    return (
      <div class="vr-bar-milestone">
        <span class="vr-bar-diamond" style={{ background: task.$color || FALLBACK_COLOR }} />
        <span class="vr-bar-ms-name">{task.text}</span>
      </div>
    );
  }
  if (task.type === 'summary') {
    const inside = width >= NAME_INSIDE_PX;
    return (
      <>
        <div class="vr-bar vr-bar-summary">
          {inside && <span class="vr-bar-name">{task.text}</span>}
          {inside && badge}
        </div>
        {!inside && (
          <span class="vr-bar-outside vr-bar-outside-summary">
            <span class="vr-bar-name">{task.text}</span>
            {badge}
          </span>
        )}
      </>
    );
  }
  const color = task.$color || FALLBACK_COLOR;
  const showFloat = !task.$critical && (task.$float ?? 0) > 0 && task.$floatLabel !== false;
  const inside = width >= NAME_INSIDE_PX;
  const floatInside = width >= FLOAT_INSIDE_PX;
  const floatText = showFloat ? <span class="vr-bar-float">{task.$float}d float</span> : null;
  const outside = !inside || (floatText && !floatInside);
  return (
    <>
      <div class="vr-bar" style={{ background: `${color}b3` }}>
        {task.progress > 0 && (
          <span
            class="vr-bar-fill"
            style={{ width: `var(--vr-gk-progress, ${task.progress}%)`, background: color }}
          />
        )}
        {inside && <span class="vr-bar-name">{task.text}</span>}
        {inside && badge}
        {floatInside && floatText}
      </div>
      {outside && (
        <span class="vr-bar-outside">
          {!inside && <span class="vr-bar-name">{task.text}</span>}
          {!inside && badge}
          {!floatInside && floatText}
        </span>
      )}
    </>
  );
}

export function BarTooltip({ tip }: { tip: TooltipModel }) {
  return (
    <div class="vr-tip" data-testid="bar-tip">
      <div class="vr-tip-title">{tip.title}</div>
      {tip.rows.map((r) => (
        <div class="vr-tip-row" key={r.label}>
          <span>{r.label}</span>
          <span>{r.value}</span>
        </div>
      ))}
      {tip.float && (
        <div class="vr-tip-float" style={{ borderLeftColor: tip.float.color }}>
          <div class="vr-tip-headline">{tip.float.headline}</div>
          <div>{tip.float.detail}</div>
        </div>
      )}
      {tip.note && <div class="vr-tip-note">{tip.note}</div>}
    </div>
  );
}
