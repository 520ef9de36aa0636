// The web version's figures, for docs/web.md: what a player downloads, the time from opening
// the page to the title, and main-loop passes per second in the town. Run by `make web-figures`
// (never by the tests: the machine is shared and its speed varies).
//
//   node figures.js WEB_FOLDER [SECONDS_IN_TOWN]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { launchChromium } = require('./chromium.js');
const { serveFolder } = require('./serve.js');

const folder = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'web'));
const seconds = Number(process.argv[3] || 10);
const Loads = 5;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  // Every file of the build is downloaded (the service worker keeps them all), as it is.
  const Limit = 450 * 1024;
  const files = fs.readdirSync(folder).filter((name) => fs.statSync(path.join(folder, name)).isFile()).sort();
  let total = 0;
  for (const name of files) {
    const size = fs.statSync(path.join(folder, name)).size;
    total += size;
    console.log(`${name.padEnd(20)} ${String(size).padStart(9)} bytes`);
  }
  const verdict = total < Limit ? 'under' : 'OVER';
  console.log(`${'download'.padEnd(20)} ${String(total).padStart(9)} bytes (${(total / 1024).toFixed(1)} KB), ` +
              `${verdict} the ${Limit / 1024} KB aimed at`);

  const server = await serveFolder(folder);
  const chromium = await launchChromium();
  try {
    const origin = `http://127.0.0.1:${server.address().port}/`;
    const times = [];
    let page;
    let context;
    for (let i = 0; i < Loads; ++i) {
      await context?.close();
      // A first visit every time: a fresh profile has no cached file and no service worker.
      context = await chromium.browser.createBrowserContext();
      page = await context.newPage();
      await page.setCacheEnabled(false);
      await page.goto(origin, { waitUntil: 'load', timeout: 60000 });
      await page.waitForFunction(() => Module.tw.figures.firstPictureMs > 0, { timeout: 60000 });
      times.push(await page.evaluate(() => Module.tw.figures.firstPictureMs));
    }
    const each = (list) => list.map((t) => t.toFixed(0)).join(', ');
    console.log(`time to title        ${median(times).toFixed(0)} ms (median of ${Loads} first visits, whose first picture is the help page over it: ${each(times)})`);

    // Later visits, the page and the game from the copy the service worker keeps, by a player
    // who has seen the first visit's help page.
    await page.evaluate(() => localStorage.setItem('tumblewick/settings.ini', 'help-shown=1\n'));
    await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated',
                               { timeout: 60000 });
    const later = [];
    for (let i = 0; i < Loads; ++i) {
      await page.goto(origin, { waitUntil: 'load', timeout: 60000 });
      await page.waitForFunction(() => Module.tw.figures.firstPictureMs > 0, { timeout: 60000 });
      later.push(await page.evaluate(() => Module.tw.figures.firstPictureMs));
    }
    console.log(`later visits         ${median(later).toFixed(0)} ms to the title (median of ${Loads}, from the ` +
                `service worker's copy: ${each(later)})`);

    await page.keyboard.press('Space');
    await page.waitForFunction(() => Module._twProbeGameState() === 1, { timeout: 60000 });
    await sleep(1000);
    const passes = () => page.evaluate(() => [Module._twProbePasses(), performance.now()]);
    const [p0, t0] = await passes();
    await sleep(seconds * 1000);
    const [p1, t1] = await passes();
    console.log(`town passes          ${((p1 - p0) / ((t1 - t0) / 1000)).toFixed(1)} per second (over ${seconds} s)`);

    // A player with many finished games: 10,000 files under runs/ in the page's storage. The page
    // puts them back at the start; then the town must run as fast as with none.
    const ManyRuns = 10000;
    page.on('dialog', (dialog) => dialog.accept());  // leaving the game under way asks first
    await page.evaluate((count) => {
      for (let i = 0; i < count; ++i) localStorage.setItem(`tumblewick/runs/2026-01-01_00.00.00_took-9m${String(i).padStart(5, '0')}.txt`, `# run ${i}\n`);
    }, ManyRuns);
    const manyTitle = [];
    for (let i = 0; i < 3; ++i) {
      await page.goto(origin, { waitUntil: 'load', timeout: 60000 });
      await page.waitForFunction(() => Module.tw.figures.firstPictureMs > 0, { timeout: 60000 });
      manyTitle.push(await page.evaluate(() => Module.tw.figures.firstPictureMs));
    }
    await page.keyboard.press('Space');
    await page.waitForFunction(() => Module._twProbeGameState() === 1, { timeout: 60000 });
    await sleep(1000);
    const [q0, u0] = await passes();
    await sleep(seconds * 1000);
    const [q1, u1] = await passes();
    console.log(`with ${ManyRuns} runs       ${((q1 - q0) / ((u1 - u0) / 1000)).toFixed(1)} town passes per second, ` +
                `${median(manyTitle).toFixed(0)} ms to the title (median of 3 later visits: ${each(manyTitle)})`);
  } finally {
    await chromium.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(`figures.js: ${e.message}`);
  process.exit(1);
});
