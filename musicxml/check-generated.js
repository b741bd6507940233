// Run before `npm pack`: the package ships the engine and its constants,
// which the native build writes into generated/ and the repository does not
// keep; a package packed without them would be no command at all.
import { statSync } from 'node:fs';

const FILES = ['generated/ostrel-tempo.wasm', 'generated/engine-constants.js'];
const missing = FILES.filter((file) => !statSync(new URL(file, import.meta.url), { throwIfNoEntry: false })?.isFile());
if (missing.length) {
  console.error(`npm pack: ${missing.join(' and ')} not built; build the engine first: cmake --preset native && cmake --build --preset native --target ostrel_tempo_wasm (or scripts/ostrel-tempo --help)`);
  process.exit(1);
}
