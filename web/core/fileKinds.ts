// What kind of schedule file a name (and, where the name does not settle it,
// the first 64 KiB of content) stands for, and the file names Save As and
// the exports suggest. Pure functions of text: the open flow runs them before
// the core has read anything, so they live on the page side.

export type FileKindName = 'xml' | 'xlsx' | 'csv' | 'mpp';

export interface FileKind {
  kind: FileKindName;
  local: boolean;
  extension: string;
  known: boolean;
  primavera?: boolean;
  xmlInside?: boolean;
}

export const cloudFormatExtensions: readonly string[] = [
  '.mpp',
  '.mpt',
  '.mpd',
  '.mpx',
  '.xer',
  '.sdef',
  '.gan',
  '.pod',
  '.planner',
  '.pp',
  '.fts',
  '.gnt',
  '.bk3',
  '.ppx',
  '.cdpx',
  '.cdpz',
  '.pc',
  '.sp',
  '.pep',
  '.schedule_grid',
];
export const localExtensions: readonly string[] = ['.xml'];
export const SNIFF_LENGTH = 65_536;

// The namespace the writer puts on its root element.
export const PROJECT_XML_NAMESPACE = 'http://schemas.microsoft.com/project';

function lastSegment(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? '';
}

export function fileExtension(path: string): string {
  const name = lastSegment(path);
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot).toLowerCase();
}

export function detectFileKind(path: string): FileKind {
  const extension = fileExtension(path);
  switch (extension) {
    case '.xml':
      return { kind: 'xml', local: true, extension, known: true };
    case '.xlsx':
      return { kind: 'xlsx', local: false, extension, known: true };
    case '.csv':
      return { kind: 'csv', local: false, extension, known: true };
    case '.xer':
      return { kind: 'mpp', local: false, extension, known: true, primavera: true };
    case '.pod':
      return { kind: 'mpp', local: false, extension, known: true, xmlInside: true };
    default:
      return { kind: 'mpp', local: false, extension, known: cloudFormatExtensions.includes(extension) };
  }
}

export function needsSniff(kind: FileKind): boolean {
  return kind.local || kind.xmlInside === true;
}

export function isLocalProjectXml(kind: FileKind): boolean {
  return kind.local && kind.extension === '.xml';
}

export interface RootElement {
  localName: string;
  openingTag: string;
}

const NAME = /^[A-Za-z_][A-Za-z0-9_.:-]*/;

export function rootElementOf(text: string): RootElement | null {
  let pos = 0;
  for (;;) {
    const open = text.indexOf('<', pos);
    if (open < 0) return null;
    if (text.startsWith('<?', open)) {
      const end = text.indexOf('?>', open + 2);
      if (end < 0) return null;
      pos = end + 2;
    } else if (text.startsWith('<!--', open)) {
      const end = text.indexOf('-->', open + 4);
      if (end < 0) return null;
      pos = end + 3;
    } else if (text.startsWith('<!', open)) {
      const close = text.indexOf('>', open + 2);
      if (close < 0) return null;
      const bracket = text.indexOf('[', open + 2);
      if (bracket >= 0 && bracket < close) {
        const endOfSubset = text.indexOf(']', bracket + 1);
        if (endOfSubset < 0) return null;
        const after = text.indexOf('>', endOfSubset + 1);
        if (after < 0) return null;
        pos = after + 1;
      } else {
        pos = close + 1;
      }
    } else {
      const name = NAME.exec(text.slice(open + 1, open + 1 + 256))?.[0];
      if (!name) return null;
      const close = text.indexOf('>', open + 1);
      return {
        localName: name.slice(name.lastIndexOf(':') + 1),
        openingTag: close < 0 ? text.slice(open) : text.slice(open, close + 1),
      };
    }
  }
}

export function refineFileKind(kind: FileKind, text: string): FileKind {
  if (kind.xmlInside) {
    const body = (text.startsWith('\ufeff') ? text.slice(1) : text).trimStart();
    if (body.startsWith('<') && rootElementOf(body)?.localName === 'Project') return { ...kind, local: true };
    return kind;
  }
  if (!kind.local) return kind;
  const root = rootElementOf(text);
  if (!root || root.openingTag.includes(PROJECT_XML_NAMESPACE)) return kind;
  if (root.localName === 'APIBusinessObjects') return { ...kind, local: false, primavera: true };
  if (root.localName === 'project') return { ...kind, local: false };
  return kind;
}

function baseName(path: string): string {
  const name = lastSegment(path);
  const extension = fileExtension(name);
  return extension ? name.slice(0, name.length - extension.length) : name;
}

export function xmlFileName(name: string): string {
  return `${baseName(name) || 'schedule'}.xml`;
}

export function saveFileName(name: string, kind: FileKind): string {
  if (kind.extension === '.xml' && !kind.local) return `${baseName(name)} (Microsoft Project).xml`;
  return xmlFileName(name);
}

export function csvFileName(name: string): string {
  return `${baseName(name)}.csv`;
}

export function comparisonCsvFileName(a: string, b: string): string {
  return `${baseName(a)} compared with ${baseName(b)}.csv`;
}

export function exportFileName(name: string, extension: 'pdf' | 'png'): string {
  return `${baseName(name)}.${extension}`;
}
