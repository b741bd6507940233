// Refusals: a bad input or a bad option gives an error whose message is for
// the user, without a stack trace. Everything else that is thrown is a fault.

const REFUSAL = 'OstrelTempoRefusal';

/** Throws a refusal with `message`, which the command prints as it stands. */
export function refuse(message) {
  const error = new Error(message);
  error.name = REFUSAL;
  throw error;
}

/** True for the errors that `refuse` throws. */
export function isRefusal(error) {
  return error instanceof Error && error.name === REFUSAL;
}
