// The constants that the C++ decides, for the adapter and the page: the note
// values, the tempo range, the after-actions, the host's record calls and the
// records' layouts, and the dialog's texts.
//
// They are generated, not copied: the native build writes them from the
// headers that the module and the engine compile with
// (wasm/write_engine_constants.cpp), as part of the ostrel_tempo_wasm
// target that every script builds before any JavaScript runs, and puts
// them into this package's generated/ folder beside ostrel-tempo.wasm; the
// packed package ships both. A relative import reaches the file alike from
// Node and from the page's esbuild bundle. When it is missing in a clone,
// build the engine first: scripts/ostrel-tempo, or
//   cmake --preset native && cmake --build --preset native --target ostrel_tempo_wasm
//
// This file is the one door to the generated module; the other modules
// import from here, and the page as ostrel-tempo/constants.
export * from '../generated/engine-constants.js';
