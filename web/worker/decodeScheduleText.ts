// The bytes of a schedule file as text. The byte-order mark chooses the
// encoding (FF FE: UTF-16 little-endian, FE FF: UTF-16 big-endian, anything
// else UTF-8 with a leading EF BB BF dropped). Decoding never fails: malformed
// sequences and lone surrogates become U+FFFD. The core decodes file bytes by
// the same rules (core/src/xml/text_decoding.h), so both see the same characters.

export function decodeScheduleText(bytes: Uint8Array | ArrayBuffer): string {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (view.length >= 2) {
    const [b0, b1] = [view[0], view[1]];
    // After the mark the rest is decoded as it stands: a second mark is text.
    if (b0 === 0xff && b1 === 0xfe)
      return new TextDecoder('utf-16le', { ignoreBOM: true }).decode(view.subarray(2));
    if (b0 === 0xfe && b1 === 0xff)
      return new TextDecoder('utf-16be', { ignoreBOM: true }).decode(view.subarray(2));
  }
  return new TextDecoder('utf-8').decode(view);
}
