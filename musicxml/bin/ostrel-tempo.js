#!/usr/bin/env node
// ostrel-tempo: the Ostrel Tempo ramp for MusicXML files, over the engine
// compiled to WebAssembly (src/command.js says what it does).
import { runCommand } from '../src/command.js';

process.exitCode = await runCommand(process.argv.slice(2));
