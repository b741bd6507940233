// The table of hostile inputs, made at test time: archives (bombs, overlapping
// entries, lying counts, prototype names), scores (deep nesting, huge texts
// and comments, many measures), texts (control characters shown and
// written), and files (symlinks, modes, signals, long names). Every row runs
// the command as a user does, under a time and an address-space bound, and
// states its status, its message's key words, and the files left after it
// with their modes.
import { test } from 'node:test';

import { ROWS as ARCHIVES } from './hostile/archives.js';
import { ROWS as FILES } from './hostile/files.js';
import { ROWS as SCORES } from './hostile/scores.js';
import { ROWS as TEXTS } from './hostile/texts.js';
import { runRow } from './hostile/run.js';

const TABLE = [
  ['archive', ARCHIVES],
  ['score', SCORES],
  ['text', TEXTS],
  ['file', FILES],
];

for (const [kind, rows] of TABLE)
  for (const row of rows) test(`hostile ${kind}: ${row.name}`, () => runRow(row));
