// The command's own refusals, of what the adapter never sees: its command
// line (status 2) and the files it reads and writes (status 1). Each
// message is for the user as it stands, without a stack trace.
import { isRefusal } from '../index.js';
import { commandMessage } from './messages.js';

const COMMAND_FAILURE = 'OstrelTempoCommandFailure';

/** An error for the command's user, ending the command with `status`. */
export function commandFailure(message, status) {
  const error = new Error(message);
  error.name = COMMAND_FAILURE;
  error.status = status;
  return error;
}

/** Throws a refusal of the command line, before any file is read. */
export function refuseCommandLine(message) {
  throw commandFailure(message, 2);
}

/** Throws a refusal of a file: IN that cannot be read, OUT that cannot be written. */
export function refuseFile(message) {
  throw commandFailure(message, 1);
}

export function isCommandFailure(error) {
  return error instanceof Error && error.name === COMMAND_FAILURE;
}

/**
 * The exit status of a failure and its message: the command's own
 * failures and the adapter's refusals as the command words them; anything
 * else is a fault of the command itself (status 3), without a stack trace
 * unless OSTREL_DEBUG is set.
 */
export function failureOf(error) {
  if (isCommandFailure(error)) return { status: error.status, message: error.message };
  if (isRefusal(error)) return { status: 1, message: commandMessage(error) };
  const detail = process.env.OSTREL_DEBUG ? `\n${error && error.stack}` : '';
  return { status: 3, message: `internal error, nothing was written: ${error && error.message}${detail}` };
}

/** Runs `check`; a refusal from it is one of the command line (status 2). */
export function asCommandLine(check) {
  try {
    return check();
  } catch (error) {
    if (isRefusal(error)) throw commandFailure(commandMessage(error), 2);
    throw error;
  }
}
