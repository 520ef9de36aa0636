// The web build played in a real browser: headless Chromium (Debian's) driven by puppeteer-core.
// The pictures it must show are the replay runner's own (build/game/tumblewick-replay), made
// from the same data, so the browser's canvas is checked pixel for pixel against the desktop
// code's picture. Every wait is bounded; a failure names what it waited for and keeps the
// canvas it saw in build/web-test/.
//
//   TW_BUILD=path/to/build node --test test/browser.test.js      (make test runs it)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchChromium } = require('./chromium.js');
const { serveFolder } = require('../tools/serve.js');
const { Build, GameFolder, WebFolder, Version, readBmp, replayShot } = require('./helpers.js');

const Kept = path.join(Build, 'web-test');
const Width = 640, Height = 480;
const Wait = 20000;  // the longest any one thing may take to show, in milliseconds

// Regions of the picture, corners included: [x1, y1, x2, y2].
const Whole = [0, 0, Width - 1, Height - 1];
const Panel = [100, 50, 540, 370];       // the framed text panel
const StatusBar = [0, 416, Width - 1, Height - 1];
const Prompt = [10, 10, 340, 25];        // the quit prompt's box

const IntoTown = 'wait 100\nhold space 30\nuntil town 2000\nwait 200\n';

// ---------------------------------------------------------------------------------------------
// The page.
let server, chromium, page, origin;
const problems = [];  // console errors, page errors and failed requests, for the last test
const shots = {};

async function openPage() {
  await page.goto(origin, { waitUntil: 'load', timeout: 60000 });
  await page.evaluate(() => {
    // Counts the pixels of the canvas that differ from an expected picture within a region.
    window.twDiffers = (expected, [x1, y1, x2, y2]) => {
      const canvas = document.getElementById('screen');
      const seen = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const want = window.twExpected[expected];
      let count = 0;
      for (let y = y1; y <= y2; ++y)
        for (let x = x1; x <= x2; ++x) {
          const at = (y * canvas.width + x) * 4;
          if (seen[at] !== want[at] || seen[at + 1] !== want[at + 1] || seen[at + 2] !== want[at + 2]) ++count;
        }
      return count;
    };
    window.twExpected = {};
  });
  for (const [name, shot] of Object.entries(shots)) await sendExpected(name, shot);
}

async function sendExpected(name, shot) {
  await page.evaluate((key, b64) => {
    const raw = atob(b64), bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    window.twExpected[key] = bytes;
  }, name, shot.rgba.toString('base64'));
}

async function keepCanvas(label) {
  try {
    fs.mkdirSync(Kept, { recursive: true });
    const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    const file = path.join(Kept, `${label}.png`);
    fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
    return file;
  } catch (e) {
    return '(the canvas could not be kept)';
  }
}

// Waits until the canvas equals the named picture within the region.
async function waitForPicture(name, region, what) {
  try {
    await page.waitForFunction((n, r) => window.twDiffers(n, r) === 0, { timeout: Wait, polling: 50 }, name, region);
  } catch (e) {
    const differing = await page.evaluate((n, r) => window.twDiffers(n, r), name, region).catch(() => '?');
    const kept = await keepCanvas(name);
    assert.fail(`${what}: after ${Wait / 1000} s the canvas still differs from the replay's picture in ` +
                `${differing} pixels of [${region}]; the canvas is kept in ${kept}`);
  }
}

// Waits until the page says fn(...args) is true.
async function waitUntil(what, fn, ...args) {
  try {
    await page.waitForFunction(fn, { timeout: Wait, polling: 50 }, ...args);
  } catch (e) {
    const kept = await keepCanvas('waiting');
    assert.fail(`timed out after ${Wait / 1000} s waiting for ${what} (canvas kept in ${kept}): ${e.message}`);
  }
}

const probe = () => page.evaluate(() => ({
  state: Module._twProbeGameState(), x: Module._twProbePlayerX(), y: Module._twProbePlayerY(),
  passes: Module._twProbePasses(),
}));

// Whether the page would ask before a reload: its beforeunload handler cancels the event.
const reloadAsks = () => page.evaluate(() => {
  const e = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(e);
  return e.defaultPrevented;
});

// Holds a key until the probe's reading moves the way asked, then lets go.
async function holdUntil(key, what, moved) {
  const from = await probe();
  await page.keyboard.down(key);
  try {
    await waitUntil(what, moved, from);
  } finally {
    await page.keyboard.up(key);
  }
}

before(async () => {
  for (const needed of [path.join(GameFolder, 'tumblewick-replay'), path.join(WebFolder, 'tumblewick.wasm.pack')])
    assert.ok(fs.existsSync(needed), `${needed} is missing: run make build and make web first`);
  // The page's help names the page's own keys (its fullscreen button, its link to the best run),
  // not the window's; the window's is drawn too, to tell the two apart.
  shots.help = replayShot('device page\n' + IntoTown + 'hold f1 30\nwait 100\n');
  shots.windowHelp = replayShot(IntoTown + 'hold f1 30\nwait 100\n');
  shots.title = replayShot('wait 200\n');
  shots.town = replayShot(IntoTown);
  shots.tasks = replayShot(IntoTown + 'press t\nwait 100\n');
  shots.prompt = replayShot(IntoTown + 'hold escape 30\nwait 100\n');
  shots.title75 = replayShot('wait 200\n', 75);
  shots.title135 = replayShot('wait 200\n', 135);

  server = await serveFolder(WebFolder);
  origin = `http://127.0.0.1:${server.address().port}/`;
  chromium = await launchChromium();
  page = await chromium.browser.newPage();
  page.setDefaultTimeout(Wait);
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  await page.setViewport({ width: 800, height: 600 });
  await openPage();
}, { timeout: 300000 });

after(async () => {
  await chromium?.close();
  server?.close();
}, { timeout: 60000 });

// ---------------------------------------------------------------------------------------------

test('the first visit shows the help page once, before the title, with the page\'s own keys, and Escape closes it', { timeout: 60000 }, async () => {
  // The panel itself is the replay's F1 page with the page's keys, whatever lies darkened around
  // it: not the window's, whose F11, Alt+Enter and W do nothing here.
  await waitForPicture('help', Panel, 'the help page');
  assert.ok(await page.evaluate((r) => window.twDiffers('windowHelp', r), Panel) > 0, 'the page shows the window\'s keys');
  assert.equal(await page.evaluate(() => localStorage.getItem('tumblewick/settings.ini')), null);
  // Escape closes it and does nothing more: on the title it would end the game.
  await page.keyboard.press('Escape');
  await waitUntil('settings.ini kept in the page',
    () => localStorage.getItem('tumblewick/settings.ini') === 'help-shown=1\n');
  assert.equal((await probe()).state, 0, 'the title is up');
});

test('the title page appears, the same picture as the replay runner\'s, with no sound started', { timeout: 60000 }, async () => {
  await waitForPicture('title', Whole, 'the title page');
  // The release from the one place it is set, in the game's title and the page's welcome line.
  assert.equal(await page.evaluate(() => document.title), `Tumblewick [v${Version}]`);
  const welcome = await page.$eval('#welcome', (e) => e.textContent);
  assert.equal(welcome, `Welcome to 'Tumblewick' (v${Version}) by Quorrel [https://tumblewick.example.org]`);
  // Browsers let a page start sound only after the player has done something.
  assert.equal(await page.evaluate(() => Module.tw.sound.context), null);
});

test('Space starts a game: the town shows and the four sounds are decoded', { timeout: 60000 }, async () => {
  await page.keyboard.press('Space');
  await waitUntil('the town (game state 1)', () => Module._twProbeGameState() === 1);
  assert.deepEqual(await probe().then(({ x, y }) => [x, y]), [8, 8], 'a new game starts at (8, 8)');
  // The townsfolk walk in real time here and in game time in the replay, so only the tiles they
  // stand on may differ: the status bar must be the same, and all but a few of the 260 tiles.
  await waitForPicture('town', StatusBar, 'the town\'s status bar');
  const tiles = await page.evaluate(() => {
    let differing = 0;
    for (let row = 0; row < 13; ++row)
      for (let column = 0; column < 20; ++column)
        if (window.twDiffers('town', [32 * column, 32 * row, 32 * column + 31, 32 * row + 31]) > 0) ++differing;
    return differing;
  });
  assert.ok(tiles <= 16, `${tiles} of the town's 260 tiles differ from the replay's picture; walkers cover at most 16`);
  await waitUntil('the four samples decoded', () => Module.tw.sound.buffers.filter(Boolean).length === 4);
  // A decoded sample plays on a free channel.
  assert.ok(await page.evaluate(() => { Module.tw.soundPlay(1); return Module.tw.sound.playing > 0; }),
            'the gain sound did not start');
});

test('the arrows walk the player and neither they nor Space scroll the page', { timeout: 60000 }, async () => {
  await page.evaluate(() => {
    window.twKeys = [];
    window.addEventListener('keydown', (e) => window.twKeys.push([e.code, e.defaultPrevented]));
  });
  // From the start, (8, 8): path to the right, grass to the left, path above and below.
  await holdUntil('ArrowRight', 'a step right', (from) => Module._twProbePlayerX() > from.x);
  await holdUntil('ArrowLeft', 'a step left', (from) => Module._twProbePlayerX() < from.x);
  await holdUntil('ArrowDown', 'a step down', (from) => Module._twProbePlayerY() > from.y);
  await holdUntil('ArrowUp', 'a step up', (from) => Module._twProbePlayerY() < from.y);
  await page.keyboard.press('Space');
  const keys = await page.evaluate(() => window.twKeys);
  for (const code of ['ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp', 'Space'])
    assert.ok(keys.some(([c, prevented]) => c === code && prevented),
              `${code} was left to the page: ${JSON.stringify(keys)}`);
  assert.equal(await page.evaluate(() => window.scrollX + window.scrollY), 0);
});

test('a reload asks first while a game is under way, and not on the title', { timeout: 60000 }, async () => {
  assert.equal((await probe()).state, 1, 'a game is under way');
  assert.equal(await reloadAsks(), true);
});

test('every held key is let go when the page loses focus', { timeout: 60000 }, async () => {
  await page.keyboard.down('ArrowDown');
  const from = await probe();
  await waitUntil('a step down', (y) => Module._twProbePlayerY() > y, from.y);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const released = await probe();
  // Counted in passes: the step under way may finish, and then the player stands still.
  await waitUntil('100 more passes', (p) => Module._twProbePasses() >= p + 100, released.passes);
  const later = await probe();
  await page.keyboard.up('ArrowDown');
  assert.ok(later.y <= released.y + 1, `the player walked on from row ${released.y} to ${later.y} with no key held`);
});

test('F2 shows the run timer in the status bar\'s empty corner and the page keeps the choice', { timeout: 60000 }, async () => {
  const corner = [448, 434, Width - 1, Height - 1];
  const lit = () => page.evaluate(([x1, y1, x2, y2]) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(x1, y1, x2 - x1 + 1, y2 - y1 + 1).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return true;
    return false;
  }, corner);
  assert.equal(await lit(), false, 'the corner is empty with the timer off');
  await page.keyboard.press('F2');
  await waitUntil('the timer drawn', ([x1, y1, x2, y2]) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(x1, y1, x2 - x1 + 1, y2 - y1 + 1).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) return true;
    return false;
  }, corner);
  assert.match(await page.evaluate(() => localStorage.getItem('tumblewick/settings.ini')), /^timer=1$/m);
  await page.keyboard.press('F2');
  await waitUntil('the timer gone', () => /^timer=0$/m.test(localStorage.getItem('tumblewick/settings.ini') || ''));
  const passes = (await probe()).passes;
  await waitUntil('two more passes', (p) => Module._twProbePasses() >= p + 2, passes);
  assert.equal(await lit(), false, 'the corner is empty again');
});

test('T shows the task list while it is held, and its repeats do not close it', { timeout: 60000 }, async () => {
  await page.keyboard.down('t');
  try {
    await waitForPicture('tasks', Panel, 'the task list');
    // The list waits for a key typed, and no pass runs meanwhile; the keyboard's repeats of T
    // (puppeteer sends a key pressed again while down as a repeat) type nothing. The list's first
    // showing ends at once on T's own 't' and shows again in the next pass, so the count is
    // taken once that pass has come and the list waits.
    await new Promise((resolve) => setTimeout(resolve, 300));
    const shown = await probe();
    for (let i = 0; i < 3; ++i) await page.keyboard.down('t');
    await waitUntil('the repeats taken by the game', () => Module.tw.events.length === 0);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await probe()).passes, shown.passes, 'a repeat of T closed the list');
  } finally {
    await page.keyboard.up('t');
  }
  // Any key typed closes the list, and passes run again. A key pressed while the list is still
  // up would be the list's, so the next test waits for that.
  const closedFrom = (await probe()).passes;
  await page.keyboard.press('x');
  await waitUntil('the list closed', (p) => Module._twProbePasses() > p + 2, closedFrom);
});

test('S held offers the picture once, as a download, screen.bmp', { timeout: 60000 }, async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-downloads-'));
  try {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    // Held for 30 passes: the game writes a screenshot on each, the page offers the first.
    await page.keyboard.down('s');
    try {
      await waitUntil('30 passes with S held', (p) => Module._twProbePasses() >= p + 30, (await probe()).passes);
    } finally {
      await page.keyboard.up('s');
    }
    const file = path.join(downloads, 'screen.bmp');
    const until = Date.now() + Wait;
    while (!(fs.existsSync(file) && fs.statSync(file).size === 54 + Width * Height * 3) && Date.now() < until)
      await new Promise((resolve) => setTimeout(resolve, 100));
    assert.ok(fs.existsSync(file), `no screen.bmp arrived in ${downloads} within ${Wait / 1000} s`);
    const shot = readBmp(file);
    assert.deepEqual([shot.width, shot.height], [Width, Height]);
    // The status bar stands still in the town: the download shows the same one as the canvas.
    await sendExpected('download', shot);
    assert.equal(await page.evaluate((r) => window.twDiffers('download', r), StatusBar), 0);
    await waitUntil('30 more passes', (p) => Module._twProbePasses() >= p + 30, (await probe()).passes);
    assert.deepEqual(fs.readdirSync(downloads), ['screen.bmp']);
    // A browser may refuse a page's later downloads by itself, so the page's own count tells.
    assert.equal(await page.evaluate(() => Module.tw.figures.downloads), 1, 'one press offers one download');
  } finally {
    fs.rmSync(downloads, { recursive: true, force: true });
  }
});

test('Escape asks whether to quit, and y goes back to the title', { timeout: 60000 }, async () => {
  await page.keyboard.press('Escape');
  await waitForPicture('prompt', Prompt, 'the quit prompt');
  await page.keyboard.press('y');
  await waitUntil('the title (game state 0)', () => Module._twProbeGameState() === 0);
  // The town behind the panel has moved on since the start, but the panel and the bar have not.
  await waitForPicture('title', Panel, 'the title\'s panel');
  await waitForPicture('title', StatusBar, 'the title\'s status bar');
  assert.equal(await reloadAsks(), false, 'on the title a reload loses nothing and asks nothing');
});

test('back on the title, the session\'s record is in the page\'s storage and the runner plays it', { timeout: 60000 }, async () => {
  await waitUntil('last-session.txt stored in the page',
    () => (localStorage.getItem('tumblewick/last-session.txt') || '').startsWith('# Tumblewick session record\n'));
  const record = await page.evaluate(() => localStorage.getItem('tumblewick/last-session.txt'));
  // A tap is one hold line when it is let go a pause or more later, a press and a release when
  // both reach the game between the same two pauses: the page's timing decides which.
  assert.match(record, /\n(press space\nrelease space|hold space \d+)\n/);
  assert.match(record, /\n# end: check [0-9a-f]{8}\n$/);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-record-'));
  try {
    for (const data of ['gfx', 'maps', 'wav']) fs.symlinkSync(path.join(GameFolder, data), path.join(folder, data));
    fs.writeFileSync(path.join(folder, 'last-session.txt'), record);
    const run = spawnSync(path.join(GameFolder, 'tumblewick-replay'), ['last-session.txt'], { cwd: folder, encoding: 'utf8' });
    assert.equal(run.status, 0, `the runner refused the page's record: ${run.stderr}`);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  // No game finished yet: the best run's link says so.
  await page.click('#best-run');
  await waitUntil('the note about the best run', () => document.getElementById('note').textContent.startsWith('No finished game yet'));
  await page.evaluate(() => { document.getElementById('note').textContent = ''; });
});

test('a best time kept in the page\'s storage shows on the title after a reload', { timeout: 120000 }, async () => {
  // What is not a save file's bytes in hexadecimal is not ours: the default best time stays.
  await page.evaluate((key) => localStorage.setItem(key, 'best: 75 s'), 'tumblewick/save.dat');
  await openPage();
  await waitForPicture('title', Whole, 'the title with the default best time, storage not understood');

  // 75 seconds, as save.dat holds it: four bytes, little-endian.
  await page.evaluate((key) => localStorage.setItem(key, '4b000000'), 'tumblewick/save.dat');
  await openPage();
  await waitForPicture('title75', Whole, 'the title with a best time of 1 minute 15 seconds');

  // A best time the game writes through its own save file code reaches the storage and the
  // next visit.
  await page.evaluate(() => Module._twProbeWriteBestTime(135));
  await waitUntil('save.dat stored in the page', () => localStorage.getItem('tumblewick/save.dat') === '87000000');
  await openPage();
  await waitForPicture('title135', Whole, 'the title with a best time of 2 minutes 15 seconds');

  // Another tab finished in 2 minutes meanwhile: a completion in 2:30 is no new best here, and
  // the better time stays stored; one in 1:40 is, and is stored.
  await page.evaluate((key) => localStorage.setItem(key, '78000000'), 'tumblewick/save.dat');
  assert.equal(await page.evaluate(() => Module._twProbeRecordBestTime(150)), 0);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), 'tumblewick/save.dat'), '78000000');
  assert.equal(await page.evaluate(() => Module._twProbeBestTime()), 120);
  assert.equal(await page.evaluate(() => Module._twProbeRecordBestTime(100)), 1);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), 'tumblewick/save.dat'), '64000000');
  // Storage that refuses (full, or forbidden): the new best is said not to be kept.
  await page.evaluate(() => {
    window.twSetItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  });
  assert.equal(await page.evaluate(() => Module._twProbeRecordBestTime(90)), 2);
  await page.evaluate(() => { Storage.prototype.setItem = window.twSetItem; });
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), 'tumblewick/save.dat'), '64000000');
});

test('the player\'s files are kept in the page: settings, the last session and the runs', { timeout: 120000 }, async () => {
  // Put back into the game's folder on a visit; a name that is not one of them never is.
  await page.evaluate(() => {
    localStorage.setItem('tumblewick/runs/first.txt', 'a run\n');
    localStorage.setItem('tumblewick/last-session.txt', 'keys\n');
    localStorage.setItem('tumblewick/elsewhere.txt', 'not ours');
    localStorage.setItem('tumblewick/runs/../escaped.txt', 'not ours');
  });
  await openPage();
  await waitUntil('the title shown', () => Module.tw.figures.pictures > 0 && Module._twProbeGameState() === 0);
  // The probe's files: 0 runs/first.txt, 1 last-session.txt, 2 elsewhere.txt, 3 escaped.txt,
  // 4 runs/second.txt.
  const size = (which) => page.evaluate((w) => Module._twProbeFileSize(w), which);
  assert.equal(await size(0), 6);
  assert.equal(await size(1), 5);
  assert.equal(await size(2), -1);
  assert.equal(await size(3), -1);
  // Written by the game, a file reaches the storage, bytes as they are; removed, it leaves it.
  await page.evaluate(() => Module._twProbeWriteFile(4, 0));
  await waitUntil('runs/second.txt stored', () => localStorage.getItem('tumblewick/runs/second.txt') !== null);
  assert.equal(await page.evaluate(() => localStorage.getItem('tumblewick/runs/second.txt')),
               Buffer.from('caf\u00e9 \u0001\n', 'utf8').toString('latin1'));
  await page.evaluate(() => Module._twProbeWriteFile(0, 1));
  await waitUntil('runs/first.txt forgotten', () => localStorage.getItem('tumblewick/runs/first.txt') === null);
  await page.evaluate(() => {
    for (const key of ['runs/second.txt', 'last-session.txt', 'elsewhere.txt', 'runs/../escaped.txt'])
      localStorage.removeItem('tumblewick/' + key);
  });
});

test('a game finished in the page and the tab reloaded on its completion page keeps the run', { timeout: 120000 }, async () => {
  const runs = () => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tumblewick/runs/')).sort());
  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('tumblewick/runs/')) localStorage.removeItem(key);
  });
  await openPage();
  await waitUntil('the title shown', () => Module.tw.figures.pictures > 0 && Module._twProbeGameState() === 0);
  await page.keyboard.press('Space');
  await waitUntil('the town', () => Module._twProbeGameState() === 1);
  await waitUntil('a reload asking first, a game under way', () => {
    const e = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  const asked = problems.length;
  await page.evaluate(() => Module._twProbeFinishGame());
  await waitUntil('the completion page', () => Module._twProbeGameState() === 7);
  // Kept as the page shows: the run's record, its splits and the best run.
  await waitUntil('the run kept', () => localStorage.getItem('tumblewick/runs/best.json') !== null);
  const kept = await runs();
  assert.equal(kept.filter((k) => /_in-game-.*\.txt$/.test(k)).length, 1, JSON.stringify(kept));
  assert.equal(kept.filter((k) => /_in-game-.*\.json$/.test(k)).length, 1, JSON.stringify(kept));
  assert.ok(kept.includes('tumblewick/runs/best.txt') && kept.includes('tumblewick/runs/best.json'), JSON.stringify(kept));
  assert.match(await page.evaluate(() => localStorage.getItem('tumblewick/runs/best.txt')), /^# Tumblewick run record\n/);
  assert.equal(await reloadAsks(), false, 'the run is kept: nothing is lost by leaving');
  await openPage();
  await waitUntil('the title again', () => Module.tw.figures.pictures > 0 && Module._twProbeGameState() === 0);
  assert.deepEqual(await runs(), kept);
  // A finished game asks whether a board served the page (../api/board), which this server is not.
  problems.splice(asked, problems.length - asked, ...problems.slice(asked).filter((p) => !/api\/board|status of 404/.test(p)));
  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('tumblewick/runs/')) localStorage.removeItem(key);
  });
});

test('the picture fills the page by whole numbers, centred, with sharp pixels', { timeout: 60000 }, async () => {
  for (const [width, height, scale] of [[800, 600, 1], [1400, 1100, 2], [2100, 1600, 3]]) {
    await page.setViewport({ width, height });
    await waitUntil(`the canvas scaled ${scale} times in ${width} x ${height}`,
      (w) => Math.abs(document.getElementById('screen').getBoundingClientRect().width - w) < 0.5, 640 * scale);
    const box = await page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return { left: r.left, width: r.width, height: r.height, rendering: getComputedStyle(c).imageRendering };
    });
    assert.equal(box.height, 480 * scale, `the height in ${width} x ${height}`);
    if (width >= 640)
      assert.ok(Math.abs(box.left - (width - box.width) / 2) <= 1, `centred in ${width} x ${height}`);
    assert.equal(box.rendering, 'pixelated');
  }
  // Too small for 1: shrunk into its room rather than overflowing it.
  await page.setViewport({ width: 500, height: 400 });
  await waitUntil('the canvas shrunk into its room in 500 x 400', () => {
    const r = document.getElementById('screen').getBoundingClientRect(), room = document.getElementById('stage').getBoundingClientRect();
    return r.width < 640 && r.height <= room.height + 0.5 && r.width <= room.width + 0.5 && r.top >= room.top - 0.5;
  });
  assert.equal(await page.evaluate(() => window.scrollX + window.scrollY), 0);
});

test('keyboard only: Tab leaves the picture for each link and button with its focus shown, and the game gets its keys back', { timeout: 60000 }, async () => {
  await openPage();
  await waitUntil('the title shown', () => Module.tw.figures.pictures > 0 && Module._twProbeGameState() === 0);
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    // (Past the page's last control the focus leaves the page, where the game has the keys too.)
    const id = e === document.body ? 'page' : e.id || e.textContent.trim();
    return { id, tag: e.tagName, visible: e.matches(':focus-visible'),
             outline: getComputedStyle(e).outlineStyle };
  });
  assert.equal((await focused()).id, 'screen', 'the picture has the keys from the start');
  // Its words, for a screen reader: the place and the status line.
  await waitUntil('the title described', () =>
    /^Tumblewick, the title page: Welcome to 'Tumblewick'/.test(document.getElementById('screen').getAttribute('aria-label')));
  // Round the page's controls and back to the picture.
  const reached = [];
  for (let i = 0; i < 14; ++i) {
    await page.keyboard.press('Tab');
    const now = await focused();
    if (now.id === 'screen') break;
    if (now.id === 'page') continue;
    reached.push(now.id);
    assert.ok(now.visible && now.outline !== 'none', `${now.id} has the focus and does not show it`);
  }
  assert.ok(reached.includes('best-run'), `Tab never reached "your best run": ${JSON.stringify(reached)}`);
  assert.equal((await focused()).id, 'screen', `Tab does not come back to the picture: ${JSON.stringify(reached)}`);
  // On a link the keys are the page's: Space there starts no game.
  await page.keyboard.press('Tab');
  assert.equal((await focused()).id, 'best-run');
  await page.keyboard.press('Space');
  // (The title waits for its key within a pass: a moment for a key that reached it to act.)
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await probe()).state, 0, 'Space on a link reached the game');
  // Escape gives the picture its keys back, and Space starts a game.
  await page.keyboard.press('Escape');
  assert.equal((await focused()).id, 'screen');
  await page.keyboard.press('Space');
  await waitUntil('the town', () => Module._twProbeGameState() === 1);
  await waitUntil('the town described', () => /^Tumblewick, the town/.test(document.getElementById('screen').getAttribute('aria-label')));
  await page.keyboard.press('Escape');
  await waitUntil('the quit prompt', () => Module._twProbeTypedKeyWanted() === 1);
  await page.keyboard.press('y');
  await waitUntil('the title', () => Module._twProbeGameState() === 0);
});

test('Escape on the title ends the game, a large Play again shows over the picture, and Space plays again', { timeout: 60000 }, async () => {
  assert.equal((await probe()).state, 0, 'the title is up');
  await page.keyboard.press('Escape');
  await waitUntil('the page to say the game has ended',
    () => document.getElementById('note').textContent.startsWith('The game has ended.'));
  const again = await page.$eval('#again', (b) => {
    const r = b.getBoundingClientRect(), c = document.getElementById('screen').getBoundingClientRect();
    return { text: b.textContent, height: r.height, x: r.x + r.width / 2 - (c.x + c.width / 2), y: r.y + r.height / 2 - (c.y + c.height / 2) };
  });
  assert.equal(again.text, 'Play again');
  assert.ok(again.height >= 44, `Play again is ${again.height} CSS pixels high`);
  assert.ok(Math.abs(again.x) <= 1 && Math.abs(again.y) <= 1, `Play again is ${again.x}, ${again.y} off the picture's centre`);
  // Keys after the end are nobody's but Play again's, and no error: Space starts from the title.
  await page.keyboard.press('Space');
  await waitUntil('the title again', () => typeof Module !== 'undefined' && Module.tw && Module.tw.figures.pictures > 0 &&
    Module._twProbeGameState() === 0);
});

test('nothing went wrong on the page: no console error, page error or failed request', () => {
  assert.deepEqual(problems, []);
});
