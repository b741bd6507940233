// The page's picture: a MuseScore demo score open and drawn in a window of
// 1280 × 900, the music beside the controls, and the written "rit." of
// measure 8 chosen from the list of the tempo the score writes in words:
// its region shaded on the music and previewed, on the plot and in the
// tempo lanes under the systems, as realize would lay it. The drawing needs
// the page served, so the picture is taken from the page on 127.0.0.1.
//
//   node web/screenshot.js [FILE.png]     (scripts/screenshot-page: docs/web-page.png)
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./test/browser.js";
import { openPage, openScore, plotDots, settle } from "./test/page.js";
import { waitForDrawing } from "./test/music.js";
import { demoScores, PAGE_FOLDER } from "./test/scores.js";
import { servePage } from "./serve.js";

export const PICTURE = {
  score: "Reunion.musicxml",
  // The third instruction Reunion writes: "rit." at measure 8, beat 3,
  // into the tempo mark at measure 9.
  written: 2,
  width: 1280,
  height: 900,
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
    await waitForDrawing(page);
    const chosen = `#written-list li[data-index="${PICTURE.written}"] button`;
    await page.$eval(chosen, (button) => button.scrollIntoView({ block: "end" }));
    await page.click(chosen);
    await settle(page);
    const laneDots = await page.evaluate(() => {
      document.activeElement.blur();
      return [...document.querySelectorAll('#music-pages g.tempo-lane g[data-series="after"] circle.change')].filter((dot) => {
        const at = dot.getBoundingClientRect();
        return at.top >= 0 && at.bottom <= innerHeight && at.width > 0;
      }).length;
    });
    await mkdir(dirname(path), { recursive: true });
    await page.screenshot({ path });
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
