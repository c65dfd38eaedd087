// Writing the core's days and texts in a locale: every style of date, texts
// whose dates are parts, the label pattern the core matches filters by, and
// amounts of money.
import { describe, expect, it, vi } from 'vitest';
import { dayOfIso } from './days';
import {
  formatCoreText,
  formatDay,
  localeDates,
  formatMoney,
  prepareDateFormats,
  type DateStyle,
} from './format';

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

describe('prepareDateFormats', () => {
  it('leaves nothing to build when a screen first writes dates of the locale', () => {
    prepareDateFormats('fr-CA');
    const built = vi.spyOn(Intl, 'DateTimeFormat');
    try {
      const styles: DateStyle[] = [
        'label',
        'weekdayLabel',
        'weekdayMonthDay',
        'monthDay',
        'monthYear',
        'monthShort',
        'year',
        'dayOfMonth',
      ];
      const texts = styles.map((style) => formatDay(day, style, 'fr-CA'));
      expect(texts[0]).toBe('5 janv. 2025');
      expect(localeDates('fr-CA').shortMonths[0]).toBe('janv.');
      expect(built).not.toHaveBeenCalled();
      // Another locale is built on its first use.
      formatDay(day, 'label', 'it-IT');
      expect(built).toHaveBeenCalled();
    } finally {
      built.mockRestore();
    }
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
