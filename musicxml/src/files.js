// Reading IN and writing OUT for the command, with messages that name the
// user's paths (never a temporary file's) and say what is wrong in words:
// "it is a folder", "no such folder", "permission denied", "read-only".
// OUT is written through a temporary file beside it and a rename, so it is
// either the whole new file or untouched, and nothing is left behind.
import { closeSync, fsyncSync, openSync, readFileSync, renameSync, statSync, unlinkSync, writeSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

import { refuse } from './errors.js';

// What stands at a path: 'folder', 'file', 'missing', or 'blocked' when a
// file stands where a folder of the path should be.
function kindOf(path) {
  try {
    return statSync(path).isDirectory() ? 'folder' : 'file';
  } catch (error) {
    return error.code === 'ENOTDIR' ? 'blocked' : 'missing';
  }
}

// The words of a system error without its code, call and path:
// "EBUSY: resource busy or locked, open '/x'" gives "resource busy or locked".
function systemWords(error) {
  const match = /^[A-Z0-9_]+: ([^,]+)/.exec(String(error && error.message));
  return match ? match[1] : String(error && (error.code || error.message));
}

/** Why `path` cannot be read, from the error's code. */
export function readFailure(path, error, kind = 'file') {
  const code = error && error.code;
  if (code === 'EISDIR' || kind === 'folder') return `cannot read ${path}: it is a folder, not a score file`;
  if (code === 'ENOENT' || code === 'ENOTDIR') return `cannot read ${path}: no such file`;
  if (code === 'EACCES' || code === 'EPERM') return `cannot read ${path}: permission denied`;
  return `cannot read ${path}: ${systemWords(error)}`;
}

function folderName(folder) {
  return folder === '.' ? 'the current folder' : folder;
}

/**
 * Why `path` cannot be written, from the error's code and what stands at
 * its folder (`folderKind`, as kindOf tells it).
 */
export function writeFailure(path, error, folderKind) {
  const code = error && error.code;
  const folder = dirname(path);
  if (folderKind === 'missing') return `cannot write ${path}: no such folder ${folder}`;
  if (folderKind === 'file' || folderKind === 'blocked' || code === 'ENOTDIR') return `cannot write in ${folderName(folder)}: not a folder`;
  if (code === 'EISDIR') return `cannot write ${path}: it is a folder; OUT names the file to write`;
  if (code === 'EACCES' || code === 'EPERM') return `cannot write in ${folderName(folder)}: permission denied`;
  if (code === 'EROFS') return `cannot write in ${folderName(folder)}: read-only`;
  // A folder that is there but takes no new file, such as /proc.
  if (code === 'ENOENT') return `cannot write in ${folderName(folder)}: permission denied (it takes no new files)`;
  if (code === 'ENOSPC') return `cannot write ${path}: no space left on the disk`;
  if (code === 'EDQUOT') return `cannot write ${path}: disk quota exceeded`;
  return `cannot write ${path}: ${systemWords(error)}`;
}

/** IN's bytes, or a refusal that says why they cannot be read. */
export function readInput(path) {
  try {
    return readFileSync(path);
  } catch (error) {
    return refuse(readFailure(path, error, kindOf(path)));
  }
}

function temporaryPath(path, what = 'tmp') {
  return join(dirname(path), `.${basename(path)}.${process.pid}.${Date.now()}.${what}`);
}

function removeQuietly(path) {
  try {
    unlinkSync(path);
  } catch {
    // It was never made, or the rename took it.
  }
}

/**
 * Checks, before any work, that `path` can be written: it is no folder, and
 * a file can be made beside it (one is made and removed again).
 */
export function checkOutput(path) {
  if (kindOf(path) === 'folder') refuse(`cannot write ${path}: it is a folder; OUT names the file to write`);
  const probe = temporaryPath(path, 'probe');
  try {
    closeSync(openSync(probe, 'wx'));
  } catch (error) {
    refuse(writeFailure(path, error, kindOf(dirname(path))));
  }
  removeQuietly(probe);
}

/**
 * Writes `pieces` (a Uint8Array, or a list of them written one after
 * another) as `path`: into a temporary file beside it, synced, then renamed
 * over it. `onProgress(done, total)` follows the bytes written.
 */
export function writeAtomically(path, pieces, { mode, onProgress } = {}) {
  const list = Array.isArray(pieces) ? pieces : [pieces];
  const total = list.reduce((sum, piece) => sum + piece.length, 0);
  const temporary = temporaryPath(path);
  let fd;
  try {
    fd = openSync(temporary, 'wx', mode ?? 0o644);
    let done = 0;
    for (const piece of list) {
      let written = 0;
      while (written < piece.length) written += writeSync(fd, piece, written, piece.length - written);
      done += piece.length;
      if (onProgress) onProgress(done, total);
    }
    fsyncSync(fd);
    closeSync(fd);
    fd = undefined;
    renameSync(temporary, path);
  } catch (error) {
    if (fd !== undefined) {
      try {
        closeSync(fd);
      } catch {
        // The write's own error is the one to tell.
      }
    }
    removeQuietly(temporary);
    refuse(writeFailure(path, error, kindOf(dirname(path))));
  }
}
