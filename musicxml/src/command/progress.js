// Progress lines on standard error for work that takes long: nothing for
// work under a second; then, on a terminal, one line that updates in place
// ("ostrel-tempo: reading big.musicxml … 40%"), otherwise a few plain lines
// (at most one a quarter of the work), and at the end "… done in 3.2 s".
// The clock and the stream are handed in, so that tests need no timing.
//
// The line's carriage return and line break are its own, so it writes to the
// stream itself and shows every control character of its label (a path
// holds what its maker chose) as an escape: a line break or a carriage
// return in a path would otherwise break the line that updates in place.
import { visibleText } from './terminal-text.js';

const PROGRESS_DELAY_MS = 1000;

/** "0.4 s", "3.2 s", "12 s". */
export function formatSeconds(ms) {
  const seconds = ms / 1000;
  return seconds < 10 ? `${(Math.round(seconds * 10) / 10).toFixed(1)} s` : `${Math.round(seconds)} s`;
}

/**
 * Progress on `stream` (write(), and isTTY on a terminal); `clock()` gives
 * milliseconds. `quiet` prints nothing. Gives { start(label), interrupt() }:
 * start gives a task with update(done, total) and end(); interrupt ends a
 * line left open on a terminal, before an error is printed.
 */
export function createProgress({ stream, clock = () => Date.now(), quiet = false, delay = PROGRESS_DELAY_MS, prefix = 'ostrel-tempo' } = {}) {
  const terminal = Boolean(stream && stream.isTTY);
  let open = null; // the text of the line showing on a terminal, not yet ended

  function show(text, final) {
    if (terminal) {
      const padding = open && open.length > text.length ? ' '.repeat(open.length - text.length) : '';
      stream.write(`\r${text}${padding}${final ? '\n' : ''}`);
      open = final ? null : text;
    } else {
      stream.write(`${text}\n`);
    }
  }

  function start(label) {
    const began = clock();
    const line = `${prefix}: ${visibleText(label)} …`;
    let shown = false;
    let lastPercent = -1;
    let ended = false;
    return {
      update(done, total) {
        if (quiet || ended) return;
        if (!shown && clock() - began < delay) return;
        const percent = total > 0 ? Math.max(0, Math.min(100, Math.floor((done * 100) / total))) : 0;
        const due = terminal ? percent !== lastPercent : !shown || Math.floor(percent / 25) > Math.floor(lastPercent / 25);
        if (!due) return;
        show(`${line} ${percent}%`, false);
        shown = true;
        lastPercent = percent;
      },
      end() {
        if (quiet || ended) return;
        ended = true;
        const elapsed = clock() - began;
        if (!shown && elapsed < delay) return;
        show(`${line} done in ${formatSeconds(elapsed)}`, true);
      },
    };
  }

  function interrupt() {
    if (open !== null) stream.write('\n');
    open = null;
  }

  return { start, interrupt };
}
