// Refusals: a bad input or a bad option gives an error whose message is for
// the user, without a stack trace. Everything else that is thrown is a fault.
//
// A refusal of an option also says which option it is about and why, for a
// caller that shows it at its own control (the page) rather than by its
// text:
//   field  'start' or 'stop' (a tempo), 'shape', 'startMeasure',
//          'startPosition', 'endMeasure' or 'endPosition' (the region),
//          'text' (the text shown at the first new mark), or null
//   code   what is wrong with it:
//          'out-of-range'     a tempo outside the dialog's range
//          'same-tempo'       the stop tempo is as fast as the start
//          'not-a-number'     a tempo without a whole number of beats per minute
//          'no-note-value'    a tempo without a beat note value
//          'no-such-shape'    a shape that the engine does not have
//          'missing'          no region start or end given
//          'no-such-measure'  a measure the score does not have
//          'no-such-position' a position outside its measure
//          'start-after-end'  the region starts after it ends
//          'forbidden-character' a text holding a character that XML
//                             cannot hold (a control character, say)
//          or null

const REFUSAL = 'OstrelTempoRefusal';

/** Throws a refusal with `message`, which the command prints as it stands. */
export function refuse(message, { field = null, code = null } = {}) {
  const error = new Error(message);
  error.name = REFUSAL;
  error.field = field;
  error.code = code;
  throw error;
}

/** True for the errors that `refuse` throws. */
export function isRefusal(error) {
  return error instanceof Error && error.name === REFUSAL;
}
