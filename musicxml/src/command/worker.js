// A worker of the command's pool (pool.js): it loads the engine once, then
// does each job it is handed and answers with what the command's own run of
// it would give: { status, stdout, stderr }. A worker hears no signal, so
// it tells the process that runs it of each temporary file it makes, for
// that process to remove on a stopping signal.
import { parentPort } from 'node:worker_threads';

import { failureOf } from './failures.js';
import { guardTemporaryFiles } from './files.js';
import { readEngine, runJob } from './jobs.js';
import { createProgress } from './progress.js';

guardTemporaryFiles((path) => {
  parentPort.postMessage({ temporary: path, made: true });
  return () => parentPort.postMessage({ temporary: path, made: false });
});

const engine = readEngine();
const quiet = createProgress({ quiet: true });

parentPort.on('message', async (job) => {
  try {
    const stdout = await runJob(job, await engine, quiet);
    parentPort.postMessage({ status: 0, stdout, stderr: '' });
  } catch (error) {
    const { status, message } = failureOf(error);
    parentPort.postMessage({ status, stdout: '', stderr: message });
  }
});
