// realize's benchmark (scripts/bench-realize):
//   1. realize against show on the large score (MuseScore's Fugue_1 to
//      MEASURES measures and PARTS parts, as scripts/bench-musicxml builds
//      it): RUNS runs of each, in turns, timed with /usr/bin/time (wall time
//      and peak memory); the ratio is the median of the runs' own ratios;
//   2. realize over a corpus of real scores (MuseScore's demo scores as
//      MuseScore 3.2, 3.6 and 4.0 export them, COPIES copies of each under
//      names of their own): scores a second with --jobs 1 and with --jobs
//      for every core, and the second against the cores times the first.
// Each run's output is checked: realize of the large score writes it
// unchanged (it writes its tempo only in metronome marks), and every file
// of the corpus is written.
//
// node musicxml/bench/realize.js WORK [MEASURES [PARTS [RUNS [COPIES]]]]
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { basename, join } from 'node:path';
import { Worker } from 'node:worker_threads';

import { COMMAND, exportedDemoScores, musescore } from '../test/helpers.js';

const [work, measures = '2000', parts = '20', runsText = '5', copiesText = '100'] = process.argv.slice(2);
const runs = Number(runsText);
const copies = Number(copiesText);
const cores = availableParallelism();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
mkdirSync(work, { recursive: true });

// One process, timed: [seconds, peak kilobytes].
function timed(args) {
  const usage = join(work, 'usage');
  execFileSync('/usr/bin/time', ['-f', '%e %M', '-o', usage, COMMAND, ...args], { stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, NODE_OPTIONS: '' } });
  return readFileSync(usage, 'utf8').trim().split(/\s+/).map(Number);
}

// 1. The large score.
const fugue = musescore('/usr/share/mscore3-3.2/demos/Fugue_1.mscx', join(work, 'Fugue_1.musicxml'));
const large = join(work, 'large.musicxml');
execFileSync(process.execPath, [new URL('./make-large-score.js', import.meta.url).pathname, fugue, large, measures, parts]);
const size = readFileSync(large).length;
console.log(`score: ${measures} measures x ${parts} parts, ${size} bytes; machine: ${cores} cores, load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}, node ${process.version}`);
const shown = [];
const realized = [];
for (let run = 0; run < runs; run += 1) {
  const order = run % 2 ? ['realize', 'show'] : ['show', 'realize'];
  for (const name of order) {
    if (name === 'show') shown.push(timed(['show', large, '--quiet']));
    else {
      rmSync(join(work, 'realized.musicxml'), { force: true });
      realized.push(timed(['realize', large, join(work, 'realized.musicxml'), '--quiet']));
      if (!readFileSync(join(work, 'realized.musicxml')).equals(readFileSync(large))) throw new Error('realize changed the large score, which writes no tempo in words');
    }
  }
}
const ratios = realized.map(([time], i) => time / shown[i][0]);
console.log(`show     ${shown.map(([t, m]) => `${t.toFixed(2)} s ${(m / 1024).toFixed(0)} MB`).join(', ')}; median ${median(shown.map(([t]) => t)).toFixed(2)} s`);
console.log(`realize  ${realized.map(([t, m]) => `${t.toFixed(2)} s ${(m / 1024).toFixed(0)} MB`).join(', ')}; median ${median(realized.map(([t]) => t)).toFixed(2)} s`);
console.log(`realize time / show time: ${median(ratios).toFixed(2)} (at most 1.2: ${median(ratios) <= 1.2 ? 'met' : 'NOT met'}; ${ratios.map((r) => r.toFixed(2)).join(', ')})`);

// 2. The corpus.
const corpus = join(work, 'corpus');
rmSync(corpus, { recursive: true, force: true });
mkdirSync(corpus);
for (const { name, path } of await exportedDemoScores())
  for (let copy = 0; copy < copies; copy += 1) copyFileSync(path, join(corpus, `${name.replace(/\W+/g, '-')}-${copy}.musicxml`));
const files = readdirSync(corpus).map((name) => join(corpus, name));
const bytes = files.reduce((sum, file) => sum + readFileSync(file).length, 0);
function rate(jobs) {
  const out = join(work, `out-${jobs}`);
  const times = [];
  for (let run = 0; run < 3; run += 1) {
    rmSync(out, { recursive: true, force: true });
    mkdirSync(out);
    times.push(timed(['realize', ...files, '--out-dir', out, '--jobs', String(jobs), '--quiet'])[0]);
    const written = readdirSync(out).sort();
    if (written.length !== files.length || written.join() !== files.map((f) => basename(f)).sort().join()) throw new Error(`--jobs ${jobs}: ${written.length} files written of ${files.length}`);
  }
  return files.length / median(times);
}
const one = rate(1);
const all = rate(cores);
console.log(`corpus: ${files.length} scores, ${(bytes / 1024 ** 2).toFixed(1)} MB (MuseScore's ${files.length / copies} demo exports, ${copies} copies each)`);
console.log(`one core: ${one.toFixed(1)} scores/s; ${cores} cores: ${all.toFixed(1)} scores/s`);
console.log(`all cores / (cores x one core): ${(all / (cores * one)).toFixed(2)} (at least 0.8: ${all >= 0.8 * cores * one ? 'met' : 'NOT met'})`);

// 3. Controls, over the same corpus: how far this machine lets work of
// each kind scale with its cores. saxes alone (the parse that realize's
// reader rides on, with nothing kept) in as many worker threads, and
// xmllint, native code, in as many processes.
async function saxesRate(threads) {
  const started = performance.now();
  const shares = Array.from({ length: threads }, (_, i) => files.filter((_, j) => j % threads === i));
  await Promise.all(shares.map((share) => new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./saxes-parse.js', import.meta.url), { workerData: share });
    worker.once('exit', resolve);
    worker.once('error', reject);
  })));
  return files.length / ((performance.now() - started) / 1000);
}
function xmllintRate(processes) {
  const started = performance.now();
  const per = Math.ceil(files.length / processes);
  execFileSync('sh', ['-c', `printf '%s\\n' "$@" | xargs -P ${processes} -n ${per} xmllint --noout`, 'sh', ...files]);
  return files.length / ((performance.now() - started) / 1000);
}
const controls = [['saxes alone, worker threads', saxesRate], ['xmllint --noout, processes', xmllintRate]];
for (const [name, rateOf] of controls) {
  const oneRates = [];
  const allRates = [];
  for (let run = 0; run < 3; run += 1) {
    oneRates.push(await rateOf(1));
    allRates.push(await rateOf(cores));
  }
  const [first, every] = [median(oneRates), median(allRates)];
  console.log(`control, ${name}: one core ${first.toFixed(1)} scores/s; ${cores} cores ${every.toFixed(1)} scores/s; ratio ${(every / (cores * first)).toFixed(2)}`);
}
