// Project XML of a generated plan: `count` one-day tasks in a chain.
export function generatedPlan(count: number): string {
  const parts = [
    '<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project">',
  ];
  parts.push('<Name>Generated</Name><Tasks>');
  for (let i = 1; i <= count; i += 1) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    parts.push(
      `<Task><UID>${i}</UID><ID>${i}</ID><Name>Task ${i}</Name><OutlineLevel>1</OutlineLevel>`,
      `<Start>2024-02-${day}T08:00:00</Start><Finish>2024-02-${day}T17:00:00</Finish><Duration>PT8H0M0S</Duration>`,
      i > 1
        ? `<PredecessorLink><PredecessorUID>${i - 1}</PredecessorUID><Type>1</Type></PredecessorLink>`
        : '',
      '</Task>',
    );
  }
  parts.push('</Tasks></Project>');
  return parts.join('');
}
