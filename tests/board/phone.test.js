// The board's pages on a phone: headless Chromium (Debian's) through puppeteer-core, as a 390 x 844
// touch screen, on real tumblewick-boards over SQLite in folders of their own. One board ranks
// the walkthrough's runs; on it no page scrolls sideways, every link, summary, button and field
// is a finger's size, no two texts on a page lie over each other, and a row is one line (and so on
// an 820 px tablet and a 1280 px laptop, where the columns come back and the splits open). Another
// board only serves (no worker replays what it is sent, so a run stays queued) and takes records
// up to 64 KB: a queued run, a file too large, the splits beside a run and the board gone down each
// get their sentence. (A name's key, which these boards do not yet give, is answered by the test
// itself in place of the board's answer to a submission.)
//
//   TW_BUILD=path/to/build node --test ../tests/board/phone.test.js      (make test runs it from web/)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchChromium } = require('../../web/test/chromium.js');

const Build = path.resolve(process.env.TW_BUILD || path.join(__dirname, '..', '..', 'build'));
const GameFolder = path.join(Build, 'game');
const Runs = path.join(Build, 'board-runs');
const Wait = 60000;  // the longest any one thing may take to show, in milliseconds
const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const Laptop = { width: 1280, height: 800 };
const Tablet = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const SmallestTarget = 44;  // CSS pixels each way

const boards = [];
let chromium, page, ranking, serving, folder;
const refusals = [];  // what a page's policy refused

function startBoard(...extra) {
  return startBoardAt('127.0.0.1:0', path.join(folder, `board-${boards.length}.sqlite`), ...extra);
}

function startBoardAt(listen, database, ...extra) {
  const board = spawn(path.join(GameFolder, 'tumblewick-board'),
    ['--listen', listen, '--database', database, ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  boards.push(board);
  return new Promise((resolve, reject) => {
    let seen = '';
    board.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /http:\/\/(127\.0\.0\.1:\d+)\//.exec(seen);
      if (found) resolve({ origin: `http://${found[1]}`, board, database, extra });
    });
    board.once('exit', (code) => reject(new Error(`the board ended with ${code} before it listened`)));
  });
}

// The names' keys each board gave, by board and name: a name's later runs carry its key.
const nameKeys = new Map();

async function submitted(origin, file, name) {
  const headers = { 'Content-Type': 'text/plain' };
  const key = nameKeys.get(`${origin} ${name}`);
  if (key) headers['X-Name-Key'] = key;
  let answer = await fetch(`${origin}/api/runs?name=${encodeURIComponent(name)}`, { method: 'POST',
    body: fs.readFileSync(path.join(Runs, file), 'utf8'), headers }).then((r) => r.json());
  if (answer.nameKey) nameKeys.set(`${origin} ${name}`, answer.nameKey);
  for (let i = 0; i < 600 && answer.state === 'queued'; ++i) {
    await new Promise((done) => setTimeout(done, 100));
    answer = await fetch(`${origin}/api/runs/${answer.id}`).then((r) => r.json());
  }
  assert.equal(answer.state, 'verified', JSON.stringify(answer));
  return answer.id;
}

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-board-phone-'));
  ranking = await startBoard('--workers', '2', '--web', path.join(Build, 'web'));
  serving = await startBoard('--workers', '0', '--max-record', '64', '--web', 'none');
  ranking.ids = [await submitted(ranking.origin, 'first.txt', 'Ada'), await submitted(ranking.origin, 'third.txt', 'Quorrel of the Long Name'),
    await submitted(ranking.origin, 'second.txt', 'Ada')];
  chromium = await launchChromium();
  page = await chromium.browser.newPage();
  await page.setViewport(Phone);
  await page.evaluateOnNewDocument(() => document.addEventListener('securitypolicyviolation',
    (e) => console.error(`policy refused ${e.blockedURI || 'inline'} by ${e.violatedDirective}`)));
  page.on('console', (m) => { if (/^policy refused/.test(m.text())) refusals.push(m.text()); });
}, { timeout: 3 * Wait });

after(async () => {
  await chromium?.close();
  for (const board of boards) board.kill('SIGTERM');
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
}, { timeout: Wait });

// What a person sees of a page: how wide it is against its window, every target too small for a
// finger, and every two texts that lie over each other.
const looked = () => {
  const shown = (e) => e.checkVisibility() && e.getClientRects().length > 0;
  const small = [...document.querySelectorAll('a, button, summary, input')].filter(shown).map((e) => {
    const r = e.getBoundingClientRect();
    return { what: `${e.tagName} ${e.textContent || e.id}`, width: r.width, height: r.height };
  }).filter((t) => t.width < 44 || t.height < 44);
  const boxes = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim() || !shown(node.parentElement)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    // What shows of it: a text cut short by its box (a long name's ellipsis) is seen only inside it.
    let clip = null;
    for (let e = node.parentElement; e && e !== document.body; e = e.parentElement)
      if (getComputedStyle(e).overflowX !== 'visible') { clip = e.getBoundingClientRect(); break; }
    for (const whole of range.getClientRects()) {
      const r = clip ? { left: Math.max(whole.left, clip.left), right: Math.min(whole.right, clip.right),
        top: Math.max(whole.top, clip.top), bottom: Math.min(whole.bottom, clip.bottom) } : whole;
      if (r.right - r.left > 0 && r.bottom - r.top > 0) boxes.push({ text: node.textContent.trim().slice(0, 30), r, node });
    }
  }
  const overlaps = [];
  for (let i = 0; i < boxes.length; ++i)
    for (let j = i + 1; j < boxes.length; ++j) {
      const a = boxes[i].r, b = boxes[j].r;
      if (boxes[i].node === boxes[j].node) continue;
      // Half a pixel's touch at an edge is two lines next to each other, not over each other.
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
        overlaps.push(`"${boxes[i].text}" over "${boxes[j].text}"`);
    }
  return { scrollWidth: document.documentElement.scrollWidth, width: document.documentElement.clientWidth, small, overlaps };
};

async function seenAt(url) {
  await page.goto(url, { waitUntil: 'load' });
  return page.evaluate(looked);
}

// ---------------------------------------------------------------------------------------------

test('on a phone no page of the board scrolls sideways, every target is a finger\'s size and no two texts lie over each other', { timeout: 2 * Wait }, async () => {
  const [ada, quorrel] = ranking.ids;
  for (const where of ['/', '/?start=any', `/runs/${ada}`, `/runs/${quorrel}`, '/runs/999999', '/players/Ada',
    '/players/Quorrel%20of%20the%20Long%20Name']) {
    const seen = await seenAt(`${ranking.origin}${where}`);
    assert.ok(seen.scrollWidth <= seen.width, `${where}: ${seen.scrollWidth} px wide in a ${seen.width} px window`);
    assert.deepEqual(seen.small, [], where);
    assert.deepEqual(seen.overlaps, [], where);
  }
  // A run's splits against another's, set beside it on the phone, stay readable too.
  await page.goto(`${ranking.origin}/runs/${ada}`, { waitUntil: 'load' });
  await page.$eval('#compare-id', (e, id) => { e.value = id; }, String(ranking.ids[2]));
  await page.click('#compare button[type=submit]');
  await page.waitForFunction(() => /^Ada's run/.test(document.getElementById('other-run').textContent), { timeout: Wait, polling: 100 });
  const compared = await page.evaluate(looked);
  assert.ok(compared.scrollWidth <= compared.width, `${compared.scrollWidth} px wide`);
  assert.deepEqual(compared.overlaps, []);
});

test('a run\'s page offers the runs a player sets beside it: the best, the one above it, the player\'s own best', { timeout: Wait }, async () => {
  const [firstGame, best, continued] = ranking.ids;
  const picks = async (id) => {
    await page.goto(`${ranking.origin}/runs/${id}`, { waitUntil: 'load' });
    await page.waitForSelector('#compare-picks button');
    await page.waitForNetworkIdle({ idleTime: 200 });
    return page.$$eval('#compare-picks button', (bs) => bs.map((b) => b.textContent));
  };
  // Ada's first game, first among first games: the best of all, and her own faster, continued game.
  assert.deepEqual(await picks(firstGame), ['The best run', 'Ada\'s own best']);
  // Her continued game, second of every run, is her best, just under the best of all.
  assert.deepEqual(await picks(continued), ['The best run, just above it']);
  await page.click('#compare-picks button');
  await page.waitForFunction(() => /^Quorrel of the Long Name's run \(place 1\)$/.test(document.getElementById('other-run').textContent),
    { timeout: Wait, polling: 100 });
  assert.equal(await page.$eval('#compare-verdict a', (a) => new URL(a.href).pathname), `/runs/${best}`);
});

test('a copy of a run on the board is answered as that run, with its place and link, and no token', { timeout: Wait }, async () => {
  const copy = path.join(folder, 'copied.txt');
  fs.writeFileSync(copy, `${fs.readFileSync(path.join(Runs, 'third.txt'), 'utf8')}# passed around\n`);
  await page.goto(`${ranking.origin}/`, { waitUntil: 'load' });
  await page.type('#submit-name', 'Copycat');
  await (await page.$('#submit-file')).uploadFile(copy);
  await page.click('#submit-form button');
  await page.waitForFunction(() => /already on the board/.test(document.getElementById('submit-verdict').textContent), { timeout: Wait, polling: 100 });
  assert.equal(await page.$eval('#submit-verdict', (e) => e.textContent),
    'This run is already on the board as Quorrel of the Long Name\'s, at place 1: it was not added again. See it on its page.');
  assert.equal(await page.$eval('#submit-verdict a', (a) => new URL(a.href).pathname), `/runs/${ranking.ids[1]}`);
  assert.equal(await page.$('#submit-token'), null);
});

test('on a tablet no page scrolls sideways, every target is a finger\'s size and the opened splits are readable', { timeout: Wait }, async () => {
  await page.setViewport(Tablet);
  try {
    assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
    for (const where of ['/?start=any', `/runs/${ranking.ids[0]}`]) {
      await page.goto(`${ranking.origin}${where}`, { waitUntil: 'load' });
      if (where.startsWith('/?'))
        assert.deepEqual(await page.$$eval('#board thead th', (ths) => ths.filter((th) => th.checkVisibility()).map((th) => th.textContent)),
          ['Place', 'Name', 'In-game time', 'Splits', 'Start']);
      for (const summary of await page.$$('#board summary')) await summary.click();
      const seen = await page.evaluate(looked);
      assert.ok(seen.scrollWidth <= seen.width, `${where}: ${seen.scrollWidth} px wide in a ${seen.width} px window`);
      assert.deepEqual(seen.small, [], where);
      assert.deepEqual(seen.overlaps, [], where);
    }
  } finally {
    await page.setViewport(Phone);
  }
});

test('on a phone a row is its place, name and in-game time in one line, the rest on the run\'s page', { timeout: Wait }, async () => {
  // Every run, Ada's two among them.
  await page.goto(`${ranking.origin}/?start=any&all=1`, { waitUntil: 'load' });
  // Each cell shown is one line of text, and they share it.
  const rows = await page.$$eval('#board tbody tr', (trs) => trs.map((tr) => {
    const shown = [...tr.cells].filter((td) => td.checkVisibility());
    const lines = shown.map((td) => {
      const tops = new Set();
      const walker = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(node);
        for (const r of range.getClientRects()) if (r.width > 0) tops.add(Math.round(r.top));
      }
      return [...tops];
    });
    return { shown: shown.map((td) => td.className), lines };
  }));
  assert.equal(rows.length, 3);
  for (const row of rows) {
    assert.deepEqual(row.shown, ['place', 'name', 'time']);
    assert.ok(row.lines.every((tops) => tops.length === 1), JSON.stringify(row.lines));
    assert.equal(new Set(row.lines.flat()).size, 1, JSON.stringify(row.lines));
  }
  // The long name is cut, not wrapped, to keep its row one line.
  assert.deepEqual(await page.$$eval('#board tbody td.time:not(.claim)', (tds) => tds.map((td) => /^\d+:\d\d\.\d$/.test(td.textContent))), [true, true, true]);
});

test('on a laptop every column shows, opening a row\'s splits moves no column, and the opened splits are readable', { timeout: Wait }, async () => {
  await page.setViewport(Laptop);
  try {
    await page.goto(`${ranking.origin}/?start=any&all=1`, { waitUntil: 'load' });
    const columns = () => page.$$eval('#board thead th', (ths) => ths.map((th) => [th.textContent, Math.round(th.getBoundingClientRect().left), Math.round(th.getBoundingClientRect().width)]));
    const before = await columns();
    assert.deepEqual(before.map((c) => c[0]), ['Place', 'Name', 'In-game time', 'Splits', 'Date', 'Version', 'Clock (claimed)', 'Start']);
    for (const summary of await page.$$('#board summary')) await summary.click();
    assert.deepEqual(await columns(), before);
    const seen = await page.evaluate(looked);
    assert.deepEqual(seen.overlaps, []);
    assert.ok(seen.scrollWidth <= seen.width);
    // Each split a line of its own, its time first.
    const lines = (await page.$eval('#board tbody tr:first-child pre.splits', (e) => e.textContent)).split('\n');
    assert.match(lines[0], /^ *\d+:\d\d\.\d  Task 1 started$/);
    assert.match(lines.at(-1), /^ *4:33\.\d  Finish$/);
    // A few elements a row, however many splits it has, so a hundred runs stay a light page (the
    // name a link to its player's page).
    const perRow = await page.$$eval('#board tbody tr', (trs) => trs.map((tr) => tr.querySelectorAll('*').length + 1));
    assert.ok(perRow.every((n) => n <= 14), `elements a row: ${perRow}`);
  } finally {
    await page.setViewport(Phone);
  }
});

test('dates are the reader\'s own, in words, the whole date on hover; with no script the page still gives the date', { timeout: Wait }, async () => {
  await page.goto(`${ranking.origin}/`, { waitUntil: 'load' });
  const date = await page.$eval('#board tbody td.date', (td) => ({ text: td.textContent, title: td.title, iso: td.dataset.date }));
  assert.match(date.iso, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}$/);
  assert.match(date.text, /^(just now|an? (minute|hour|day|week|month|year) ago|yesterday|\d+ (minute|hour|day|week|month|year)s ago)$/);
  assert.match(date.title, /\d{4}/);
  const html = await fetch(`${ranking.origin}/`).then((r) => r.text());
  assert.match(html, /<td class="date" data-date="[^"]+">\d{4}-\d\d-\d\d \d\d:\d\d UTC<\/td>/);
  // The API keeps the date as the record wrote it.
  const run = await fetch(`${ranking.origin}/api/runs/${ranking.ids[0]}`).then((r) => r.json());
  assert.equal(run.date, date.iso);
  // The page is dark by its own say, and shows its own address in the command line's example.
  assert.equal(await page.$eval('meta[name=color-scheme]', (m) => m.content), 'dark');
  assert.match(await page.$eval('#curl', (e) => e.textContent), new RegExp(`'${ranking.origin}/api/runs\\?name=Your\\+Name'$`));
});

// The verdict the submit form gives a file chosen on the serving board's page, and whether the
// page sent anything to the board for it.
async function verdictFor(file, name, until) {
  await page.goto(`${serving.origin}/`, { waitUntil: 'load' });
  let posted = 0;
  const count = (r) => { if (r.method() === 'POST') ++posted; };
  page.on('request', count);
  try {
    await page.type('#submit-name', name);
    await (await page.$('#submit-file')).uploadFile(file);
    await page.click('#submit-form button');
    await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById('submit-verdict').textContent),
      { timeout: Wait, polling: 100 }, until);
    return { said: await page.$eval('#submit-verdict', (e) => e.textContent), posted };
  } finally {
    page.off('request', count);
  }
}

test('a queued run shows its link and token while it waits, and says it is waiting', { timeout: Wait }, async () => {
  const { said, posted } = await verdictFor(path.join(Runs, 'first.txt'), 'Patient', '^Queued');
  assert.equal(posted, 1);
  // The first run under a name claims it: its key is said once, beside the token.
  assert.match(said, /^Queued: it is waiting for its turn to be replayed, and its verdict will show here\. See it on its page\. Keep this token to remove it later: [0-9a-f]{48}\. The name Patient is yours now: this browser keeps its key, which later submissions under it need\. Keep a copy \(curl sends it as the header X-Name-Key\): [0-9a-f]{48}\.$/);
  assert.doesNotMatch(said, /being replayed/);
  const id = await page.$eval('#submit-verdict a', (a) => new URL(a.href).pathname);
  assert.match(id, /^\/runs\/\d+$/);
  // Still so a few askings later.
  await new Promise((done) => setTimeout(done, 2500));
  assert.equal(await page.$eval('#submit-verdict', (e) => e.textContent), said);
});

test('a file larger than the board takes is refused before it is sent, naming the limit', { timeout: Wait }, async () => {
  const { said, posted } = await verdictFor(path.join(Runs, 'second.txt'), 'Heavy', 'KB');
  assert.equal(posted, 0);
  assert.match(said, /^second\.txt is 7\d KB, and this board takes records up to 64 KB: it was not sent\./);
});

test('the splits file beside a run is refused before it is sent, naming the record to submit instead', { timeout: Wait }, async () => {
  const json = path.join(folder, '2027-01-05_03.39.02_in-game-5m19.7s.json');
  fs.writeFileSync(json, JSON.stringify({ game: 'Tumblewick', version: 'v0.4', record: '2027-01-05_03.39.02_in-game-5m19.7s.txt', splits: [] }));
  const { said, posted } = await verdictFor(json, 'Wrong File', 'instead');
  assert.equal(posted, 0);
  assert.equal(said, '2027-01-05_03.39.02_in-game-5m19.7s.json is the list of splits the game writes beside a run, not the run\'s ' +
    'record: submit 2027-01-05_03.39.02_in-game-5m19.7s.txt, beside it in runs/, instead.');
});

// A board that gives names their keys (its answer's nameKey), answered here for the page alone.
test('a name\'s key the board gives is shown, kept by name, and sent with the next submission under that name only', { timeout: Wait }, async () => {
  const sent = [];
  const answer = (request) => {
    if (request.method() !== 'POST') return request.continue();
    const name = new URL(request.url()).searchParams.get('name');
    sent.push([name, request.headers()['x-name-key'] || null]);
    request.respond({ status: 200, contentType: 'application/json', body: JSON.stringify({ accepted: true, id: 70 + sent.length,
      rank: 1, inGameMs: 273190, realMs: 273190, state: 'verified', token: 'a'.repeat(48), ...(sent.length === 1 ? { nameKey: 'k'.repeat(32) } : {}) }) });
  };
  await page.setRequestInterception(true);
  page.on('request', answer);
  try {
    for (const name of ['Keyed', 'Keyed', 'Someone Else']) {
      await page.goto(`${serving.origin}/`, { waitUntil: 'load' });
      await page.type('#submit-name', name);
      await (await page.$('#submit-file')).uploadFile(path.join(Runs, 'first.txt'));
      await page.click('#submit-form button');
      await page.waitForFunction(() => /^Verified/.test(document.getElementById('submit-verdict').textContent), { timeout: Wait, polling: 100 });
      if (sent.length === 1) {
        assert.equal(await page.$eval('#submit-name-key', (e) => e.textContent), 'k'.repeat(32));
        assert.match(await page.$eval('#submit-verdict', (e) => e.textContent), /The name Keyed is yours now/);
      } else {
        assert.equal(await page.$('#submit-name-key'), null);
      }
    }
  } finally {
    page.off('request', answer);
    await page.setRequestInterception(false);
  }
  assert.deepEqual(sent, [['Keyed', null], ['Keyed', 'k'.repeat(32)], ['Someone Else', null]]);
  // Kept beside the key the real board gave Patient before, which the tests after send again.
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('tumblewick-board/name-keys')));
  assert.equal(kept.Keyed, 'k'.repeat(32));
  assert.ok(!('Someone Else' in kept));
});

const Down = 'The board cannot be reached just now: it may be down, or this device offline. Try again';

async function boardStopped() {
  const ended = new Promise((done) => serving.board.once('exit', done));
  serving.board.kill('SIGTERM');
  await ended;
}

test('the board gone down while a run waits is said in a sentence, and Try again waits on the run once it is back', { timeout: 2 * Wait }, async () => {
  await page.goto(`${serving.origin}/`, { waitUntil: 'load' });
  let posted = 0;
  const count = (r) => { if (r.method() === 'POST') ++posted; };
  page.on('request', count);
  await page.type('#submit-name', 'Patient');
  await (await page.$('#submit-file')).uploadFile(path.join(Runs, 'first.txt'));
  await page.click('#submit-form button');
  await page.waitForFunction(() => /^Queued/.test(document.getElementById('submit-verdict').textContent), { timeout: Wait, polling: 100 });
  await boardStopped();
  await page.waitForFunction((s) => document.getElementById('submit-verdict').textContent === s, { timeout: Wait, polling: 100 }, Down);
  // Back where it was, the board still has the run queued: Try again asks after it, sending nothing.
  serving = await startBoardAt(new URL(serving.origin).host, serving.database, ...serving.extra);
  await page.click('#submit-verdict button');
  await page.waitForFunction(() => /^Queued/.test(document.getElementById('submit-verdict').textContent), { timeout: Wait, polling: 100 });
  page.off('request', count);
  assert.equal(posted, 1);
});

test('the board gone down before a submission is said in a sentence, with Try again', { timeout: Wait }, async () => {
  await page.goto(`${serving.origin}/`, { waitUntil: 'load' });
  await page.type('#submit-name', 'Alone');
  await (await page.$('#submit-file')).uploadFile(path.join(Runs, 'first.txt'));
  await boardStopped();
  await page.click('#submit-form button');
  await page.waitForFunction((s) => document.getElementById('submit-verdict').textContent === s, { timeout: Wait, polling: 100 }, Down);
  assert.doesNotMatch(await page.$eval('#submit-verdict', (e) => e.textContent), /TypeError|Failed to fetch/);
  // Try again tries again, and says the same while the board stays down.
  await page.evaluate(() => document.getElementById('submit-verdict').replaceChildren());
  await page.click('#submit-form button');
  await page.waitForFunction((s) => document.getElementById('submit-verdict').textContent === s, { timeout: Wait, polling: 100 }, Down);
  await page.click('#submit-verdict button');
  await page.waitForFunction((s) => document.getElementById('submit-verdict').textContent === s, { timeout: Wait, polling: 100 }, Down);
});

test('no page broke its Content-Security-Policy', () => {
  assert.deepEqual(refusals, []);
});
