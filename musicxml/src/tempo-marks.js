// Reading tempo marks: every <sound tempo="..."> of the score, inside a
// <direction> or standing alone in a measure, in any part, is the score's
// tempo data. Each becomes a record of its measure: its position in ticks
// from the measure's start (offset included) and its host tempo value.
import { childText, firstChildElement } from './dom.js';
import { hostTempoFromBpm, TICKS_PER_QUARTER } from './ticks.js';

/** The tempo mark that `element` (a direction or a sound) holds at `position`, or null. */
export function readTempoMark(element, position, divisions, unit) {
  const direction = element.nodeName === 'direction' ? element : null;
  const sound = direction ? firstChildElement(direction, 'sound') : element;
  if (!sound || !sound.hasAttribute('tempo')) return null;
  const offset = Number(childText(direction ?? sound, 'offset') ?? 0);
  const shifted = position + (Number.isFinite(offset) ? offset : 0) * (unit / divisions);
  const bpm = Number(sound.getAttribute('tempo'));
  return {
    sound,
    direction,
    position: Math.round((shifted * TICKS_PER_QUARTER) / unit),
    tempoValue: Number.isFinite(bpm) && bpm >= 0 ? hostTempoFromBpm(bpm) : 0,
    bpm: Number.isFinite(bpm) ? bpm : null,
    text: direction ? visibleText(direction) : '',
  };
}

/** The words and metronome marks a direction shows, as one line of text. */
export function visibleText(direction) {
  const texts = [];
  for (const type of direction.getElementsByTagName('direction-type')) {
    for (let node = type.firstChild; node; node = node.nextSibling) {
      if (node.nodeType !== 1 || node.getAttribute('print-object') === 'no') continue;
      if (node.nodeName === 'words' || node.nodeName === 'rehearsal') texts.push(node.textContent.trim());
      if (node.nodeName === 'metronome') texts.push(metronomeText(node));
    }
  }
  return texts.filter(Boolean).join(' ');
}

function metronomeText(metronome) {
  const units = [];
  for (let node = metronome.firstChild; node; node = node.nextSibling) {
    if (node.nodeType !== 1) continue;
    if (node.nodeName === 'beat-unit') units.push(node.textContent.trim());
    if (node.nodeName === 'beat-unit-dot') units[units.length - 1] = `dotted ${units[units.length - 1]}`;
    if (node.nodeName === 'per-minute') return `${units.join(' ')} = ${node.textContent.trim()}`;
  }
  return units.join(' = ');
}
