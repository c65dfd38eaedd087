// How a health score and its findings are named wherever they show: the toolbar's health
// button and the health drawer read the same band and the same count.

export interface ScoreBand {
  label: 'Good' | 'Fair' | 'Needs work';
  /** The band's text (and dot) colour. */
  color: string;
  background: string;
}

export function scoreBand(score: number): ScoreBand {
  if (score >= 80) return { label: 'Good', color: '#16a34a', background: '#dcfce7' };
  if (score >= 60) return { label: 'Fair', color: '#d97706', background: '#fef3c7' };
  return { label: 'Needs work', color: '#dc2626', background: '#fee2e2' };
}

export function findingCountText(count: number): string {
  return count === 1 ? '1 finding' : `${count} findings`;
}
