// A session played in the game's page, in headless Chromium: the help page of a first start
// closed, a new game, a few steps with the run timer showing, the quit prompt answered with y. The
// page's own last-session.txt (from its storage) is written to OUT, a reference record made in the
// page. make records runs it when the page's reference record is of earlier rules.
//
//   node tests/records/page_session.js BUILD OUT      (from the web folder's packages)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const web = path.join(__dirname, '..', '..', 'web');
const { launchChromium } = require(path.join(web, 'chromium.js'));
const { serveFolder } = require(path.join(web, 'serve.js'));

const [build, out] = process.argv.slice(2);
const Wait = 30000;

async function main() {
  const server = await serveFolder(path.join(build, 'web'));
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load', timeout: 60000 });
    const until = (what, check) => page.waitForFunction(check, { timeout: Wait, polling: 50 })
      .catch(() => { throw new Error(`the page never showed ${what}`); });
    await until('the game', () => typeof Module !== 'undefined' && Module.tw && Module.tw.figures.pictures > 0);
    const tap = async (key, ms = 100) => {
      await page.keyboard.down(key);
      await new Promise((resolve) => setTimeout(resolve, ms));
      await page.keyboard.up(key);
      await new Promise((resolve) => setTimeout(resolve, 200));
    };
    await new Promise((resolve) => setTimeout(resolve, 500));
    await tap('Escape');  // the help page of a first start
    await tap('Space');
    await until('the town', () => Module._twProbeGameState() === 1);
    await tap('F2');
    await tap('ArrowDown', 400);
    await tap('ArrowRight', 300);
    await tap('Escape');
    await until('the quit prompt', () => Module._twProbeTypedKeyWanted() === 1);
    await page.keyboard.press('y');
    await until('the record in the page\'s storage',
      () => (localStorage.getItem('tumblewick/last-session.txt') || '').startsWith('# Tumblewick session record\n'));
    fs.writeFileSync(out, await page.evaluate(() => localStorage.getItem('tumblewick/last-session.txt')));
  } finally {
    await chromium.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(`page_session: ${e.message}`);
  process.exit(1);
});
