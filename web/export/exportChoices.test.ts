import { describe, expect, it } from 'vitest';
import {
  failureText,
  INITIAL_FORM,
  isTableOnly,
  layoutOptionsOf,
  localIsoDate,
  pagesWideLabel,
  type LayoutContext,
} from './exportChoices';

const context: LayoutContext = {
  intent: 'export',
  content: 'table',
  title: 'Office move',
  today: '2024-03-06',
  siteUrl: 'https://www.vendrix.example',
  undrawnBaseline: null,
};

describe('the export choices', () => {
  it('lay out the table alone only for PDF pages, and print always in pages', () => {
    const png = { ...INITIAL_FORM, format: 'png' as const };
    expect(isTableOnly(INITIAL_FORM, 'export', 'table')).toBe(true);
    expect(isTableOnly(png, 'export', 'table')).toBe(false);
    expect(isTableOnly(png, 'print', 'table')).toBe(true);
    expect(layoutOptionsOf(png, context)).toMatchObject({
      output: 'png',
      content: 'chart',
      purpose: 'export',
    });
    expect(layoutOptionsOf(png, { ...context, intent: 'print' })).toMatchObject({
      output: 'pdf',
      content: 'table',
      purpose: 'print',
    });
  });

  it('send empty dates as none and every other choice as it is', () => {
    const form = { ...INITIAL_FORM, from: '2024-03-01', paper: 'A3' as const, pagesWide: 3 };
    expect(layoutOptionsOf(form, { ...context, content: 'chart', totalRows: 40 })).toEqual({
      output: 'pdf',
      paper: 'A3',
      orientation: 'landscape',
      margins: 'normal',
      pagesWide: 3,
      scale: 'auto',
      from: '2024-03-01',
      to: null,
      showDates: true,
      showLinks: true,
      content: 'chart',
      title: 'Office move',
      today: '2024-03-06',
      siteUrl: 'https://www.vendrix.example',
      undrawnBaseline: null,
      purpose: 'export',
      totalRows: 40,
    });
    expect(layoutOptionsOf(form, context, 'print').purpose).toBe('print');
  });

  it('word failures with their cause', () => {
    expect(failureText('copyPng', new Error('The clipboard is busy.'))).toBe(
      'The chart could not be exported. The clipboard is busy.',
    );
    expect(failureText('print', new Error(''))).toBe('The print dialog could not be opened.');
    expect(failureText('exportPdf', undefined)).toBe('The chart could not be exported.');
  });

  it('label the pages wide and write a local date', () => {
    expect([1, 2, 6].map(pagesWideLabel)).toEqual(['1 page wide', '2 pages wide', '6 pages wide']);
    expect(localIsoDate(new Date(2024, 0, 5, 23, 59))).toBe('2024-01-05');
  });
});
