// The zip format's numbers, shared by the reader and the writer: the
// records' signatures and fixed sizes, the fields that saturate when zip64
// holds the value, the flags and methods an .mxl meets, and the blocks of
// an extra field.

export const SIGNATURE = { local: 0x04034b50, central: 0x02014b50, end: 0x06054b50, end64: 0x06064b50, locator64: 0x07064b50 };
// The fixed parts of the records, in bytes.
export const SIZE = { local: 30, central: 46, end: 22, end64: 56, locator64: 20 };
// What a 16-bit or 32-bit field holds when the zip64 record or extra field
// holds the value instead.
export const SATURATED = { short: 0xffff, long: 0xffffffff };
export const ZIP64_EXTRA = 0x0001;
export const FLAG = { encrypted: 0x1, descriptor: 0x8, utf8: 0x800 };
export const METHOD = { stored: 0, deflated: 8 };

/**
 * The blocks of an extra field: [{ id, data }], or null when their lengths
 * do not add up to the field's.
 */
export function extraBlocks(extra) {
  const blocks = [];
  let at = 0;
  while (at + 4 <= extra.length) {
    const length = extra[at + 2] | (extra[at + 3] << 8);
    if (at + 4 + length > extra.length) return null;
    blocks.push({ id: extra[at] | (extra[at + 1] << 8), data: extra.subarray(at + 4, at + 4 + length) });
    at += 4 + length;
  }
  return at === extra.length ? blocks : null;
}
