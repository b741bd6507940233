// What the DOM package alone does with a file: decode it, parse it and
// serialize it back into bytes, as the command must, and nothing else.
//
// node dom-baseline.js FILE
import { readFileSync } from 'node:fs';

import { DOMParser, XMLSerializer } from '@xmldom/xmldom';

const text = new TextDecoder().decode(readFileSync(process.argv[2]));
const doc = new DOMParser().parseFromString(text, 'application/xml');
const bytes = new TextEncoder().encode(new XMLSerializer().serializeToString(doc));
process.stdout.write(`${bytes.length} bytes\n`);
