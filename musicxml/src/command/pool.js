// Many files at once: a pool of workers over the cores, each with an engine
// of its own, each taking the next file as it finishes one. The jobs' texts
// come back in the order of the files, whatever the order they end in. A
// worker hears no signal: the pool keeps the temporary files they make, and
// on a stopping signal ends the workers, removes the files, and raises the
// signal again, so that the command ends as it would have.
import { availableParallelism } from 'node:os';
import { Worker } from 'node:worker_threads';

import { removeTemporary } from './files.js';

const STOPPING_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

const WORKER = new URL('./worker.js', import.meta.url);

/**
 * Runs `jobs` on at most `size` workers; gives, for each job in its order,
 * { status, stdout, stderr } as the command's own run of it would, calling
 * `onDone(done, total)` as each ends.
 */
export async function runPool(jobs, { size = availableParallelism(), onDone = () => {} } = {}) {
  const results = new Array(jobs.length);
  let next = 0;
  let done = 0;
  const temporaries = new Set();
  const workers = Array.from({ length: Math.max(1, Math.min(size, jobs.length)) }, () => new Worker(WORKER));
  const stop = async (signal) => {
    uninstall();
    await Promise.all(workers.map((worker) => worker.terminate()));
    for (const path of temporaries) removeTemporary(path);
    process.kill(process.pid, signal);
  };
  const uninstall = () => {
    for (const signal of STOPPING_SIGNALS) process.off(signal, stop);
  };
  for (const signal of STOPPING_SIGNALS) process.on(signal, stop);
  try {
    await Promise.all(workers.map((worker) => new Promise((resolve, reject) => {
      let index = -1;
      const give = () => {
        if (next >= jobs.length) return resolve();
        index = next;
        next += 1;
        worker.postMessage(jobs[index]);
      };
      worker.on('message', (message) => {
        if (message.temporary) {
          if (message.made) temporaries.add(message.temporary);
          else temporaries.delete(message.temporary);
          return;
        }
        results[index] = message;
        done += 1;
        onDone(done, jobs.length);
        give();
      });
      worker.once('error', reject);
      give();
    })));
  } finally {
    uninstall();
    await Promise.all(workers.map((worker) => worker.terminate()));
  }
  return results;
}
