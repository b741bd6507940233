// Reading IN and writing OUT for the command, with messages that name the
// user's paths (never a temporary file's) and say what is wrong in words:
// "it is a folder", "no such folder", "permission denied", "read-only".
//
// OUT is written through a temporary file beside it and a rename, so it is
// either the whole new file or untouched, and nothing is left behind: not
// on an error, and not on SIGINT, SIGTERM or SIGHUP either: the temporary
// file is removed and the signal raised again, so that the command ends by
// it as it does before and after writing, as signal-exit does. An OUT that is a symbolic link
// stays one: the file at the end of its links takes the new bytes, as an
// editor writes through a link, for a link says that its name is that file.
// OUT keeps the permissions of the file it replaces; a new OUT takes IN's,
// which the umask may narrow but nothing widens.
import { randomBytes } from 'node:crypto';
import {
  closeSync,
  fchmodSync,
  fsync,
  lstatSync,
  openSync,
  readFileSync,
  readlinkSync,
  realpathSync,
  renameSync,
  statSync,
  unlinkSync,
  writev,
} from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';

import { refuseFile } from './failures.js';

// The longest file name, in bytes, that Linux's file systems take (NAME_MAX).
const NAME_BYTES = 255;
// The links followed before a chain of them is taken for a loop, as the
// kernel counts them.
const MOST_LINKS = 40;
// The permission bits of a mode: a score file has no set-id or sticky bit.
const PERMISSIONS = 0o777;
// Permissions for a new OUT when IN's cannot be read: the owner's only.
const PRIVATE = 0o600;
// Bytes handed to one write: a few MB, so that a signal is handled and the
// progress moves between two writes; and the most buffers in one (IOV_MAX).
const WRITE_BYTES = 4 * 1024 * 1024;
const WRITE_BUFFERS = 1024;
// The signals that end the command while a temporary file exists, after
// it is removed.
const STOPPING_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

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
  if (code === 'ENAMETOOLONG') return `cannot write ${path}: its name is too long (a file name takes at most ${NAME_BYTES} bytes)`;
  if (code === 'ELOOP') return `cannot write ${path}: its symbolic links run in a loop`;
  return `cannot write ${path}: ${systemWords(error)}`;
}

/** IN's bytes, or a refusal that says why they cannot be read. */
export function readInput(path) {
  try {
    return readFileSync(path);
  } catch (error) {
    return refuseFile(readFailure(path, error, kindOf(path)));
  }
}

/**
 * The permissions of the file at `path`, for a new OUT made from it; the
 * owner's only if it cannot be told (it is gone since it was read).
 */
export function readPermissions(path) {
  return currentPermissions(path) ?? PRIVATE;
}

function systemError(code) {
  return Object.assign(new Error(code), { code });
}

function isLink(path) {
  try {
    return lstatSync(path).isSymbolicLink();
  } catch {
    return false;
  }
}

/**
 * The file that writing `path` replaces: `path` itself, or, when it is a
 * symbolic link, the file at the end of its chain of links (which need not
 * exist yet). Each link is read from its folder's real place, as the
 * kernel follows it, so that a ".." in it goes where the kernel goes.
 */
export function linkTarget(path) {
  let current = path;
  for (let links = 0; isLink(current); links += 1) {
    if (links === MOST_LINKS) refuseFile(writeFailure(path, systemError('ELOOP')));
    current = resolve(realpathSync(dirname(current)), readlinkSync(current));
  }
  return current;
}

// The start of `name` that takes at most `bytes` bytes of UTF-8, cut
// between two characters, never inside one.
function cutName(name, bytes) {
  const encoded = Buffer.from(name);
  if (encoded.length <= bytes) return name;
  let end = bytes;
  while (end > 0 && (encoded[end] & 0xc0) === 0x80) end -= 1;
  return encoded.subarray(0, end).toString();
}

/**
 * A hidden name beside `path` for a file of the command's own (`what`:
 * 'tmp' or 'probe'), unique to this process and call, and no longer than a
 * file name can be, for any name that `path` can have: OUT's name is cut to
 * leave room for the rest.
 */
export function temporaryPath(path, what = 'tmp') {
  const tail = `.${process.pid}.${randomBytes(4).toString('hex')}.${what}`;
  const head = cutName(basename(path), NAME_BYTES - 1 - Buffer.byteLength(tail));
  return join(dirname(path), `.${head}${tail}`);
}

function removeQuietly(path) {
  try {
    unlinkSync(path);
  } catch {
    // It was never made, or the rename took it.
  }
}

function closeQuietly(fd) {
  if (fd === undefined) return;
  try {
    closeSync(fd);
  } catch {
    // The write's own error is the one to tell.
  }
}

/**
 * Checks, before any work, that `path` can be written: it is no folder, its
 * name is one a file can have, and a file can be made beside it (one is
 * made and removed again), or beside the file that its links end at.
 */
export function checkOutput(path) {
  const target = linkTarget(path);
  if (kindOf(target) === 'folder') refuseFile(`cannot write ${target}: it is a folder; OUT names the file to write`);
  if (Buffer.byteLength(basename(target)) > NAME_BYTES) refuseFile(writeFailure(target, systemError('ENAMETOOLONG')));
  const probe = temporaryPath(target, 'probe');
  try {
    closeSync(openSync(probe, 'wx'));
  } catch (error) {
    refuseFile(writeFailure(target, error, kindOf(dirname(target))));
  }
  removeQuietly(probe);
}

/**
 * Installs handlers that remove `temporary` on a stopping signal and then
 * raise the signal again, with the handlers gone, so that it ends the
 * command as it would have without them; gives the function that removes
 * them. Without them a signal ends the command at once, with nothing to
 * remove.
 */
function removeOnSignal(temporary) {
  return guardTemporary(temporary);
}

// How a temporary file is guarded: by this process's signal handlers, or,
// in a worker (which hears no signal), by the process that runs it.
let guardTemporary = removeOnStoppingSignal;

/**
 * Has `guard(temporary)` guard each temporary file from now on: it is
 * called before the file is made and gives the function that ends the
 * guard, called once the file is gone or renamed.
 */
export function guardTemporaryFiles(guard) {
  guardTemporary = guard;
}

/** Removes `path` if it is there, quietly. */
export function removeTemporary(path) {
  removeQuietly(path);
}

function removeOnStoppingSignal(temporary) {
  const uninstall = () => {
    for (const signal of STOPPING_SIGNALS) process.off(signal, stop);
  };
  function stop(signal) {
    removeQuietly(temporary);
    uninstall();
    process.kill(process.pid, signal);
  }
  for (const signal of STOPPING_SIGNALS) process.on(signal, stop);
  return uninstall;
}

/**
 * `pieces` in batches to write, each at most WRITE_BYTES and WRITE_BUFFERS
 * long: small pieces together, a large one split across batches.
 */
function* batchesOf(pieces) {
  let batch = [];
  let size = 0;
  for (const piece of pieces) {
    for (let at = 0; at < piece.length;) {
      const part = piece.subarray(at, at + WRITE_BYTES - size);
      batch.push(part);
      size += part.length;
      at += part.length;
      if (size === WRITE_BYTES || batch.length === WRITE_BUFFERS) {
        yield batch;
        batch = [];
        size = 0;
      }
    }
  }
  if (batch.length) yield batch;
}

function writevAsync(fd, buffers) {
  return new Promise((done, fail) => writev(fd, buffers, (error, written) => (error ? fail(error) : done(written))));
}

function fsyncAsync(fd) {
  return new Promise((done, fail) => fsync(fd, (error) => (error ? fail(error) : done())));
}

// `buffers` without their first `count` bytes.
function dropBytes(buffers, count) {
  const rest = [];
  let left = count;
  for (const buffer of buffers) {
    if (left >= buffer.length) left -= buffer.length;
    else {
      rest.push(left ? buffer.subarray(left) : buffer);
      left = 0;
    }
  }
  return rest;
}

/** Writes every byte of `buffers` at `fd`'s place, however short a write falls. */
async function writeBatch(fd, buffers) {
  let rest = buffers;
  while (rest.length) rest = dropBytes(rest, await writevAsync(fd, rest));
}

// The permissions of the file that `target` names now, or undefined when
// there is none.
function currentPermissions(target) {
  try {
    return statSync(target).mode & PERMISSIONS;
  } catch {
    return undefined;
  }
}

// Gives the temporary file the permissions of the OUT it replaces, which the
// umask must neither widen nor narrow. A file system without permissions
// (FAT) refuses; its files have none to keep.
function keepPermissions(fd, permissions) {
  try {
    fchmodSync(fd, permissions);
  } catch (error) {
    if (error.code !== 'EPERM' && error.code !== 'ENOTSUP') throw error;
  }
}

/**
 * Writes `pieces` (a Uint8Array, or a list of them written one after
 * another) as `path`: into a temporary file beside it (or beside the file
 * its links end at), synced, then renamed over it. The new file keeps the
 * permissions of the one it replaces, or else takes `newPermissions` as the
 * umask narrows them. `onProgress(done, total)` follows the bytes written.
 * The bytes go out a few MB at a time, so that a stopping signal is handled
 * between two writes: it removes the temporary file and ends the command.
 */
export async function writeAtomically(path, pieces, { newPermissions = 0o644, onProgress } = {}) {
  const list = Array.isArray(pieces) ? pieces : [pieces];
  const total = list.reduce((sum, piece) => sum + piece.length, 0);
  const target = linkTarget(path);
  const kept = currentPermissions(target);
  const temporary = temporaryPath(target);
  // Installed before the file is made, so that no signal finds it unguarded.
  const stopRemoving = removeOnSignal(temporary);
  let fd;
  try {
    fd = openSync(temporary, 'wx', kept === undefined ? newPermissions : newPermissions & kept);
    let done = 0;
    for (const batch of batchesOf(list)) {
      await writeBatch(fd, batch);
      done += batch.reduce((sum, buffer) => sum + buffer.length, 0);
      if (onProgress) onProgress(done, total);
    }
    if (kept !== undefined) keepPermissions(fd, kept);
    await fsyncAsync(fd);
    closeSync(fd);
    fd = undefined;
    renameSync(temporary, target);
  } catch (error) {
    closeQuietly(fd);
    removeQuietly(temporary);
    refuseFile(writeFailure(target, error, kindOf(dirname(target))));
  } finally {
    stopRemoving();
  }
}
