// The page's picture: a MuseScore demo score open, drawn, the region chosen
// on the music and a ramp previewed, on the plot and in the tempo lanes
// under the systems: the window is tall enough for the drawing's box to hold
// both systems of the region and their lanes. (A full-page picture puts the
// drawing's own scroll back at its top, so the box is not scrolled.)
// The drawing needs the page served, so the picture is taken from the page
// on 127.0.0.1.
//
//   node web/screenshot.js [FILE.png]     (scripts/screenshot-page: docs/web-page.png)
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./test/browser.js";
import { openPage, openScore, plotDots, setChoices } from "./test/page.js";
import { clickMeasure, waitForDrawing } from "./test/music.js";
import { demoScores, PAGE_FOLDER } from "./test/scores.js";
import { servePage } from "./serve.js";

export const PICTURE = {
  score: "Fugue_1.musicxml",
  // Fugue_1 plays at quarter = 84: a ritardando to 56 along the runner's
  // curve over measures 3 to 6, chosen on the music by a click on measure 3
  // and a shift-click on 6.
  choices: { start: [2, false, 84], stop: [2, false, 56], shape: "runner2", after: 2 },
  region: [3, 6],
  width: 1400,
  height: 1500,
};

// Takes the picture in a page of `browser`; gives the number of dots of the
// previewed ramp on the plot and in the lanes in view.
export async function takePicture(browser, url, path) {
  const score = (await demoScores()).find((file) => file.endsWith(PICTURE.score));
  const session = await openPage(browser, url);
  const { page } = session;
  try {
    await page.setViewport({ width: PICTURE.width, height: PICTURE.height });
    await openScore(page, score);
    await setChoices(page, PICTURE.choices);
    await waitForDrawing(page);
    await clickMeasure(page, PICTURE.region[0]);
    await clickMeasure(page, PICTURE.region[1], { shift: true });
    const laneDots = await page.evaluate(() => {
      document.activeElement.blur();
      const pages = document.getElementById("music-pages");
      pages.scrollTop = 0;
      window.scrollTo(0, 0);
      const box = pages.getBoundingClientRect();
      return [...pages.querySelectorAll('g.tempo-lane g[data-series="after"] circle.change')].filter((dot) => {
        const at = dot.getBoundingClientRect();
        return at.top >= box.top && at.bottom <= box.bottom;
      }).length;
    });
    await mkdir(dirname(path), { recursive: true });
    await page.screenshot({ path, fullPage: true });
    return { dots: (await plotDots(page, "after")).length, laneDots, problems: session.problems };
  } finally {
    await page.close();
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const path = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), "..", "docs", "web-page.png"));
  const chromium = await launchBrowser();
  const { server, url } = await servePage(PAGE_FOLDER, 0);
  try {
    await takePicture(chromium.browser, url, path);
  } finally {
    await chromium.close();
    server.close();
  }
  console.log(`Wrote ${path}`);
}
