// The shadow in the page, in headless Chromium against the test's own small server: a run raced
// by ?shadow=PATH and the best run the page keeps raced by F3 walk where their own replays had
// their player at the same in-game time (the tables the runner beside the window's game works
// out), and a record that cannot be had or raced is one line on the title. Racing a board's run
// from its page's Race is tested with the board.
//
//   TW_BUILD=path/to/build node --test test/shadow.test.js      (make test runs it)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { launchChromium } = require('./chromium.js');
const H = require('./helpers.js');

const { GameFolder, WebFolder, Wait, waitUntil, open } = H;
const Desk = { width: 800, height: 600 };
const Under = '/play/';
const Records = path.join(__dirname, '..', '..', 'tests', 'records');
const Run = path.join(Records, 'walkthrough.txt');  // a finished game's run of this build's rules
const Served = {
  '/runs/7.txt': fs.readFileSync(Run),
  '/runs/other-rules.txt': fs.readFileSync(path.join(Records, 'earlier', 'walkthrough-rules-1.txt')),
  '/runs/session.txt': fs.readFileSync(path.join(Records, 'page-session.txt')),
};

let chromium, site;
let withheld = null;  // a file of the build the server answers 404 for, as if missing (or offline)
const problems = [];
const newPage = (options) => H.newPage(chromium.browser, Desk, problems, options);

before(async () => {
  assert.ok(fs.existsSync(path.join(WebFolder, 'tumblewick-shadow.js')), `${WebFolder} has no web build: run make web first`);
  site = await H.serve(WebFolder, { under: Under, answer: (request, response, name) => {
    if (name === withheld) return response.writeHead(404).end(), true;
    if (!Served[name]) return false;
    response.writeHead(200, { 'Content-Type': 'text/plain' }).end(Served[name]);
    return true;
  } });
  site.page = site.origin + Under.slice(1);
  chromium = await launchChromium();
}, { timeout: 120000 });

after(async () => {
  await chromium?.close();
  H.closeServers();
}, { timeout: 60000 });

// Where the record's own replay had its player from each in-game moment on, as the runner beside
// the window's game works it out: [ms, {state, viewX, viewY, x, y}].
function placesOfItsReplay(record) {
  const run = spawnSync(path.join(GameFolder, 'tumblewick-replay'), ['--data', GameFolder, '--shadow-table', record],
    { encoding: 'utf8', timeout: 60000, maxBuffer: 64 * 1024 * 1024 });
  assert.equal(run.status, 0, run.stdout.slice(0, 300) + run.stderr);
  return run.stdout.split('\n').filter((l) => l.startsWith('place ')).map((l) => {
    const [ms, state, , x, y, , , viewX, viewY] = l.split(' ').slice(1).map(Number);
    return [ms, { state, viewX, viewY, x, y }];
  });
}
const placeAt = (places, ms) => places.filter(([at]) => at <= ms).pop()[1];

const shadowNow = (page) => page.evaluate(() => TW.shadowState());
const answered = () => typeof TW !== 'undefined' && TW.shadowFigures && TW.shadowFigures.answered > 0 && TW.shadowFigures.read &&
  Module._twProbeGameState() === 0;

// The page with only what the test keeps in its storage: the help page seen, and the files given.
async function pageKeeping(files = {}) {
  const page = await newPage();
  await open(page, site.page);
  await page.evaluate((kept) => {
    localStorage.clear();
    localStorage.setItem('tumblewick/settings.ini', 'help-shown=1\n');
    for (const [name, text] of Object.entries(kept)) localStorage.setItem(`tumblewick/${name}`, text);
  }, files);
  return page;
}

// A new game, some seconds of in-game time in: the shadow there, checked against its own replay's.
async function raceSomeSeconds(page, places) {
  await page.keyboard.press('Space');
  await waitUntil(page, 'three seconds of the new game', () => Module._twProbeGameState() === 1 && TW.shadowState().inGameMs > 3000);
  const now = await shadowNow(page);
  assert.deepEqual(now.shadow, placeAt(places, now.inGameMs), `at in-game ${now.inGameMs} ms`);
  return now;
}

test('?shadow= races the run at that path of the site: a new game shows its shadow where its own replay had its player', { timeout: 90000 }, async () => {
  const places = placesOfItsReplay(Run);
  const page = await pageKeeping();
  await page.goto(`${site.page}?shadow=/runs/7.txt`, { waitUntil: 'load' });
  await waitUntil(page, 'the shadow\'s table', answered);
  const figures = await page.evaluate(() => TW.shadowFigures);
  assert.match(figures.lastAnswer, /^shadow-table 1\n/);
  // Raced whatever the page's setting, which stays as it was.
  const { line } = await raceSomeSeconds(page, places);
  assert.match(line, /^shadow: elsewhere in the town$|^$/);
  assert.doesNotMatch(await page.evaluate(() => localStorage.getItem('tumblewick/settings.ini')), /shadow=/);
  console.log(`# the Worker worked the shadow out in ${Math.round(figures.workedMs)} ms; the game read its table in ${figures.readPieces} pieces, the longest ${figures.readMs.toFixed(1)} ms`);
  await page.close();
});

const Refused = [
  { what: 'a record of other rules', asked: '/runs/other-rules.txt', says: '/runs/other-rules.txt was made under rules 1' },
  { what: 'a session\'s record', asked: '/runs/session.txt', says: '/runs/session.txt is a session\'s record, not a run\'s' },
  { what: 'a record the site does not have', asked: '/runs/none.txt', says: '/runs/none.txt could not be had (HTTP 404)', quiet: true },
  { what: 'another site\'s address', asked: 'https://example.org/7.txt', says: '"https://example.org/7.txt" is not a path on this site' },
  { what: 'the shadow\'s program not to be had', asked: '/runs/7.txt', says: 'the shadow\'s player could not be had: check the connection',
    quiet: true, withhold: `${Under}tumblewick-shadow.js` },
];

for (const { what, asked, says, quiet, withhold = null } of Refused) {
  test(`?shadow= with ${what} says so in one line on the title, and the game plays without a shadow`, { timeout: 60000 }, async () => {
    const page = await pageKeeping();
    withheld = withhold;
    if (quiet) page.removeAllListeners('console');  // the browser notes the 404 in the console itself
    await page.goto(`${site.page}?shadow=${encodeURIComponent(asked)}`, { waitUntil: 'load' });
    await waitUntil(page, 'the answer about the shadow', answered);
    const { line } = await shadowNow(page);
    assert.ok(line.startsWith(`No shadow: ${says}`.slice(0, 77)), line);
    await page.keyboard.press('Space');
    await waitUntil(page, 'the town', () => Module._twProbeGameState() === 1 && TW.shadowState().inGameMs > 500);
    assert.deepEqual(await shadowNow(page).then(({ shadow, line: shown }) => [shadow, shown]), [null, '']);
    withheld = null;
    await page.close();
  });
}

test('F3 in the page races the best run it keeps from the next game, the page keeps the choice, and F3 hides it again', { timeout: 90000 }, async () => {
  withheld = null;
  // With no best run yet, F3 says so on the title.
  let page = await pageKeeping();
  await page.reload({ waitUntil: 'load' });
  await waitUntil(page, 'the title', H.titleUp);
  await page.keyboard.press('F3');
  await waitUntil(page, 'F3\'s line', () => TW.shadowState().line !== '');
  assert.equal((await shadowNow(page)).line, 'No shadow: no best run yet: finish a game, and F3 races it');
  await page.close();

  const places = placesOfItsReplay(Run);
  page = await pageKeeping({ 'runs/best.txt': fs.readFileSync(Run, 'latin1') });
  await page.reload({ waitUntil: 'load' });
  await waitUntil(page, 'the title', H.titleUp);
  await page.keyboard.press('F3');
  await waitUntil(page, 'F3 kept on', () => /^shadow=1$/m.test(localStorage.getItem('tumblewick/settings.ini')));
  assert.equal((await shadowNow(page)).line, 'Shadow on: a new game races your best run');
  await waitUntil(page, 'the shadow\'s table', answered);
  await raceSomeSeconds(page, places);
  await page.keyboard.press('F3');
  await waitUntil(page, 'F3 kept off', () => /^shadow=0$/m.test(localStorage.getItem('tumblewick/settings.ini')));
  await waitUntil(page, 'the shadow hidden', () => TW.shadowState().shadow === null && TW.shadowState().line === '');
  await page.close();
});

test('no page met an error', () => {
  assert.deepEqual(problems, []);
});
