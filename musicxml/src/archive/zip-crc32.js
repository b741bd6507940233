// The CRC-32 that a zip archive keeps of every entry (the reflected
// polynomial 0xEDB88320), computed over bytes that come in pieces.

// Four tables of 256: the first for one byte, each other for a byte that
// many places further on, so that a step takes four bytes at a time.
const TABLES = makeTables();

function makeTables() {
  const tables = new Int32Array(256 * 4);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c;
  }
  for (let n = 0; n < 256; n += 1)
    for (let t = 1; t < 4; t += 1) tables[t * 256 + n] = (tables[(t - 1) * 256 + n] >>> 8) ^ tables[tables[(t - 1) * 256 + n] & 0xff];
  return tables;
}

/** The running CRC after `bytes`, from `crc` (0 to begin). */
export function updateCrc32(crc, bytes) {
  let c = ~crc;
  const end = bytes.length;
  const whole = end - (end & 3);
  let i = 0;
  for (; i < whole; i += 4) {
    c ^= bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24);
    c = TABLES[768 + (c & 0xff)] ^ TABLES[512 + ((c >>> 8) & 0xff)] ^ TABLES[256 + ((c >>> 16) & 0xff)] ^ TABLES[c >>> 24];
  }
  for (; i < end; i += 1) c = TABLES[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

/** The CRC-32 of `pieces` (a list of Uint8Arrays, one after another). */
export function crc32(pieces) {
  return pieces.reduce(updateCrc32, 0);
}
