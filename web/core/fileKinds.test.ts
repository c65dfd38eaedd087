import { describe, expect, it } from 'vitest';
import {
  comparisonCsvFileName,
  csvFileName,
  detectFileKind,
  exportFileName,
  fileExtension,
  needsSniff,
  refineFileKind,
  rootElementOf,
  saveFileName,
  xmlFileName,
  PROJECT_XML_NAMESPACE,
} from './fileKinds';

describe('detectFileKind', () => {
  it.each([
    ['Plan.MPP', { kind: 'mpp', local: false, extension: '.mpp', known: true }],
    ['C:\\plans\\site.xml', { kind: 'xml', local: true, extension: '.xml', known: true }],
    ['/a.b/sheet.xlsx', { kind: 'xlsx', local: false, extension: '.xlsx', known: true }],
    ['export.csv', { kind: 'csv', local: false, extension: '.csv', known: true }],
    ['p6.XER', { kind: 'mpp', local: false, extension: '.xer', known: true, primavera: true }],
    ['box.pod', { kind: 'mpp', local: false, extension: '.pod', known: true, xmlInside: true }],
    ['archive.zip', { kind: 'mpp', local: false, extension: '.zip', known: false }],
    ['.hidden', { kind: 'mpp', local: false, extension: '', known: false }],
    ['folder.d/README', { kind: 'mpp', local: false, extension: '', known: false }],
  ])('%s', (name, expected) => {
    expect(detectFileKind(name)).toEqual(expected);
  });

  it('asks for the first bytes only of local kinds and containers', () => {
    expect(['a.xml', 'a.pod', 'a.mpp', 'a.xer'].map((n) => needsSniff(detectFileKind(n)))).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });
});

describe('refineFileKind', () => {
  const xml = detectFileKind('plan.xml');
  const pod = detectFileKind('plan.pod');
  it.each([
    [
      'Project in the namespace stays local',
      xml,
      `<Project xmlns="${PROJECT_XML_NAMESPACE}">`,
      { local: true },
    ],
    [
      'Primavera XML goes to the cloud',
      xml,
      '<APIBusinessObjects xmlns="x">',
      { local: false, primavera: true },
    ],
    ['lower-case project goes to the cloud', xml, '<project name="a">', { local: false }],
    [
      'lower-case project in the namespace stays',
      xml,
      `<project xmlns="${PROJECT_XML_NAMESPACE}">`,
      { local: true },
    ],
    ['another root stays local', xml, '<Schedule/>', { local: true }],
    ['no root stays local', xml, 'plain text', { local: true }],
    ['a pod holding Project opens locally', pod, '\ufeff  <?xml version="1.0"?><Project>', { local: true }],
    ['a pod holding other bytes stays cloud', pod, 'PK\u0003\u0004', { local: false }],
    ['a pod with a prefixed Project root opens locally', pod, '<p:Project xmlns:p="x">', { local: true }],
  ])('%s', (_label, kind, text, expected) => {
    expect(refineFileKind(kind, text)).toMatchObject(expected);
  });

  it('leaves cloud kinds alone', () => {
    const mpp = detectFileKind('a.mpp');
    expect(refineFileKind(mpp, '<Project>')).toBe(mpp);
  });
});

describe('rootElementOf', () => {
  it('skips a declaration, comments and a document type with an internal subset', () => {
    const text =
      '<?xml version="1.0"?>\n<!-- <Fake> -->\n<!DOCTYPE p:Project [ <!ENTITY a "x>y"> ]>\n<p:Project a="1">';
    expect(rootElementOf(text)).toEqual({ localName: 'Project', openingTag: '<p:Project a="1">' });
  });
  it.each([
    ['an unclosed comment', '<!-- never ends'],
    ['an unclosed declaration', '<?xml version="1.0"'],
    ['no element', 'just text'],
    ['a bad name', '<1abc>'],
  ])('gives nothing for %s', (_label, text) => {
    expect(rootElementOf(text)).toBeNull();
  });
  it('takes the opening tag to the end when it is not closed', () => {
    expect(rootElementOf('<Project xmlns="a')).toEqual({
      localName: 'Project',
      openingTag: '<Project xmlns="a',
    });
  });
});

describe('file names', () => {
  it('suggests names for Save As and exports', () => {
    const primavera = refineFileKind(detectFileKind('site.xml'), '<APIBusinessObjects>');
    expect(saveFileName('C:\\jobs\\site.xml', primavera)).toBe('site (Microsoft Project).xml');
    expect(saveFileName('plan.mpp', detectFileKind('plan.mpp'))).toBe('plan.xml');
    expect(saveFileName('plan.xml', detectFileKind('plan.xml'))).toBe('plan.xml');
    expect(xmlFileName('.xml')).toBe('.xml.xml');
    expect(xmlFileName('dir/')).toBe('schedule.xml');
    expect(csvFileName('a/b.v2.xml')).toBe('b.v2.csv');
    expect(comparisonCsvFileName('april.xml', 'march.mpp')).toBe('april compared with march.csv');
    expect(exportFileName('plan.xml', 'pdf')).toBe('plan.pdf');
    expect(fileExtension('a/b.c/README')).toBe('');
  });
});
