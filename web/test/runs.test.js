// The page's side of the leaderboard, in headless Chromium against the test's own small server:
// a finished game's run submitted to the board that served the page (its answers fixed here),
// and a run's record watched in the page (?watch=PATH), played on the game's own replay runner.
// The board itself, with real verification, is tested with the board.
//
//   TW_BUILD=path/to/build node --test test/runs.test.js      (make test runs it)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchChromium } = require('./chromium.js');
const H = require('./helpers.js');

const { WebFolder, Wait, waitUntil, probe, open } = H;
const Desk = { width: 800, height: 600 };
const Under = '/play/';  // where a board serves the page
const FinishedRun = 5;   // the probe's finished run, runs/finished.txt
const RunText = '# Tumblewick run record\n# as the probe writes it\n';

let chromium;
const problems = [];
const newPage = (viewport = Desk, options) => H.newPage(chromium.browser, viewport, problems, options);

// The board's answers, set by each test: [status, body, headers] for each request in turn.
const board = { about: [200, { game: 'Tumblewick', name: 'the test\'s board' }], submit: [], verdicts: [], seen: [] };

function json(response, [status, body, headers = {}]) {
  response.writeHead(status, { 'Content-Type': 'application/json', ...headers }).end(JSON.stringify(body));
  return true;
}

function answerAsBoard(request, response, name) {
  if (name === '/api/board') return json(response, board.about);
  if (name === '/api/runs' && request.method === 'POST') {
    const chunks = [];
    request.on('data', (c) => chunks.push(c));
    request.on('end', () => {
      board.seen.push({ name: new URL(request.url, 'http://x').searchParams.get('name'), type: request.headers['content-type'],
                        body: Buffer.concat(chunks).toString('latin1'),
                        ...(request.headers['x-name-key'] ? { key: request.headers['x-name-key'] } : {}) });
      json(response, board.submit.shift() || [500, {}]);
    });
    return true;
  }
  const verdict = name.match(/^\/api\/runs\/(\w+)$/);
  if (verdict && request.method === 'DELETE') {
    board.seen.push({ deleted: verdict[1], token: request.headers['x-run-token'] });
    response.writeHead(204).end();
    return true;
  }
  if (verdict) return json(response, board.verdicts.shift() || [200, { id: verdict[1], state: 'queued' }]);
  if (name === '/favicon.ico') return response.writeHead(204).end(), true;  // asked by a run's page
  if (name === '/runs/down.txt') return request.socket.destroy(), true;  // a board gone down
  if (name.startsWith('/runs/') && board.records[name] !== undefined) {
    response.writeHead(200, { 'Content-Type': 'text/plain' }).end(board.records[name]);
    return true;
  }
  return false;
}
board.records = {};

let site;

before(async () => {
  assert.ok(fs.existsSync(path.join(WebFolder, 'tumblewick-watch.js')), `${WebFolder} has no web build: run make web first`);
  site = await H.serve(WebFolder, { under: Under, answer: answerAsBoard });
  site.page = site.origin + Under.slice(1);
  chromium = await launchChromium();
}, { timeout: 120000 });

after(async () => {
  await chromium?.close();
  H.closeServers();
}, { timeout: 60000 });

// ---------------------------------------------------------------------------------------------
// Submit this run.

// A finished game, as far as the page can tell: its run record written under runs/.
async function finishAGame(page) {
  await page.evaluate((which) => Module._twProbeWriteFile(which, 0), FinishedRun);
}

async function submitAs(page, name) {
  await waitUntil(page, 'Submit this run', () => [...document.querySelectorAll('#board button')].some((b) => b.textContent === 'Submit this run'));
  await page.evaluate(() => [...document.querySelectorAll('#board button')].find((b) => b.textContent === 'Submit this run').click());
  await page.waitForSelector('#board input');
  await page.$eval('#board input', (field) => { field.value = ''; });  // the name given last time
  await page.type('#board input', name);
  await page.keyboard.press('Enter');
}

const boardSays = (page) => page.$eval('#board', (e) => e.textContent);

const Verdicts = [
  { what: 'accepted at once', submit: [[200, { accepted: true, id: 7, token: 'secret-7', rank: 2, inGameMs: 273290, realMs: 280150 }]],
    says: /^Accepted: place 2, in-game time 4:33\.2, by your clock 4:40\.1\. See it on the board/, id: '7', token: 'secret-7' },
  { what: 'refused with the board\'s reason', submit: [[200, { accepted: false, reason: 'it does not reach the completion page' }]],
    says: /^The board refused the run: it does not reach the completion page\.$/ },
  { what: 'refused with a reason of the board\'s own sentence', submit: [[200, { accepted: false,
    reason: 'It claims 0:01.0 of real time for 5:19.6 of in-game time, and no game is played faster than its own pauses.' }]],
    says: /^The board refused the run: It claims 0:01\.0 of real time for 5:19\.6 of in-game time, and no game is played faster than its own pauses\.$/ },
  { what: 'queued and still waiting for its verdict', submit: [[202, { id: 9, state: 'queued' }]],
    says: /^The board is replaying the run to check it: its verdict will show here, and on its page\.$/ },
  { what: 'queued, then accepted when asked again', submit: [[202, { id: 8, state: 'queued', token: 'secret-8' }]],
    verdicts: [[200, { id: 8, state: 'queued' }], [200, { accepted: true, id: 8, rank: 1, inGameMs: 60000, realMs: 61000 }]],
    says: /^Accepted: place 1, in-game time 1:00\.0, by your clock 1:01\.0\./, id: '8', token: 'secret-8' },
  { what: 'a copy of another player\'s run', submit: [[200, { accepted: false, copyOf: 3, name: 'Ada', place: 2, state: 'verified',
    link: '/runs/3', reason: 'This run is already on the board as Ada\'s, at place 2: /runs/3.' }]],
    says: /^This run is already on the board as Ada's, at place 2: it was not added again\. See it on the board$/ },
  // (The browser itself notes a 429 as an error in the console.)
  { what: 'too many runs from here', submit: [[429, { reason: 'slow down' }, { 'Retry-After': '30' }]], quiet: true,
    says: /^The board has taken many runs from here just now: try again in 30 seconds\./ },
];

for (const { what, submit, verdicts = [], says, id, token, quiet } of Verdicts) {
  test(`Submit this run: ${what}, shown as the board says`, { timeout: 60000 }, async () => {
    Object.assign(board, { submit: [...submit], verdicts: [...verdicts], seen: [] });
    const page = await newPage(Desk, { quiet });
    await open(page, site.page);
    await finishAGame(page);
    await submitAs(page, 'Ann <b>the</b> Quick');
    await waitUntil(page, `the board's answer (${what})`, (re) => new RegExp(re).test(document.getElementById('board').textContent), says.source);
    // The record as the game kept it, under the name given, shown as text and never as markup.
    assert.deepEqual(board.seen[0], { name: 'Ann <b>the</b> Quick', type: 'text/plain', body: RunText });
    assert.equal(await page.$$eval('#board b', (found) => found.length), 0);
    if (/refused/.test(what)) {
      // Said until the next game begins.
      await page.keyboard.press('Space');
      await waitUntil(page, 'the next game, the refusal cleared', () =>
        Module._twProbeGameState() === 1 && document.getElementById('board').hidden);
    }
    if (id) {
      assert.equal(await page.$eval('#board a', (a) => new URL(a.href).pathname), `/runs/${id}`);
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('tumblewick-board/tokens'))), { [id]: token });
      // Shown with the verdict, to copy.
      assert.equal(await page.$eval('#board code.token', (e) => e.textContent), token);
      // The token withdraws the run.
      await page.evaluate(() => [...document.querySelectorAll('#board button')].find((b) => b.textContent === 'Withdraw it').click());
      await waitUntil(page, 'the run withdrawn', () => document.getElementById('board').textContent.includes('withdrawn'));
      assert.deepEqual(board.seen.at(-1), { deleted: id, token });
    }
    await page.close();
  });
}

test('Submit this run: a name\'s key the board gives is kept, shown once, and sent with the next run under that name', { timeout: 90000 }, async () => {
  Object.assign(board, { verdicts: [], seen: [], submit: [
    [200, { accepted: true, id: 11, token: 'secret-11', nameKey: 'key-of-the-name', rank: 1, inGameMs: 60000 }],
    [200, { accepted: true, id: 12, token: 'secret-12', rank: 1, inGameMs: 59000 }]] });
  for (const run of [0, 1]) {
    const page = await newPage();
    await open(page, site.page);
    await finishAGame(page);
    await submitAs(page, 'Kept Name');
    await waitUntil(page, 'the run accepted', () => /^Accepted/.test(document.getElementById('board').textContent));
    const shown = await page.$$eval('#board code.name-key', (codes) => codes.map((c) => c.textContent));
    assert.deepEqual(shown, run === 0 ? ['key-of-the-name'] : []);
    assert.equal(board.seen[run].key, run === 0 ? undefined : 'key-of-the-name');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('tumblewick-board/name-keys'))['Kept Name']),
                 'key-of-the-name');
    await page.close();
  }
});

test('the page opened again lists the player\'s own runs on the board, and Withdraw withdraws one with its kept token', { timeout: 60000 }, async () => {
  Object.assign(board, { submit: [], verdicts: [], seen: [] });
  const page = await newPage();
  await open(page, site.page);
  await page.evaluate(() => localStorage.setItem('tumblewick-board/tokens', JSON.stringify({ 9: 'secret-9' })));
  await open(page, site.page);
  await waitUntil(page, 'the list of own runs', () => /^Your runs on the board: run 9/.test(document.getElementById('board').textContent));
  assert.equal(await page.$eval('#board a', (a) => new URL(a.href).pathname), '/runs/9');
  await page.evaluate(() => [...document.querySelectorAll('#board button')].find((b) => b.textContent === 'Withdraw it').click());
  await waitUntil(page, 'the run withdrawn', () => document.getElementById('board').textContent.includes('withdrawn'));
  assert.deepEqual(board.seen.at(-1), { deleted: '9', token: 'secret-9' });
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('tumblewick-board/tokens'))), {});
  await page.close();
});

test('Submit this run: a name of 25 characters is refused before anything is sent, and no key typed into it reaches the game', { timeout: 60000 }, async () => {
  Object.assign(board, { submit: [], seen: [] });
  const page = await newPage();
  await open(page, site.page);
  await page.evaluate(() => localStorage.removeItem('tumblewick/last-session.txt'));  // an earlier test's
  await finishAGame(page);
  await submitAs(page, 'T'.repeat(25));
  await waitUntil(page, 'the name refused', () => document.getElementById('board').textContent.includes('at most 24 characters'));
  await page.type('#board input', ' y');  // Space would start a game from the title
  assert.deepEqual(board.seen, []);
  // A game played after it, and its record: the keys the game saw are the keyboard's own.
  await page.$eval('#board input', (field) => field.blur());
  await page.keyboard.press('Space');
  await waitUntil(page, 'the town', () => Module._twProbeGameState() === 1);
  await page.keyboard.press('Escape');
  await waitUntil(page, 'the quit prompt', () => Module._twProbeTypedKeyWanted() === 1);
  await page.keyboard.press('y');
  await waitUntil(page, 'the session recorded', () => (localStorage.getItem('tumblewick/last-session.txt') || '').includes('type y'));
  const session = await page.evaluate(() => localStorage.getItem('tumblewick/last-session.txt'));
  assert.doesNotMatch(session, /type T|press t\b|hold t\b/, 'a key typed into the name reached the game');
  assert.equal(session.match(/^(hold|press|down) space\b/gm).length, 1, 'a Space typed into the name reached the game');
  await page.close();
});

test('Submit this run: a page no board serves offers nothing', { timeout: 60000 }, async () => {
  const plain = await H.serve(WebFolder);
  const page = await newPage(Desk, { quiet: true });
  await open(page, plain.origin);
  const asked = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/board');
  await finishAGame(page);
  assert.equal((await asked).status(), 404);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  assert.equal(await page.$eval('#board', (e) => e.hidden), true);
  await page.close();
});

// Every finished run the page keeps: two of them, the older the best, beside a copy and a file
// that is no run.
const KeptRuns = {
  'runs/2027-01-04_21.05.09_in-game-4m31.5s.txt': '# Tumblewick run record\n# the older, the best\n\u00e9\n',
  'runs/2027-01-05_06.12.40_in-game-5m02.0s.txt': '# Tumblewick run record\n# the newer\n',
  'runs/notes.txt': 'not a run\n',
};
KeptRuns['runs/best.txt'] = KeptRuns['runs/2027-01-04_21.05.09_in-game-4m31.5s.txt'];

async function keepRuns(page, runs) {
  await page.evaluate((all) => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('tumblewick/runs/')) localStorage.removeItem(key);
    for (const [name, text] of Object.entries(all)) localStorage.setItem(`tumblewick/${name}`, text);
  }, runs);
}

// Downloads the page offers, caught: [file name, bytes as text].
async function catchDownloads(page) {
  await page.evaluate(() => {
    window.twDownloads = [];
    const blobs = new Map();
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const url = make(blob);
      blobs.set(url, blob);
      return url;
    };
    HTMLAnchorElement.prototype.click = function () {
      const { download, href } = this;
      blobs.get(href).arrayBuffer().then((b) => window.twDownloads.push([download, String.fromCharCode(...new Uint8Array(b))]));
    };
  });
}

const listed = (page) => page.$$eval('#runs li', (items) => items.map((li) => [li.firstChild.textContent, [...li.querySelectorAll('button')].map((b) => b.textContent)]));
const pressIn = (page, row, label) => page.evaluate((r, l) =>
  [...document.querySelectorAll('#runs li')[r].querySelectorAll('button')].find((b) => b.textContent === l).click(), row, label);

test('every finished run kept in the page is listed, newest first, each with Download and Submit', { timeout: 60000 }, async () => {
  Object.assign(board, { submit: [[200, { accepted: true, id: 21, token: 'secret-21', rank: 3, inGameMs: 271500, realMs: 280000 }]], verdicts: [], seen: [] });
  const page = await newPage();
  await open(page, site.page);
  await keepRuns(page, KeptRuns);
  await open(page, site.page);
  await catchDownloads(page);
  await page.click('#all-runs');
  await waitUntil(page, 'the runs listed with Submit', () => document.querySelectorAll('#runs li button').length === 4);
  assert.deepEqual(await listed(page), [
    ['2027-01-05 06:12, 5:02.0 in-game', ['Download', 'Submit']],
    ['2027-01-04 21:05, 4:31.5 in-game, your best', ['Download', 'Submit']],
  ]);
  // Over the picture, with the keys the page's: the game stays on its title.
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Close');
  // Each downloads its own record, byte for byte.
  await pressIn(page, 0, 'Download');
  await pressIn(page, 1, 'Download');
  await waitUntil(page, 'two downloads', () => window.twDownloads.length === 2);
  const downloads = Object.fromEntries(await page.evaluate(() => window.twDownloads));
  assert.deepEqual(downloads, {
    'tumblewick-2027-01-05_06.12.40_in-game-5m02.0s.txt': KeptRuns['runs/2027-01-05_06.12.40_in-game-5m02.0s.txt'],
    'tumblewick-2027-01-04_21.05.09_in-game-4m31.5s.txt': KeptRuns['runs/2027-01-04_21.05.09_in-game-4m31.5s.txt'],
  });
  // The older one submitted: the board gets that record, under the name given.
  await pressIn(page, 1, 'Submit');
  assert.equal(await page.$eval('#runs', (e) => e.hidden), true, 'the list stays over the picture');
  await page.waitForSelector('#board input');
  await page.$eval('#board input', (field) => { field.value = ''; });
  await page.type('#board input', 'Bo');
  await page.keyboard.press('Enter');
  await waitUntil(page, 'the run accepted', () => /^Accepted: place 3/.test(document.getElementById('board').textContent));
  assert.deepEqual(board.seen[0], { name: 'Bo', type: 'text/plain', body: KeptRuns['runs/2027-01-04_21.05.09_in-game-4m31.5s.txt'] });
  assert.equal((await probe(page)).state, 0, 'a key reached the game');
  // Escape closes the list and gives the picture its keys back.
  await page.click('#all-runs');
  await page.waitForSelector('#runs li');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#runs', (e) => e.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.evaluate(() => localStorage.removeItem('tumblewick-board/tokens'));
  await keepRuns(page, {});
  await page.close();
});

test('a page no board serves lists the kept runs with Download alone, says when there is none, and W on the title downloads the best run', { timeout: 60000 }, async () => {
  const plain = await H.serve(WebFolder);
  const page = await newPage(Desk, { quiet: true });
  await open(page, plain.origin);
  await keepRuns(page, {});
  await open(page, plain.origin);
  await page.click('#all-runs');
  await waitUntil(page, 'the list', () => !document.getElementById('runs').hidden);
  assert.match(await page.$eval('#runs', (e) => e.textContent), /^No finished game yet/);
  await page.keyboard.press('Escape');
  await keepRuns(page, KeptRuns);
  await open(page, plain.origin);
  const asked = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/board');
  await page.click('#all-runs');
  await page.waitForSelector('#runs li');
  assert.equal((await asked).status(), 404);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  assert.deepEqual((await listed(page)).map(([, buttons]) => buttons), [['Download'], ['Download']]);
  await page.keyboard.press('Escape');
  // W on the title downloads the best run's record, as the window's W plays it; in a game it
  // offers nothing.
  await catchDownloads(page);
  await page.keyboard.press('w');
  await waitUntil(page, 'the best run downloaded', () => window.twDownloads.length === 1);
  assert.deepEqual(await page.evaluate(() => window.twDownloads), [['tumblewick-best-run.txt', KeptRuns['runs/best.txt']]]);
  await page.keyboard.press('Space');
  await waitUntil(page, 'the town shown', () => /^Tumblewick, the town/.test(document.getElementById('screen').getAttribute('aria-label')));
  await page.keyboard.press('w');
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
  assert.equal(await page.evaluate(() => window.twDownloads.length), 1, 'W in the town offered a download');
  await page.keyboard.press('Escape');
  await waitUntil(page, 'the quit prompt', () => Module._twProbeTypedKeyWanted() === 1);
  await page.keyboard.press('y');
  await waitUntil(page, 'the title', () => Module._twProbeGameState() === 0);
  // With no best run kept, W on the title says so.
  await keepRuns(page, {});
  await open(page, plain.origin);
  await page.keyboard.press('w');
  await waitUntil(page, 'the note', () => /^No finished game yet/.test(document.getElementById('note').textContent));
  await page.close();
});

// ---------------------------------------------------------------------------------------------
// Watching a run.

// FNV-1a over a record's lines, as the game checks its records.
function withCheck(text) {
  let h = 2166136261;
  for (const c of Buffer.from(text, 'latin1')) {
    if (c === 13) continue;
    h = Math.imul(h ^ c, 16777619) >>> 0;
  }
  return `${text}# end: check ${h.toString(16).padStart(8, '0')}\n`;
}

// A run's record made from a session the page itself recorded: the same header, and before its
// game another one, twenty seconds in the town, the part a watch plays unseen.
const GameBefore = ['wait 40', 'hold space 10', 'wait 20000', 'hold escape 10', 'wait 50', 'type y', 'wait 500'];
const RunStart = 20610;
function runRecordOf(session, after = []) {
  const lines = session.split('\n').filter((line) => line && !line.startsWith('# end: check '));
  const head = lines.filter((line) => line.startsWith('#')).slice(1);
  const body = lines.filter((line) => !line.startsWith('#'));
  body.splice(body.findIndex((line) => line.startsWith('wait ')), 0, ...GameBefore);
  return withCheck(['# Tumblewick run record', ...head, `# run-start: ${RunStart}`, ...body, ...after, ''].join('\n'));
}

let record = null;
const storageOf = (page) => page.evaluate(() => Object.fromEntries(Object.keys(localStorage).sort().map((k) => [k, localStorage.getItem(k)])));

// The page's own session, a short game: into the town, a few seconds there, and back to the title.
async function recordASession() {
  const page = await newPage();
  await open(page, site.page);
  await page.evaluate(() => localStorage.removeItem('tumblewick/last-session.txt'));  // an earlier test's
  await page.keyboard.press('Space');
  await waitUntil(page, 'the town', () => Module._twProbeGameState() === 1);
  const { passes } = await probe(page);
  await waitUntil(page, '300 passes in the town', (p) => Module._twProbePasses() > p + 300, passes);
  await page.keyboard.press('Escape');
  await waitUntil(page, 'the quit prompt', () => Module._twProbeTypedKeyWanted() === 1);
  await page.keyboard.press('y');
  await waitUntil(page, 'the session recorded', () => (localStorage.getItem('tumblewick/last-session.txt') || '').includes('type y'));
  const session = await page.evaluate(() => localStorage.getItem('tumblewick/last-session.txt'));
  record = runRecordOf(session);
  board.records['/runs/12.txt'] = record;
  // The same, and a minute on the title after it: time enough to stop it.
  board.records['/runs/13.txt'] = runRecordOf(session, ['wait 60000']);
  board.records['/runs/hello.txt'] = 'hello\n';
  return page;
}

const timerLit = () => {
  const data = document.getElementById('screen').getContext('2d').getImageData(448, 434, 192, 46).data;
  for (let i = 0; i < data.length; i += 4) if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) return true;
  return false;
};

test('a run watched plays the games before it unseen behind a progress bar, then itself with the run timer, and ends at the title with nothing of the player\'s touched', { timeout: 90000 }, async () => {
  const page = await recordASession();
  const kept = await storageOf(page);
  const asked = [];
  const note = (r) => asked.push(new URL(r.url()).pathname);
  page.on('request', note);
  await page.goto(`${site.page}?watch=/runs/12.txt`, { waitUntil: 'load' });
  await waitUntil(page, 'the run shown with its timer', timerLit);
  // The games before it played as fast as they go, drawing nothing, the bar shown meanwhile.
  const figures = await page.evaluate(() => TW.watchFigures);
  assert.ok(figures.barShown, 'the progress bar never showed');
  assert.ok(figures.unseenMs >= 0 && figures.unseenMs < 20000, `the games before the run took ${figures.unseenMs} ms`);
  // The watch's own program and the game's data, never the game's program.
  page.off('request', note);
  assert.ok(asked.some((p) => p.endsWith('/tumblewick-watch.wasm.pack')), JSON.stringify(asked));
  assert.deepEqual(asked.filter((p) => /\/tumblewick\.(js|wasm\.pack)$/.test(p)), [], 'the watch fetched the game\'s program');
  // The player's keys are nothing to the record (Space and the arrows left and right are the
  // watch's own controls).
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('t');
  await waitUntil(page, 'the end of the record, at the game\'s title', () => !location.search.includes('watch') &&
    typeof Module !== 'undefined' && Module.tw && Module.tw.figures.pictures > 0 && Module._twProbeGameState?.() === 0);
  assert.deepEqual(await storageOf(page), kept, 'watching changed what the player keeps');
  await page.close();
});

const Stops = [
  { how: 'Escape', stop: (page) => page.keyboard.press('Escape') },
  { how: 'Stop', stop: (page) => page.click('#stop') },
  { how: 'a pad\'s east button', stop: async (page) => {
    await page.evaluate(() => {
      const pad = { id: 'stub pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                    buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 1, value: i === 1 ? 1 : 0 })) };
      navigator.getGamepads = () => [pad, null, null, null];
      window.dispatchEvent(new Event('gamepadconnected'));
    });
  } },
];

for (const { how, stop } of Stops) {
  test(`${how} stops a run watched and leaves the page at the game's title`, { timeout: 60000 }, async () => {
    if (!record) (await recordASession()).close();
    const page = await newPage();
    await open(page, site.page);
    const kept = await storageOf(page);
    await page.goto(`${site.page}?watch=/runs/13.txt`, { waitUntil: 'load' });
    await waitUntil(page, 'the record playing', () => Module.tw && Module.tw.figures.pictures > 0);
    await stop(page);
    await waitUntil(page, 'the game\'s title', () => !location.search.includes('watch') &&
      typeof Module !== 'undefined' && Module.tw && Module.tw.figures.pictures > 0 && Module._twProbeGameState?.() === 0);
    assert.deepEqual(await storageOf(page), kept, 'watching changed what the player keeps');
    await page.close();
  });
}

// The record of /runs/13.txt with a split of the run at `ms`, where the next split jumps to.
function withSplitAt(text, ms) {
  const body = text.split('\n').filter((line) => line && !line.startsWith('# end: check ')).join('\n') + '\n';
  return withCheck(body.replace(`# run-start: ${RunStart}\n`, `# run-start: ${RunStart}\n# split: finish ${ms}\n`));
}

test('a run watched says whose it is, pauses, plays 2x, 4x and slower, jumps to its next split, on keys and buttons, and Stop goes back to the run\'s page', { timeout: 90000 }, async () => {
  if (!record) (await recordASession()).close();
  const SplitMs = 40000;
  board.records['/runs/14.txt'] = withSplitAt(board.records['/runs/13.txt'], SplitMs);
  board.records['/runs/14'] = 'the run\'s page\n';
  board.verdicts = [[200, { id: 14, state: 'verified', accepted: true, name: 'Quorrel', rank: 3, inGameMs: 273290 }]];
  const page = await newPage();
  await page.goto(`${site.page}?watch=/runs/14.txt`, { waitUntil: 'load', referer: `${site.origin}runs/14` });
  await waitUntil(page, 'the run playing', () => TW.watchFigures && TW.watchFigures.unseenMs >= 0 && Module.tw.figures.pictures > 0);
  await waitUntil(page, 'the run named', () => document.getElementById('watching-what').textContent === 'Watching Quorrel, place 3, 4:33.2 in-game');
  const gameMs = () => page.evaluate(() => Module._twWatchGameMs());
  const watch = () => page.evaluate(() => ({ ...TW.watchState, said: document.getElementById('watch-at').textContent }));
  const moment = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Paused, game time stands still (a pause in progress ends first).
  await page.keyboard.press('Space');
  assert.equal((await watch()).paused, true);
  await moment(200);
  const still = await gameMs();
  await moment(400);
  assert.equal(await gameMs(), still, 'the game went on while paused');
  await waitUntil(page, 'paused said', () => /paused/.test(document.getElementById('watch-at').textContent));
  await page.click('#watch-pause');
  assert.equal((await watch()).paused, false);
  // Faster to 4x at most, and slower.
  await page.keyboard.press('ArrowRight');
  assert.equal((await watch()).speed, 2);
  await page.click('#watch-faster');
  await page.click('#watch-faster');
  assert.equal((await watch()).speed, 4);
  await waitUntil(page, '4x said', () => /, 4x$/.test(document.getElementById('watch-at').textContent));
  for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowLeft');
  assert.equal((await watch()).speed, 0.5);
  await waitUntil(page, '1/2x said', () => /, 1\/2x$/.test(document.getElementById('watch-at').textContent));
  // N: straight on to the split, with no waiting at any speed.
  assert.ok(await gameMs() < RunStart + SplitMs);
  await page.keyboard.press('n');
  await waitUntil(page, 'the split reached', (at) => Module._twWatchGameMs() >= at, RunStart + SplitMs);
  // Stop: back to the run's page the watch came from.
  await page.click('#stop');
  await waitUntil(page, 'the run\'s page', () => location.pathname === '/runs/14');
  await page.close();
});

const Refusals = [
  ['https://example.org/runs/12.txt', /must be a path on this site/],
  ['//example.org/runs/12.txt', /must be a path on this site/],
  ['/\\example.org/runs/12.txt', /must be a path on this site/],
  ['javascript:alert(1)', /must be a path on this site/],
  ['runs/12.txt', /must be a path on this site/],
  ['/runs/none.txt', /could not be had \(HTTP 404\)/],
  ['/runs/hello.txt', /the record is not a Tumblewick record/],
  // The page came, so the device is online: only the board is down.
  ['/runs/down.txt', /could not be downloaded: the board that keeps it did not answer \(it may be down for a while\)/],
];

test('a run to watch that is not a record of this site is refused with a sentence', { timeout: 90000 }, async () => {
  board.records['/runs/hello.txt'] = 'hello\n';
  const page = await newPage(Desk, { quiet: true });
  for (const [asked, sentence] of Refusals) {
    await page.goto(`${site.page}?watch=${encodeURIComponent(asked)}`, { waitUntil: 'load' });
    await waitUntil(page, `the refusal of ${asked}`, () => !document.getElementById('problem').hidden);
    const said = await page.$eval('#problem-text', (e) => e.textContent);
    assert.match(said, /^This run cannot be watched: /, asked);
    assert.match(said, sentence, asked);
  }
  await page.close();
});

test('nothing went wrong on any page: no console error and no page error', () => {
  assert.deepEqual(problems, []);
});
