// txml ships types its package exports do not point at; the one function the
// comparison uses.
declare module 'txml/txml' {
  export function parse(text: string, options?: Record<string, unknown>): unknown[];
}
