#!/usr/bin/env -S node --disable-wasm-trap-handler
// ostrel-tempo: the Ostrel Tempo ramp for MusicXML files, over the engine
// compiled to WebAssembly (src/command/main.js says what it does).
//
// Without the trap handler, Node checks the engine's memory accesses in its
// code instead of reserving 10 GB of address space for its memory, so the
// command runs under an address-space limit of the size its files need.
import { runCommand } from '../src/command/main.js';

process.exitCode = await runCommand(process.argv.slice(2));
