// The board's pages in a real browser: headless Chromium (Debian's) through puppeteer-core, on a
// real tumblewick-board over SQLite in a folder of its own, serving the web build. A run is
// submitted by choosing its file and another by dropping it, the board ranks them, the splits
// open, a run's page compares its splits with the best run's and offers its record, Watch and Race,
// names stay text, and no page breaks its own Content-Security-Policy. The game's page is
// served by the board too, under that policy: a run's Watch plays its record there, its Race races
// it there (its shadow worked out in a Worker under the board's policy for scripts), and the
// page's Submit this run sends the board a run the page keeps.
//
//   TW_BUILD=path/to/build node --test ../tests/board/board.test.js      (make test runs it from web/)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchChromium } = require('../../web/test/chromium.js');

const Build = path.resolve(process.env.TW_BUILD || path.join(__dirname, '..', '..', 'build'));
const GameFolder = path.join(Build, 'game');
const Runs = path.join(Build, 'board-runs');
const Wait = 60000;  // the longest any one thing may take to show, in milliseconds
// A name that would run if it were ever taken as markup (24 characters at most, as a name is).
const Trap = '<img src=x onerror=h=1>';

let board, folder, chromium, page, origin;
let trapToken;  // the token the page showed when the first run was submitted
const problems = [];  // console errors (a broken policy among them), page errors and failed requests

// Takes out of the problems those a test asked for itself.
function expected(...patterns) {
  for (let i = problems.length - 1; i >= 0; --i)
    if (patterns.some((p) => p.test(problems[i]))) problems.splice(i, 1);
}

function startBoard() {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-board-page-'));
  const args = ['--listen', '127.0.0.1:0', '--database', path.join(folder, 'board.sqlite'),
                '--web', path.join(Build, 'web'), '--workers', '2'];
  board = spawn(path.join(GameFolder, 'tumblewick-board'), args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let seen = '';
    board.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /http:\/\/(127\.0\.0\.1:\d+)\//.exec(seen);
      if (found) resolve(`http://${found[1]}`);
    });
    board.once('exit', (code) => reject(new Error(`the board ended with ${code} before it listened`)));
  });
}

before(async () => {
  origin = await startBoard();
  chromium = await launchChromium();
  page = await chromium.browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`); });
  // Every page says what its policy refused, whatever the browser writes in its console.
  await page.evaluateOnNewDocument(() => document.addEventListener('securitypolicyviolation',
    (e) => console.error(`policy refused ${e.blockedURI || 'inline'} by ${e.violatedDirective} on ${location.pathname}${location.search}`)));
}, { timeout: 90000 });

after(async () => {
  await chromium?.close();
  board?.kill('SIGTERM');
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
}, { timeout: 60000 });

async function submitChosen(file, name) {
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.type('#submit-name', name);
  const input = await page.$('#submit-file');
  await input.uploadFile(file);
  await page.click('#submit-form button');
  await page.waitForFunction(() => /^(Verified|Refused)/.test(document.getElementById('submit-verdict').textContent),
    { timeout: Wait, polling: 100 });
  return page.$eval('#submit-verdict', (e) => e.textContent);
}

async function submitDropped(file, name) {
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.type('#submit-name', name);
  await page.evaluate((text, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], fileName, { type: 'text/plain' }));
    const area = document.getElementById('submit');
    area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, fs.readFileSync(file, 'utf8'), path.basename(file));
  await page.waitForFunction(() => /^(Verified|Refused)/.test(document.getElementById('submit-verdict').textContent),
    { timeout: Wait, polling: 100 });
  return page.$eval('#submit-verdict', (e) => e.textContent);
}

// ---------------------------------------------------------------------------------------------

test('an empty board says so, and asks for a run', { timeout: Wait }, async () => {
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  assert.match(await page.$eval('#no-runs', (e) => e.textContent), /No verified run yet/);
  assert.ok(await page.$('#submit-file'));
});

test('a chosen file and a dropped one are verified and ranked, the faster first', { timeout: 3 * Wait }, async () => {
  const chosen = await submitChosen(path.join(Runs, 'first.txt'), Trap);
  assert.match(chosen, /^Verified: 5:19\.\d{3} in the game, place 1\. See it on its page\. Keep this token to remove it later: [0-9a-f]{48}\. The name .* is yours now: this browser keeps its key, which later submissions under it need\. Keep a copy \(curl sends it as the header X-Name-Key\): [0-9a-f]{48}\.$/);
  // The table was made again with the run in it, the page not reloaded.
  assert.equal(await page.$('#no-runs'), null);
  assert.deepEqual(await page.$$eval('#board tbody td.name', (tds) => tds.map((td) => td.textContent)), [Trap]);
  trapToken = await page.$eval('#submit-token', (e) => e.textContent);
  assert.match(trapToken, /^[0-9a-f]{48}$/);
  // The name is the submitter's now: the page shows its key and keeps it, to send with its runs.
  const nameKey = await page.$eval('#submit-name-key', (e) => e.textContent);
  assert.match(nameKey, /^[0-9a-f]{48}$/);
  assert.equal(await page.evaluate((name) => JSON.parse(localStorage.getItem('tumblewick-board/name-keys'))[name], Trap), nameKey);
  const dropped = await submitDropped(path.join(Runs, 'third.txt'), 'Quick Quorrel');
  assert.match(dropped, /^Verified: 4:33\.\d{3} in the game, place 1\./);

  // The board ranks first games; the third game of the walkthrough's session is a continued one,
  // listed with every run.
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  assert.equal(await page.$$eval('#board tbody tr', (trs) => trs.length), 1);
  await page.goto(`${origin}/?start=any`, { waitUntil: 'load' });
  const rows = await page.$$eval('#board tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
  assert.equal(rows.length, 2);
  assert.deepEqual(rows.map((r) => [r[0], r[1]]), [['1', 'Quick Quorrel'], ['2', Trap]]);
  // Times in tenths, as the game shows them; the rules are the board's own, named above it.
  assert.match(rows[0][2], /^4:33\.\d$/);
  assert.equal(rows[0][5], 'v0.4');
  assert.match(await page.$eval('#rules', (e) => e.textContent), /^Runs of rules 2\b/);
  assert.deepEqual(rows.map((r) => r[7]), ['continued', 'first game']);
  // The name is text: no picture was made of it, nothing ran.
  assert.equal(await page.$$eval('#board img', (imgs) => imgs.length), 0);
  assert.equal(await page.evaluate(() => window.h), undefined);

  // The splits open under their summary.
  const list = '#board tbody tr:first-child pre.splits';
  assert.equal(await page.$eval(list, (e) => e.checkVisibility()), false);
  await page.click('#board tbody tr:first-child summary');
  assert.equal(await page.$eval(list, (e) => e.checkVisibility()), true);
  assert.match(await page.$eval(list, (e) => e.textContent), /Task 1 started/);
});

test('a run\'s page sets its splits against the best run\'s and offers its record, Watch and Race', { timeout: Wait }, async () => {
  await page.goto(`${origin}/?start=any`, { waitUntil: 'load' });
  await Promise.all([page.waitForNavigation(), page.click('#board tbody tr:nth-child(2) td:nth-child(1) a')]);
  assert.equal(await page.$eval('h1', (e) => e.textContent), Trap);
  assert.match(await page.$eval('#run-state', (e) => e.textContent), /^Place 1 among first games, in-game time 5:19\.\d{3}/);
  const splits = await page.$$eval('#splits tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
  const finish = splits.find((r) => r[0] === 'Finish');
  assert.ok(finish, 'the finish is among the splits');
  assert.match(finish[3], /^\+0:4\d\.\d{3}$/, 'the finish is some 46 s behind the best run');
  const id = new URL(page.url()).pathname.split('/').pop();
  assert.equal(await page.$eval('#download', (e) => e.getAttribute('href')), `/runs/${id}.txt`);
  assert.equal(await page.$eval('#watch', (e) => e.getAttribute('href')), `/play/?watch=/runs/${id}.txt`);
  assert.equal(await page.$eval('#race', (e) => e.getAttribute('href')), `/play/?shadow=/runs/${id}.txt`);
  const record = await page.evaluate((href) => fetch(href).then((r) => r.text()), `/runs/${id}.txt`);
  assert.equal(record, fs.readFileSync(path.join(Runs, 'first.txt'), 'utf8'));
});

test('a run\'s page sets another run beside it, picked or named by its number, split by split', { timeout: Wait }, async () => {
  const listed = await fetch(`${origin}/api/runs?start=any`).then((r) => r.json());
  const [best, slower] = listed.runs;
  await page.goto(`${origin}/runs/${best.id}`, { waitUntil: 'load' });
  // The best run's own page: nothing faster to set beside it but what the player names.
  assert.equal(await page.$eval('#compare', (e) => e.hidden), false);
  await page.type('#compare-id', String(slower.id));
  await page.click('#compare button[type=submit]');
  await page.waitForFunction(() => /place/.test(document.getElementById('other-run').textContent), { timeout: Wait, polling: 100 });
  assert.equal(await page.$eval('#other-run', (e) => e.textContent), `${Trap}'s run (place 1)`);
  const rows = await page.$$eval('#splits tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => [td.textContent, td.className])));
  const finish = rows.find((r) => r[0][0] === 'Finish');
  assert.match(finish[2][0], /^5:19\.\d{3}$/);
  assert.match(finish[3][0], /^-0:4\d\.\d{3}$/);
  assert.equal(finish[3][1], 'time ahead');
  // From the slower run's page, the best run is a pick of its own.
  await page.goto(`${origin}/runs/${slower.id}`, { waitUntil: 'load' });
  const pick = await page.waitForSelector('#compare-picks button');
  assert.equal(await pick.evaluate((b) => b.textContent), 'The best run');
  await pick.click();
  await page.waitForFunction(() => /Quick Quorrel's run/.test(document.getElementById('other-run').textContent), { timeout: Wait, polling: 100 });
  // A number that is no run says so.
  await page.$eval('#compare-id', (e) => { e.value = '999999'; });
  await page.click('#compare button[type=submit]');
  await page.waitForFunction(() => /no run 999999/.test(document.getElementById('compare-verdict').textContent), { timeout: Wait, polling: 100 });
  expected(/^404 for .*\/api\/runs\/999999$/, /status of 404/);
});

test('a name in the table opens its player\'s page: the runs over time, the best, and a plot drawn without a script', { timeout: Wait }, async () => {
  await page.goto(`${origin}/?start=any`, { waitUntil: 'load' });
  await Promise.all([page.waitForNavigation(), page.click('#board tbody tr:nth-child(2) td:nth-child(2) a')]);
  assert.equal(decodeURIComponent(new URL(page.url()).pathname), `/players/${Trap}`);
  assert.equal(await page.$eval('h1', (e) => e.textContent), Trap);
  assert.match(await page.$eval('#player-best', (e) => e.textContent), /^Best run: 5:19\.\d{3} in the game, place 1 among first games/);
  assert.equal(await page.$$eval('#plot circle:not(.hit)', (points) => points.length), 1);
  assert.equal(await page.$$eval('#player-runs tbody tr', (rows) => rows.length), 1);
  assert.equal(await page.$$eval('img', (imgs) => imgs.length), 0);
});

test('the board serves the game\'s page, which starts under the board\'s policy', { timeout: Wait }, async () => {
  await page.goto(`${origin}/play/`, { waitUntil: 'load' });
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.tw && Module.tw.figures.pictures > 0,
    { timeout: Wait, polling: 100 });
  const answer = await page.evaluate(() => fetch('/api/board').then((r) => r.json()));
  assert.equal(answer.game, 'Tumblewick');
  assert.equal(answer.version, 'v0.4');
  assert.ok(Number.isInteger(answer.rules) && answer.rules > 0, String(answer.rules));
  assert.match(answer.data, /^[0-9a-f]{16}$/);
});

test('a run\'s page removes the run with its token, and with no other', { timeout: Wait }, async () => {
  await page.goto(`${origin}/?start=any`, { waitUntil: 'load' });
  await Promise.all([page.waitForNavigation(), page.click('#board tbody tr:nth-child(2) td:nth-child(1) a')]);
  const id = new URL(page.url()).pathname.split('/').pop();
  await page.type('#delete-token', 'f'.repeat(48));
  await page.click('#delete-form button');
  await page.click('#delete-yes');
  await page.waitForFunction(() => document.getElementById('delete-verdict').textContent.includes('not this run'),
    { timeout: Wait, polling: 100 });
  expected(/^403 for .*\/api\/runs\/\d+$/, /status of 403/);
  await page.$eval('#delete-token', (e) => { e.value = ''; });
  await page.type('#delete-token', trapToken);
  // It asks first, and Keep it keeps the run.
  await page.click('#delete-form button');
  assert.match(await page.$eval('#delete-verdict', (e) => e.textContent), /for good\?/);
  await page.click('#delete-verdict button:last-of-type');
  assert.equal(await page.$eval('#delete-verdict', (e) => e.textContent), '');
  assert.equal((await fetch(`${origin}/api/runs/${id}`)).status, 200);
  await page.click('#delete-form button');
  await page.click('#delete-yes');
  await page.waitForFunction(() => /^ ?Removed: this run is no longer on the board/.test(document.getElementById('delete-verdict').textContent),
    { timeout: Wait, polling: 100 });
  await page.goto(`${origin}/?start=any`, { waitUntil: 'load' });
  assert.deepEqual(await page.$$eval('#board tbody td:nth-child(2)', (tds) => tds.map((td) => td.textContent)),
    ['Quick Quorrel']);
  const gone = await fetch(`${origin}/api/runs/${id}`);
  assert.equal(gone.status, 404);
});

// Whether the run timer shows: white pixels in the status bar's corner, where it is drawn.
const timerShows = () => {
  const data = document.getElementById('screen').getContext('2d').getImageData(448, 434, 192, 46).data;
  for (let i = 0; i < data.length; i += 4) if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) return true;
  return false;
};

// The page back at the game's title, the watch over.
// A submission is answered at once, queued: its verdict is asked after at its run's address, as
// the pages do.
async function settledAnswer(answer) {
  for (let i = 0; i < 600 && (answer.state === 'queued' || answer.state === 'working') && answer.id !== undefined; ++i) {
    await new Promise((done) => setTimeout(done, 100));
    answer = await fetch(`${origin}/api/runs/${answer.id}`).then((r) => r.json());
  }
  return answer;
}

async function backAtTheTitle() {
  await page.waitForFunction(() => !location.search.includes('watch') && typeof Module !== 'undefined' && Module.tw &&
    Module.tw.figures.pictures > 0 && typeof Module._twProbeGameState === 'function' && Module._twProbeGameState() === 0,
  { timeout: Wait, polling: 100 });
}

// The page's service worker answers a visit after the first from the copy it keeps, without the
// board's headers (its policy among them): a watch is visited here as a first visit is, from the
// board, and the page it gets must carry the policy it then runs under.
async function fromTheBoard(navigation) {
  await page.evaluate(async () => {
    for (const kept of await navigator.serviceWorker.getRegistrations()) await kept.unregister();
  });
  const [response] = await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), navigation()]);
  assert.equal(response.fromServiceWorker(), false);
  assert.match(response.headers()['content-security-policy'] || '', /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'/);
}

// The walkthrough's second run, after a whole game of the same session: the game before it plays
// unseen when it is watched.
let watchedId;
test('a run\'s Watch plays its record in the page: the game before it unseen behind a progress bar, then the run with its timer, until Escape', { timeout: 3 * Wait }, async () => {
  const submitted = await settledAnswer(await fetch(`${origin}/api/runs?name=Watched`, { method: 'POST',
    body: fs.readFileSync(path.join(Runs, 'second.txt'), 'utf8'), headers: { 'Content-Type': 'text/plain' } }).then((r) => r.json()));
  assert.equal(submitted.accepted, true, JSON.stringify(submitted));
  watchedId = submitted.id;
  await page.goto(`${origin}/runs/${watchedId}`, { waitUntil: 'load' });
  await fromTheBoard(() => page.click('#watch'));
  assert.equal(new URL(page.url()).search, `?watch=/runs/${watchedId}.txt`);
  await page.waitForFunction(timerShows, { timeout: Wait, polling: 100 });
  // (The game before it plays in a fraction of a second: the bar showed meanwhile.)
  assert.equal(await page.evaluate(() => TW.watchFigures.barShown), true, 'no bar over the game before the run');
  assert.equal(await page.$eval('#unseen', (bar) => bar.hidden), true, 'the bar is gone once the run shows');
  // Named as the board names the run: its player, its place and its in-game time.
  await page.waitForFunction(() => /^Watching Watched, place \d+, \d+:\d\d\.\d in-game$/.test(document.getElementById('watching-what').textContent),
    { timeout: Wait, polling: 100 });
  // Escape: back to the run's page it was watched from.
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Escape')]);
  assert.equal(new URL(page.url()).pathname, `/runs/${watchedId}`);
});

test('Stop ends a run watched, and leaves the page at the game\'s title', { timeout: 2 * Wait }, async () => {
  await fromTheBoard(() => page.goto(`${origin}/play/?watch=/runs/${watchedId}.txt`));
  await page.waitForFunction(() => Module.tw && Module.tw.figures.pictures > 0, { timeout: Wait, polling: 100 });
  await page.click('#stop');
  await backAtTheTitle();
});

// Where a run's own replay had its player at each in-game moment: the table the runner beside the
// window's game works out for its shadow, [ms, state, viewX, viewY, x, y] for each place.
function placesOfItsReplay(record) {
  const run = spawnSync(path.join(GameFolder, 'tumblewick-replay'), ['--data', GameFolder, '--shadow-table', record],
    { encoding: 'utf8', timeout: Wait, maxBuffer: 64 * 1024 * 1024 });
  assert.equal(run.status, 0, run.stdout.slice(0, 300) + run.stderr);
  return run.stdout.split('\n').filter((l) => l.startsWith('place ')).map((l) => {
    const [ms, state, , x, y, , , viewX, viewY] = l.split(' ').slice(1).map(Number);
    return [ms, state, viewX, viewY, x, y];
  });
}

test('a run\'s Race opens the game racing it: a new game shows its shadow where its own replay had its player at the same in-game time', { timeout: 3 * Wait }, async () => {
  const places = placesOfItsReplay(path.join(Runs, 'second.txt'));
  await page.goto(`${origin}/runs/${watchedId}`, { waitUntil: 'load' });
  await page.evaluate(() => localStorage.setItem('tumblewick/settings.ini', 'help-shown=1\n'));
  await fromTheBoard(() => page.click('#race'));
  assert.equal(new URL(page.url()).search, `?shadow=/runs/${watchedId}.txt`);
  await page.waitForFunction(() => typeof TW !== 'undefined' && TW.shadowFigures && TW.shadowFigures.read &&
    Module._twProbeGameState() === 0, { timeout: Wait, polling: 100 });
  assert.match(await page.evaluate(() => TW.shadowFigures.lastAnswer), /^shadow-table 1\n/);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => Module._twProbeGameState() === 1 && TW.shadowState().inGameMs > 3000,
    { timeout: Wait, polling: 50 });
  const { shadow, inGameMs, line } = await page.evaluate(() => TW.shadowState());
  const at = places.filter(([ms]) => ms <= inGameMs).pop();
  assert.deepEqual(shadow, { state: at[1], viewX: at[2], viewY: at[3], x: at[4], y: at[5] }, `at in-game ${inGameMs} ms`);
  // Off the screen the player stands on (the town's first), its line says where it is.
  const here = shadow.state === 1 && shadow.viewX === 0 && shadow.viewY === 0;
  assert.ok(here ? line === '' : /^shadow: /.test(line), `${JSON.stringify(shadow)} with the line ${JSON.stringify(line)}`);
  const figures = await page.evaluate(() => TW.shadowFigures);
  console.log(`# the page's Worker worked the shadow out in ${Math.round(figures.workedMs)} ms; the game read it in ${figures.readPieces} pieces, the longest ${figures.readMs.toFixed(1)} ms`);
  // The game under way, leaving the page asks first: the test leaves it, for the board's front.
  page.once('dialog', (dialog) => dialog.accept());
  await page.goto(`${origin}/`, { waitUntil: 'load' });
});

// A finished game's record kept in the page's storage, as the game keeps it (through the page's
// own storing of the game's writes, which tells Submit this run): here the walkthrough's first run,
// since a whole game is too long to play by hand in a test.
test('the game\'s page offers Submit this run for a run it keeps, the board verifies and ranks it, and the page withdraws it', { timeout: 2 * Wait }, async () => {
  await page.goto(`${origin}/play/`, { waitUntil: 'load' });
  await page.waitForFunction(() => typeof Module !== 'undefined' && typeof Module._twProbeGameState === 'function',
    { timeout: Wait, polling: 100 });
  const record = fs.readFileSync(path.join(Runs, 'first.txt'), 'latin1');
  await page.evaluate((text) => {
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const at = Module._malloc(bytes.length);
    HEAPU8.set(bytes, at);
    Module.tw.storeFile('runs/2026-12-21_10.29.20_in-game-5m19.7s.txt', at, bytes.length);
    Module._free(at);
  }, record);
  const button = (label) => page.evaluateHandle((text) => [...document.querySelectorAll('#board button')].find((b) => b.textContent === text), label);
  await page.waitForFunction(() => [...document.querySelectorAll('#board button')].some((b) => b.textContent === 'Submit this run'),
    { timeout: Wait, polling: 100 });
  await (await button('Submit this run')).click();
  await page.waitForSelector('#board input');
  await page.$eval('#board input', (field) => { field.value = ''; });
  await page.type('#board input', 'From the page');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /^(Accepted|The board)/.test(document.getElementById('board').textContent) &&
    !/^The board is replaying/.test(document.getElementById('board').textContent), { timeout: Wait, polling: 100 });
  const said = await page.$eval('#board', (e) => e.textContent);
  // A first game: its place is among the first games, where it is the only one.
  assert.match(said, /^Accepted: place 1, in-game time 5:19\.\d, by your clock 5:19\.\d\. See it on the board/);
  const listed = await fetch(`${origin}/api/runs?start=any`).then((r) => r.json());
  assert.deepEqual(listed.runs.map((r) => r.name), ['Quick Quorrel', 'Watched', 'From the page']);
  const id = listed.runs[2].id;
  assert.equal(await page.$eval('#board a', (a) => new URL(a.href).pathname), `/runs/${id}`);
  assert.equal(await page.evaluate(() => localStorage.getItem('tumblewick/runs/2026-12-21_10.29.20_in-game-5m19.7s.txt')), record);
  // The run's page on the same site has the token the game's page kept, ready to remove it.
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('tumblewick-board/tokens')));
  assert.equal(typeof kept[id], 'string');
  const runPage = await chromium.browser.newPage();
  await runPage.goto(`${origin}/runs/${id}`, { waitUntil: 'load' });
  assert.equal(await runPage.$eval('#delete-token', (e) => e.value), kept[id]);
  await runPage.close();
  // The token the page kept withdraws it from the board.
  await (await button('Withdraw it')).click();
  await page.waitForFunction(() => document.getElementById('board').textContent.includes('withdrawn'), { timeout: Wait, polling: 100 });
  assert.equal((await fetch(`${origin}/api/runs/${id}`)).status, 404);
});

// The verifier's line for a record, run as the board runs it: in an empty folder of its own.
function verdictOf(record) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-board-verify-'));
  try {
    fs.mkdirSync(path.join(folder, 'work'));
    fs.writeFileSync(path.join(folder, 'record.txt'), record);
    const run = spawnSync(path.join(GameFolder, 'tumblewick-replay'), ['--verify', path.join(folder, 'record.txt')],
      { cwd: path.join(folder, 'work'), encoding: 'utf8', timeout: 60000 });
    return { status: run.status, line: JSON.parse(run.stdout.trim().split('\n').pop()) };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A short session of the desktop game in a real window on a virtual X server of its own, its keys
// sent by xdotool: the first start's help page closed, a new game, a step, then back to the title
// and out. Gives its last-session.txt, or null where no X server can start.
async function windowSession() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-board-window-'));
  const display = path.join(folder, 'display');
  fs.writeFileSync(display, '');
  let xvfb;
  try {
    const displayFile = fs.openSync(display, 'w');
    xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', displayFile] });
    fs.closeSync(displayFile);
    for (let i = 0; i < 100 && !fs.readFileSync(display, 'utf8').trim(); ++i) await new Promise((r) => setTimeout(r, 100));
    const number = fs.readFileSync(display, 'utf8').trim();
    if (!number) return null;
    const env = { ...process.env, DISPLAY: `:${number}`, SDL_AUDIODRIVER: 'dummy' };
    for (const data of ['gfx', 'maps', 'wav']) fs.symlinkSync(path.join(GameFolder, data), path.join(folder, data));
    fs.copyFileSync(path.join(GameFolder, 'tumblewick'), path.join(folder, 'tumblewick'));
    fs.chmodSync(path.join(folder, 'tumblewick'), 0o755);
    const game = spawn('./tumblewick', [], { cwd: folder, env, stdio: 'ignore' });
    const ended = new Promise((resolve) => game.once('exit', resolve));
    const xdotool = (...args) => spawnSync('xdotool', args, { env, encoding: 'utf8', timeout: 30000 });
    const id = xdotool('search', '--sync', '--name', 'Tumblewick').stdout.trim().split('\n')[0];
    assert.ok(id, 'the game\'s window showed');
    xdotool('windowfocus', '--sync', id);
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    const tap = async (key, ms = 100) => { xdotool('keydown', key); await pause(ms); xdotool('keyup', key); await pause(300); };
    await pause(500);
    await tap('Escape');  // the help page of a first start
    await tap('space');   // a new game
    await tap('Down', 400);
    await tap('Escape');  // the quit prompt...
    xdotool('type', 'y'); // ...back to the title...
    await pause(500);
    await tap('Escape');  // ...and out
    assert.equal(await ended, 0, 'the game ended by itself');
    return fs.readFileSync(path.join(folder, 'last-session.txt'), 'utf8');
  } finally {
    xvfb?.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

test('a record made in the page is judged as one made by the desktop game is', { timeout: 2 * Wait }, async () => {
  // A short session in the page the board serves: the first visit's help page, a new game, a
  // few steps, and back to the title, where the page keeps the session's record.
  await page.goto(`${origin}/play/`, { waitUntil: 'load' });
  await page.evaluate(() => localStorage.clear());
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => typeof Module !== 'undefined' && typeof Module._twProbeGameState === 'function',
    { timeout: Wait, polling: 100 });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.keyboard.press('Escape');  // the help page
  await page.waitForFunction(() => localStorage.getItem('tumblewick/settings.ini') !== null, { timeout: Wait });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => Module._twProbeGameState() === 1, { timeout: Wait, polling: 50 });
  for (const key of ['ArrowUp', 'ArrowLeft', 'ArrowUp']) {
    await page.keyboard.down(key);
    await new Promise((resolve) => setTimeout(resolve, 400));
    await page.keyboard.up(key);
  }
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => Module._twProbeTypedKeyWanted() === 1, { timeout: Wait, polling: 50 });
  await page.keyboard.press('y');
  await page.waitForFunction(
    () => (localStorage.getItem('tumblewick/last-session.txt') || '').startsWith('# Tumblewick session record\n'),
    { timeout: Wait, polling: 100 });
  const record = await page.evaluate(() => localStorage.getItem('tumblewick/last-session.txt'));

  // The verifier takes it as it takes the desktop game's own: a record of this game's rules and
  // data, sound, and a session's, which it refuses without playing (a finished game's run is what
  // it verifies; the browser's records are played exactly as the window's, docs/records.md).
  const board = await page.evaluate(() => fetch('/api/board').then((r) => r.json()));
  const fromWindow = await windowSession();
  const records = fromWindow === null ? [['page', record]] : [['page', record], ['window', fromWindow]];
  if (fromWindow === null) console.log('# no X server would start: the window\'s record is left out');
  const verdicts = records.map(([made, text]) => {
    const { status, line } = verdictOf(text);
    assert.equal(status, 2, `${made}: ${JSON.stringify(line)}`);
    assert.equal(line.rules, board.rules, made);
    assert.equal(line.data, board.data, made);
    assert.equal(line.version, board.version, made);
    // What differs between two sessions by their nature: when, and for how long.
    const { date, inGameMs, realMs, claimedInGameMs, splits, ...rest } = line;
    return rest;
  });
  assert.deepEqual(verdicts[0], { verdict: 'refused', record: 'session', finished: false,
    reason: 'It is a session\'s record, not a run\'s: only a finished game\'s record is verified.',
    firstGame: null, version: board.version, data: board.data, rules: board.rules });
  if (verdicts.length === 2) assert.deepEqual(verdicts[0], verdicts[1]);
  // And the board, asked to rank it, says what it is.
  const response = await fetch(`${origin}/api/runs?name=Page`, { method: 'POST', body: record,
    headers: { 'Content-Type': 'text/plain' } });
  const answer = [response.status, await response.json()];
  assert.deepEqual(answer, [422, { accepted: false, reason: 'It is a session record, not a run: submit a file from runs/.' }]);
});

test('no page broke its Content-Security-Policy or met an error', { timeout: Wait }, async () => {
  assert.deepEqual(problems, []);
});
