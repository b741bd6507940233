// The plug-in dialog's own texts, which both fronts show as the dialog does:
// the formats come from the C++ (engine-constants.js), and each %s or %d
// takes the next value, as wsprintfA fills them.
import {
  CONFIRM_REMOVE_TEXT,
  RANGE_ERROR_FORMAT,
  RANGE_ERROR_START_NAME,
  RANGE_ERROR_STOP_NAME,
  REMOVED_COUNT_FORMAT,
  REMOVED_MANY,
  REMOVED_ONE,
  SAME_TEMPO_TEXT,
  TEMPO_MAX_BPM,
  TEMPO_MIN_BPM,
} from './engine-constants.js';

/** `format` with each %s or %d replaced by the next of `values`. */
export function fillFormat(format, ...values) {
  let next = 0;
  return format.replace(/%[sd]/g, () => String(values[next++]));
}

/** The dialog's refusal of a start or stop tempo (`which`) outside its range. */
export function rangeText(which) {
  return fillFormat(RANGE_ERROR_FORMAT, which === 'stop' ? RANGE_ERROR_STOP_NAME : RANGE_ERROR_START_NAME, TEMPO_MIN_BPM, TEMPO_MAX_BPM);
}

/** What the dialog tells after a removal of `count` tempo data items. */
export function removedCountText(count) {
  return fillFormat(REMOVED_COUNT_FORMAT, count, count === 1 ? REMOVED_ONE : REMOVED_MANY);
}

/** The dialog's refusal of two tempi of the same speed. */
export const SAME_TEMPO = SAME_TEMPO_TEXT;
/** The dialog's question before Remove. */
export const CONFIRM_REMOVE = CONFIRM_REMOVE_TEXT;
