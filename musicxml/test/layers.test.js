// The folders show the layers, and the imports run one way: a table of
// what each layer may import, checked over every module's import lines. The
// layers below the command are safe in a browser: nothing of theirs comes
// from node:. The page imports the adapter by its package's name alone.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { test } from 'node:test';

import { MUSICXML_DIR, REPO_DIR } from './helpers.js';

const SOURCE = join(MUSICXML_DIR, 'src');

// Each layer: the files it holds (a folder, or files at the top), and the
// layers it may import besides its own.
const LAYERS = {
  base: { files: ['engine-constants.js', 'refusals.js', 'dialog-texts.js', 'ticks.js', 'xml-text.js', 'vocabulary.js', 'search.js'], reaches: [] },
  archive: { folder: 'archive', reaches: ['base'] },
  engine: { folder: 'engine', reaches: ['base'] },
  score: { folder: 'score', reaches: ['base', 'archive'] },
  rules: { files: ['rules.js'], reaches: ['base', 'engine'] },
  written: { folder: 'written', reaches: ['base', 'engine', 'score', 'rules'] },
  midi: { folder: 'midi', reaches: ['base'] },
  facade: { files: ['index.js'], reaches: ['base', 'archive', 'engine', 'score', 'rules', 'written', 'midi'] },
  command: { folder: 'command', reaches: ['base', 'facade'], node: true },
};
// What outside the adapter it may take: its packages, and the generated
// constants beside it.
const PACKAGES = new Set(['saxes', 'fflate', 'midi-file']);

function modulesIn(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return modulesIn(path);
    return entry.name.endsWith('.js') ? [path] : [];
  });
}

const importsOf = (path) => [...readFileSync(path, 'utf8').matchAll(/^\s*(?:import|export)\s[^'"]*?from\s+['"]([^'"]+)['"]/gm)].map((m) => m[1]);

function layerOf(path) {
  const inSource = relative(SOURCE, path);
  for (const [name, layer] of Object.entries(LAYERS))
    if (layer.folder ? inSource.startsWith(`${layer.folder}/`) : layer.files.includes(inSource)) return name;
  return null;
}

test('every module of the adapter is in a layer, and imports only its own layer and those below it', () => {
  const wrong = [];
  for (const path of modulesIn(SOURCE)) {
    const layer = layerOf(path);
    const name = relative(SOURCE, path);
    if (!layer) {
      wrong.push(`${name} is in no layer`);
      continue;
    }
    for (const target of importsOf(path)) {
      if (target.startsWith('node:')) {
        if (!LAYERS[layer].node) wrong.push(`${name} (${layer}, browser-safe) imports ${target}`);
        continue;
      }
      if (!target.startsWith('.')) {
        if (!PACKAGES.has(target)) wrong.push(`${name} imports the package ${target}`);
        continue;
      }
      const resolved = resolve(dirname(path), target);
      if (resolved === join(MUSICXML_DIR, 'generated', 'engine-constants.js') && name === 'engine-constants.js') continue;
      const reached = layerOf(resolved);
      if (reached !== layer && !LAYERS[layer].reaches.includes(reached)) wrong.push(`${name} (${layer}) imports ${relative(SOURCE, resolved)} (${reached ?? 'outside the adapter'})`);
    }
  }
  assert.deepEqual(wrong, []);
});

test('the page imports the adapter by its package\'s name, and nothing of it by path', () => {
  const wrong = [];
  for (const path of modulesIn(join(REPO_DIR, 'web', 'src')))
    for (const target of importsOf(path)) {
      const resolved = target.startsWith('.') ? resolve(dirname(path), target) : null;
      if (resolved && !resolved.startsWith(join(REPO_DIR, 'web', 'src'))) wrong.push(`${relative(REPO_DIR, path)} imports ${target}`);
      if (!resolved && !['ostrel-tempo', 'ostrel-tempo/constants', 'ostrel-tempo-wasm', 'spessasynth_lib'].includes(target)) wrong.push(`${relative(REPO_DIR, path)} imports the package ${target}`);
    }
  assert.deepEqual(wrong, []);
});
