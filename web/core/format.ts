// How the page writes the core's dates and amounts, in the user's locale.
//
// The core answers days (days since 1970-01-01) and texts whose dates are
// left as parts ({day, style}); this module writes them with Intl. A day is
// written as the UTC calendar day it names, so no time zone and no daylight
// saving change can move it to the day before or after.
import type { Day } from './days';

/** How a date is written (examples in US English). */
export type DateStyle =
  | 'label' // Jan 5, 2025
  | 'weekdayLabel' // Sun, Jan 5, 2025
  | 'weekdayMonthDay' // Sun, Jan 5
  | 'monthDay' // Jan 5
  | 'monthYear' // January 2025
  | 'monthShort' // Jan
  | 'year' // 2025
  | 'dayOfMonth'; // 5

/** A text of the core: literal parts, and dates and amounts to write. */
export type CoreText = (
  string | { day: Day; style: DateStyle } | { money: number } | { number: number; decimals: number }
)[];

const styleOptions: Record<DateStyle, Intl.DateTimeFormatOptions> = {
  label: { month: 'short', day: 'numeric', year: 'numeric' },
  weekdayLabel: { weekday: 'short', month: 'short', day: 'numeric', year: 'numeric' },
  weekdayMonthDay: { weekday: 'short', month: 'short', day: 'numeric' },
  monthDay: { month: 'short', day: 'numeric' },
  monthYear: { month: 'long', year: 'numeric' },
  monthShort: { month: 'short' },
  year: { year: 'numeric' },
  dayOfMonth: { day: 'numeric' },
};

const formats = new Map<string, Intl.DateTimeFormat>();

function formatOf(style: DateStyle, locale: string | undefined): Intl.DateTimeFormat {
  const key = `${locale ?? ''}|${style}`;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { ...styleOptions[style], timeZone: 'UTC' });
    formats.set(key, format);
  }
  return format;
}

/**
 * Builds every date format of a locale ahead of use: the first format an
 * engine builds loads its locale data, which costs the first screen that
 * writes a date milliseconds it should not wait for.
 */
export function prepareDateFormats(locale?: string): void {
  for (const style of Object.keys(styleOptions) as DateStyle[]) formatOf(style, locale);
  localeDates(locale);
}

const msPerDay = 86_400_000;

/** A day written in a style of the locale (the page's default locale when none is given). */
export function formatDay(day: Day, style: DateStyle = 'label', locale?: string): string {
  return formatOf(style, locale).format(new Date(day * msPerDay));
}

/** A local date (a local midnight, say) written by the calendar day it falls on. */
export function formatDateLabel(date: Date, locale?: string): string {
  const utc = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate());
  return formatOf('label', locale).format(new Date(utc));
}

/**
 * A text of the core with its dates and amounts written; money in `currency`
 * (a plain number with two decimals without a valid one).
 */
export function formatCoreText(text: CoreText, locale?: string, currency?: string | null): string {
  let out = '';
  for (const part of text) {
    if (typeof part === 'string') out += part;
    else if ('day' in part) out += formatDay(part.day, part.style, locale);
    else if ('money' in part) out += formatMoney(part.money, currency, locale);
    else out += formatNumber(part.number, part.decimals, locale);
  }
  return out;
}

/**
 * How a date label reads in a locale: its short month names and the order
 * of its parts, for the core to match a filter against labels it writes
 * itself (the Constraint column).
 */
export interface LocaleDates {
  shortMonths: string[];
  labelPattern: string;
}

const localeDatesByLocale = new Map<string, LocaleDates>();

export function localeDates(locale?: string): LocaleDates {
  const key = locale ?? '';
  let dates = localeDatesByLocale.get(key);
  if (!dates) {
    dates = readLocaleDates(locale);
    localeDatesByLocale.set(key, dates);
  }
  return dates;
}

function readLocaleDates(locale: string | undefined): LocaleDates {
  const shortMonths: string[] = [];
  for (let month = 0; month < 12; month += 1) {
    const part = formatOf('label', locale)
      .formatToParts(new Date(Date.UTC(2001, month, 21)))
      .find((p) => p.type === 'month');
    shortMonths.push(part?.value ?? '');
  }
  const labelPattern = formatOf('label', locale)
    .formatToParts(new Date(Date.UTC(2001, 0, 21)))
    .map((p) =>
      p.type === 'month' ? '{month}' : p.type === 'day' ? '{day}' : p.type === 'year' ? '{year}' : p.value,
    )
    .join('');
  return { shortMonths, labelPattern };
}

const moneyFormats = new Map<string, Intl.NumberFormat>();

let knownCurrencies: Set<string> | null = null;

/** Whether Intl knows the code as a currency (any three letters pass its own check). */
function isKnownCurrency(code: string): boolean {
  if (!/^[A-Z]{3}$/.test(code)) return false;
  knownCurrencies ??= new Set(Intl.supportedValuesOf('currency'));
  return knownCurrencies.has(code);
}

/**
 * An amount of money in a currency (an ISO 4217 code; none, or a code that is
 * no currency, writes the plain number with two decimals).
 */
export function formatMoney(amount: number, currency: string | null | undefined, locale?: string): string {
  const upper = currency ? currency.toUpperCase() : '';
  const code = isKnownCurrency(upper) ? upper : '';
  const key = `${locale ?? ''}|${code}`;
  let format = moneyFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(
      locale,
      code
        ? { style: 'currency', currency: code }
        : { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: true },
    );
    moneyFormats.set(key, format);
  }
  return format.format(amount);
}

const numberFormats = new Map<string, Intl.NumberFormat>();

/** A number with at most `decimals` decimals, in the locale. */
export function formatNumber(value: number, decimals: number, locale?: string): string {
  const key = `${locale ?? ''}|${decimals}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, { maximumFractionDigits: decimals });
    numberFormats.set(key, format);
  }
  return format.format(value);
}
