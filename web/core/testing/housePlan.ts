// A small plan the editing tests share: Survey (Mon Mar 3 to Fri Mar 7, 2025) under a
// phase drives Walls (Mar 10-12), and Roof follows Walls; two resources with rates per
// day and per minute, money in US dollars.
import type { FixturePlan } from './planXml';

export const housePlan: FixturePlan = {
  name: 'House',
  currency: 'USD',
  rates: { Ann: { perHour: 50, format: 3 }, Bo: { perHour: 60, format: 1 } },
  tasks: [
    { uid: '1', name: 'Phase', start: '2025-03-03', finish: '2025-03-14', summary: true },
    { uid: '2', name: 'Survey', level: 2, start: '2025-03-03', finish: '2025-03-07', resources: ['Ann'] },
    {
      uid: '3',
      name: 'Walls',
      level: 2,
      start: '2025-03-10',
      finish: '2025-03-12',
      links: [{ from: '2' }],
      resources: ['Ann', 'Bo'],
    },
    { uid: '4', name: 'Roof', level: 2, start: '2025-03-13', finish: '2025-03-14', links: [{ from: '3' }] },
  ],
};
