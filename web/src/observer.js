// Whoever watches the page: nobody, unless a test or a benchmark hands the
// page an observer before its script runs, as window.ostrelTempoObserver:
//   notice(kind, detail)  hears what the page did, as it does it;
//   settings              figures it sets in place of the page's own.
// The page keeps nothing for a watcher and makes no global of its own.

const NOBODY = Object.freeze({ notice() {}, settings: Object.freeze({}) });

/** The observer handed to the page in `win`, or one that hears nothing. */
export function pageObserver(win) {
  const given = win.ostrelTempoObserver;
  if (!given || typeof given.notice !== "function") return NOBODY;
  return given;
}

/** The observer's figure for `name`, or the page's own. */
export function setting(observer, name, fallback) {
  return observer.settings?.[name] ?? fallback;
}
