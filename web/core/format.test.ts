// Writing the core's days and texts in a locale: every style of date, texts
// whose dates are parts, the label pattern the core matches filters by, and
// amounts of money.
import { describe, expect, it } from 'vitest';
import { dayOfIso } from './days';
import { formatCoreText, formatDay, localeDates, formatMoney, type DateStyle } from './format';

const day = dayOfIso('2025-01-05')!; // a Sunday

describe('formatDay', () => {
  it.each([
    ['label', 'Jan 5, 2025'],
    ['weekdayLabel', 'Sun, Jan 5, 2025'],
    ['weekdayMonthDay', 'Sun, Jan 5'],
    ['monthDay', 'Jan 5'],
    ['monthYear', 'January 2025'],
    ['monthShort', 'Jan'],
    ['year', '2025'],
    ['dayOfMonth', '5'],
  ] as [DateStyle, string][])('writes %s as %s in US English', (style, text) => {
    expect(formatDay(day, style, 'en-US')).toBe(text);
  });

  it('writes a text with its dates in the locale', () => {
    const text = ['Must start on: ', { day, style: 'label' as const }, '.'];
    expect(formatCoreText(text, 'en-US')).toBe('Must start on: Jan 5, 2025.');
    expect(formatCoreText(text, 'de-DE')).toBe('Must start on: 5. Jan. 2025.');
    expect(formatCoreText(['{0} stays as typed'], 'en-US')).toBe('{0} stays as typed');
  });

  it('writes money in the given currency and numbers with their decimals', () => {
    const rate = [{ money: 400 }, '/day, ', { number: 1234.567, decimals: 2 }, '%'];
    expect(formatCoreText(rate, 'en-US', 'USD')).toBe('$400.00/day, 1,234.57%');
    expect(formatCoreText(rate, 'en-US', null)).toBe('400.00/day, 1,234.57%');
    expect(formatCoreText(rate, 'de-DE', 'EUR')).toBe('400,00\u00a0€/day, 1.234,57%');
  });
});

describe('localeDates', () => {
  it('names the months and the order of a label', () => {
    expect(localeDates('en-US')).toEqual({
      shortMonths: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
      labelPattern: '{month} {day}, {year}',
    });
    const british = localeDates('en-GB');
    expect(british.labelPattern).toBe('{day} {month} {year}');
    expect(british.shortMonths[8]).toBe('Sept');
  });
});

describe('formatMoney', () => {
  it.each([
    [1234.5, 'USD', '$1,234.50'],
    [1234.5, 'eur', '€1,234.50'],
    [1234.5, null, '1,234.50'],
    [-3, 'not a code', '-3.00'],
    [12, 'XYZ', '12.00'],
  ])('%s %s is %s', (amount, currency, text) => {
    expect(formatMoney(amount, currency, 'en-US')).toBe(text);
  });
});
