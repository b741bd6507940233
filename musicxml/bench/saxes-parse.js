// A control of realize's benchmark: parse the files handed in as
// workerData with saxes, keeping nothing, as fast as it goes.
import { readFileSync } from 'node:fs';
import { workerData } from 'node:worker_threads';

import { SaxesParser } from 'saxes';

for (const file of workerData) {
  const parser = new SaxesParser();
  let elements = 0;
  parser.on('opentag', () => {
    elements += 1;
  });
  parser.write(readFileSync(file, 'utf8')).close();
  if (elements === 0) throw new Error(`${file}: no elements`);
}
