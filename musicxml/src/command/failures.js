// The command's own refusals, of what the adapter never sees: its command
// line (status 2) and the files it reads and writes (status 1). Each
// message is for the user as it stands, without a stack trace.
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
