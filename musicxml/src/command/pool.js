// Many files at once: a pool of workers over the cores, each with an engine
// of its own, each taking the next file as it finishes one. The jobs' texts
// come back in the order of the files, whatever the order they end in. A
// worker hears no signal: the pool keeps the temporary files they make, and
// on a stopping signal ends the workers, removes the files, and raises the
// signal again, so that the command ends as it would have.
import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { Worker } from 'node:worker_threads';

import { removeTemporary } from './files.js';

const STOPPING_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

const WORKER = new URL('./worker.js', import.meta.url);
// A worker's code space: V8 reserves 128 MB of address space for each
// isolate's code unless told less, and the command's code takes a few.
const CODE_RANGE_MB = 32;
// What a worker takes of the address space: about 140 MB before it reads a
// file, and room for the file it reads.
const WORKER_ADDRESS_SPACE = 384 * 2 ** 20;

/**
 * How many workers the process's address-space limit (ulimit -v) leaves
 * room for, at least one; with no limit, or none to read, as many as asked.
 * Past it, V8 would end the process as it starts a worker.
 */
export function workersRoom(limits = readProcFile('limits'), status = readProcFile('status')) {
  const limit = /^Max address space\s+(\d+)/m.exec(limits ?? '');
  const size = /^VmSize:\s+(\d+) kB/m.exec(status ?? '');
  if (!limit || !size) return Infinity;
  return Math.max(1, Math.floor((Number(limit[1]) - Number(size[1]) * 1024) / WORKER_ADDRESS_SPACE));
}

function readProcFile(name) {
  try {
    return readFileSync(`/proc/self/${name}`, 'utf8');
  } catch {
    return null;
  }
}

/**
 * Runs `jobs` on at most `size` workers (and no more than the address space
 * takes); gives, for each job in its order,
 * { status, stdout, stderr } as the command's own run of it would, calling
 * `onDone(done, total)` as each ends.
 */
export async function runPool(jobs, { size = availableParallelism(), onDone = () => {} } = {}) {
  const results = new Array(jobs.length);
  let next = 0;
  let done = 0;
  const temporaries = new Set();
  const count = Math.max(1, Math.min(size, jobs.length, workersRoom()));
  const workers = Array.from({ length: count }, () => new Worker(WORKER, { resourceLimits: { codeRangeSizeMb: CODE_RANGE_MB } }));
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
