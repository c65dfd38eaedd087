import { describe, expect, it } from 'vitest';
import { decodeScheduleText } from './decodeScheduleText';

const bytes = (...values: number[]) => new Uint8Array(values);
const utf16le = (text: string) => {
  const out: number[] = [];
  for (let i = 0; i < text.length; i++) out.push(text.charCodeAt(i) & 0xff, text.charCodeAt(i) >> 8);
  return out;
};
const utf16be = (text: string) => {
  const out: number[] = [];
  for (let i = 0; i < text.length; i++) out.push(text.charCodeAt(i) >> 8, text.charCodeAt(i) & 0xff);
  return out;
};
const utf8 = (text: string) => [...new TextEncoder().encode(text)];

describe('decodeScheduleText', () => {
  it.each([
    ['UTF-16LE with mark', bytes(0xff, 0xfe, ...utf16le('<Name>Café</Name>')), '<Name>Café</Name>'],
    ['UTF-16BE with mark', bytes(0xfe, 0xff, ...utf16be('<Name>Café</Name>')), '<Name>Café</Name>'],
    ['UTF-16LE keeps a second mark as text', bytes(0xff, 0xfe, ...utf16le('\ufeffa')), '\ufeffa'],
    ['UTF-16LE lone surrogate', bytes(0xff, 0xfe, 0x3d, 0xd8, 0x78, 0x00), '\ufffdx'],
    ['UTF-8 with mark', bytes(0xef, 0xbb, 0xbf, ...utf8('<a>é</a>')), '<a>é</a>'],
    ['UTF-8 without mark', bytes(...utf8('<a>é</a>')), '<a>é</a>'],
    ['a single FF byte', bytes(0xff), '\ufffd'],
    ['a slice that cuts a character', bytes(...utf8('ab€').slice(0, 4)), 'ab\ufffd'],
    ['empty', bytes(), ''],
  ])('%s', (_label, input, expected) => {
    expect(decodeScheduleText(input)).toBe(expected);
    expect(decodeScheduleText(input.buffer)).toBe(expected);
  });
});
