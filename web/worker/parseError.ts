// The one error class of reading a plan. The parser raises it for every
// failed parse; the open flows raise it too ("It contains no tasks.").
export class ParseError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ParseError';
  }
}

// The message of anything thrown: an error's message, else the value as text.
export function messageOf(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  return String(thrown);
}
