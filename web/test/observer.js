// The watcher that the tests and benchmarks hand the page: installed in the
// page before its script runs, it keeps what the page tells it where the
// tests read it, as window.ostrelTempo: the last preview, playback, clicks
// and player, the downloads, the timings and the drawing's state; and its
// `settings`, which a test may change, are the page's figures.

/** Runs in the page, before any of its scripts. */
function installRecorder() {
  const seen = {
    lastPreview: null,
    lastPlayback: null,
    lastClicks: null,
    player: null,
    music: null,
    downloads: [],
    timings: {},
    settings: {},
    notice(kind, detail) {
      if (kind === "preview") seen.lastPreview = detail;
      else if (kind === "playback") seen.lastPlayback = detail;
      else if (kind === "clicks") seen.lastClicks = detail;
      else if (kind === "player") seen.player = detail;
      else if (kind === "music") seen.music = detail;
      else if (kind === "download") seen.downloads.push(detail.name);
      else if (kind === "timing") Object.assign(seen.timings, detail);
    },
  };
  window.ostrelTempo = seen;
  window.ostrelTempoObserver = seen;
}

/** Hands `page` (puppeteer's) the recorder for every document it opens. */
export function watchPage(page) {
  return page.evaluateOnNewDocument(installRecorder);
}
