// The web version's figures, for docs/web.md: what a player downloads (each file, and the bytes
// a first visit and an update are served), the time from opening the page to the title, and
// main-loop passes per second in the town, with no runs kept and with 10,000. Run by `make
// web-figures` (never by the tests: the machine is shared and its speed varies). TW_SW_TEMPLATE
// names another sw.js template, to measure an older build's update beside this one.
//
//   node figures.js WEB_FOLDER [SECONDS_IN_TOWN]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { launchChromium } = require('../test/chromium.js');
const { serveFolder } = require('../tools/serve.js');

const folder = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'web'));
const seconds = Number(process.argv[3] || 10);
const Loads = 5;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The files of the build the service worker keeps, as sw.js lists them (the watch's program and
// the shadow's are not among them: they are fetched only to watch a run or to race one).
const keptNames = (at) => [...fs.readFileSync(path.join(at, 'sw.js'), 'utf8').matchAll(/^ {2}\['([^']+)'/gm)].map((m) => m[1]);

// A server over a folder that counts the bytes it serves.
async function countingServer(at) {
  const counted = { bytes: 0, names: [] };
  const server = await serveFolder(at, { served: (name, bytes) => { counted.bytes += bytes; counted.names.push(name); } });
  return { server, counted, origin: `http://127.0.0.1:${server.address().port}/` };
}

// Until the page's service worker keeps a build and is in charge, and (with `other`) that build
// is not the one named.
async function keptBuild(page, other = '') {
  await page.waitForFunction(async (old) => {
    const registration = await navigator.serviceWorker.getRegistration();
    const names = (await caches.keys()).filter((name) => /^tumblewick-[0-9a-f]+$/.test(name));
    return registration?.active?.state === 'activated' && names.length === 1 && names[0] !== old;
  }, { timeout: 60000, polling: 100 }, other);
  return (await page.evaluate(() => caches.keys())).find((name) => /^tumblewick-[0-9a-f]+$/.test(name));
}

// Bytes served on a first visit until the offline copy is kept, and on the visit after two files
// changed (the page and the game's loader) until the new build has taken over.
async function downloads(chromium) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-figures-'));
  try {
    fs.cpSync(folder, copy, { recursive: true });
    const site = await countingServer(copy);
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(site.origin, { waitUntil: 'load', timeout: 60000 });
    const first = await keptBuild(page);
    const firstVisit = { ...site.counted };
    for (const name of ['index.html', 'tumblewick.js'])
      fs.appendFileSync(path.join(copy, name), name.endsWith('.js') ? '\n// a later build\n' : '\n<!-- a later build -->\n');
    const names = keptNames(copy);
    const template = process.env.TW_SW_TEMPLATE || path.join(__dirname, '..', 'page', 'sw.js');
    const stamp = spawnSync('cmake', [`-DFOLDER=${copy}`, `-DNAMES=${names.join(',')}`, `-DTEMPLATE=${template}`,
      `-DOUT=${path.join(copy, 'sw.js')}`, '-P', path.join(__dirname, '..', 'tools', 'stamp.cmake')], { encoding: 'utf8' });
    if (stamp.status !== 0) throw new Error(stamp.stderr);
    site.counted.bytes = 0;
    site.counted.names = [];
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(site.origin, { waitUntil: 'load', timeout: 60000 });
    await keptBuild(page, first);
    await context.close();
    site.server.close();
    return { firstVisit, update: site.counted, build: names.reduce((sum, name) => sum + fs.statSync(path.join(folder, name)).size, 0) };
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
}

async function main() {
  // Every file of the build the service worker keeps is downloaded, as it is.
  const Limit = 450 * 1024;
  const kept = keptNames(folder).concat('sw.js');
  const files = fs.readdirSync(folder).filter((name) => fs.statSync(path.join(folder, name)).isFile()).sort();
  let total = 0;
  for (const name of files) {
    const size = fs.statSync(path.join(folder, name)).size;
    if (kept.includes(name)) total += size;
    const only = name.startsWith('tumblewick-shadow') ? ' (to race a shadow only)' : ' (to watch a run only)';
    console.log(`${name.padEnd(26)} ${String(size).padStart(9)} bytes${kept.includes(name) ? '' : only}`);
  }
  const verdict = total < Limit ? 'under' : 'OVER';
  console.log(`${'download'.padEnd(26)} ${String(total).padStart(9)} bytes (${(total / 1024).toFixed(1)} KB), ` +
              `${verdict} the ${Limit / 1024} KB aimed at`);

  const server = await serveFolder(folder);
  const chromium = await launchChromium();
  try {
    const served = await downloads(chromium);
    console.log(`first visit          ${served.firstVisit.bytes} bytes served until the offline copy is kept ` +
                `(the build ${served.build} and its worker): ${served.firstVisit.names.join(' ')}`);
    console.log(`update               ${served.update.bytes} bytes served for a build with two files changed: ` +
                `${served.update.names.join(' ')}`);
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
