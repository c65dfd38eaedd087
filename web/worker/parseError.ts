// The one error class of reading a plan. The parser raises it for every
// failed parse; the open flows raise it too ("It contains no tasks.").
//
// `refused` tells the two kinds of failure apart: the text itself is not a
// plan (the reader refused it, or it holds no tasks), or something passing
// failed on the way (the worker stopped, the parser was closed, the memory
// could not hold the file). A recovery copy is given up only for the first
// kind: the second may pass.
export type ParseFailure = 'refused' | 'failed';

export class ParseError extends Error {
  readonly failure: ParseFailure;
  constructor(message: string, failure: ParseFailure = 'refused') {
    super(message);
    this.name = 'ParseError';
    this.failure = failure;
  }
  /** The text was read and is not a plan. */
  get refused(): boolean {
    return this.failure === 'refused';
  }
}

/** The kind of failure a refused read is: a file the memory could not hold may read another time. */
export function failureOf(refusal: { passing: boolean }): ParseFailure {
  return refusal.passing ? 'failed' : 'refused';
}

// The message of anything thrown: an error's message, else the value as text.
export function messageOf(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  return String(thrown);
}
