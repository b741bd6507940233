// One tempo at a time, where a ramp meets what follows it. The after-action
// writes a record on the first tick after the region, where the score may
// already hold a tempo mark. Of two marks on one grid tick, MuseScore 3.2
// plays the later and 3.6 and 4.0 the earlier (grid.js), so a file that
// held both would play differently in each. So:
//   - a mark that the score shows there (a metronome mark, tempo words)
//     wins: the record is not written;
//   - a hidden mark there, such as the record an earlier ramp wrote, is
//     taken out and replaced, so that a ramp laid again over its own region
//     gives the file that laying it once gives;
//   - a removal over a ramp's region takes the hidden mark the ramp wrote
//     right after it too, so that ramp and then remove give back the file.
import { END_OF_MEASURE } from '../ticks.js';
import { playablePosition, sameGridTick } from './grid.js';

// A mark shows something when its direction shows words or a metronome
// mark; the reader gives a hidden one no text.
const shows = (mark) => mark.text !== '';

/** The first place after `region` in `measures`: { measure, position }, or null after the score's end. */
export function placeAfter(measures, region) {
  if (region.endPosition !== END_OF_MEASURE) return { measure: region.endMeasure, position: region.endPosition + 1 };
  return region.endMeasure < measures.length ? { measure: region.endMeasure + 1, position: 0 } : null;
}

// The marks of `marks` on the grid tick where a lone record at `place` is written.
function marksAt(measures, marks, place) {
  const at = playablePosition(place.position, measures[place.measure - 1].duration);
  return marks.filter((mark) => mark.measure === place.measure && sameGridTick(mark.position, at));
}

/**
 * Settles the records that a ramp over `region` writes after it (`created`,
 * as the engine wrote them) against the score's `marks` that stay
 * (`deleted` being those it takes out): a record that meets a mark the
 * score shows leaves `created`, not to be written; the hidden marks it
 * meets join `deleted`. Gives { yielded: [{ record, mark }], replaced:
 * [mark] }.
 */
export function settleAfterRecords(measures, marks, region, deleted, created) {
  const place = placeAfter(measures, region);
  const settled = { yielded: [], replaced: [] };
  if (!place) return settled;
  const gone = new Set(deleted);
  const kept = marks.filter((mark) => !gone.has(mark));
  const after = created.filter((record) => record.measure === place.measure && record.position === place.position);
  if (!after.length) return settled;
  const met = marksAt(measures, kept, place);
  const shown = met.find(shows);
  if (shown) {
    for (const record of after) {
      created.splice(created.indexOf(record), 1);
      settled.yielded.push({ record, mark: shown });
    }
  } else {
    settled.replaced.push(...met);
  }
  deleted.push(...settled.replaced);
  return settled;
}

/**
 * The hidden marks that stand where a ramp over `region` writes its
 * after-action's record, among the score's `marks` that stay: what a
 * removal over the region takes with it.
 */
export function hiddenMarksAfter(measures, marks, region) {
  const place = placeAfter(measures, region);
  return place ? marksAt(measures, marks, place).filter((mark) => !shows(mark)) : [];
}
