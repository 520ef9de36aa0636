// What the browser tests share: where the build is, the replay runner's pictures, pages that
// note every console error and page error, bounded waits that name what they waited for, the
// game's probe, and a server of the test's own over the web build.
'use strict';
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serveFolder } = require('../tools/serve.js');

const Build = path.resolve(process.env.TW_BUILD || path.join(__dirname, '..', '..', 'build'));
const GameFolder = path.join(Build, 'game');
const WebFolder = path.join(Build, 'web');
const Wait = 20000;  // the longest any one thing may take, in milliseconds
// The release, from the one place it is set.
const Version = fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8')
  .match(/^project\(Tumblewick VERSION ([0-9.]+)/m)[1];

// A 24-bit bottom-up BMP as RGBA bytes, top row first.
function readBmp(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 0, 2), 'BM', `${file} is not a BMP`);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22);
  assert.equal(b.readUInt16LE(28), 24, `${file} is not 24-bit`);
  const rowBytes = (width * 3 + 3) & ~3;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4, from = row + x * 3;
      rgba[at] = b[from + 2];
      rgba[at + 1] = b[from + 1];
      rgba[at + 2] = b[from];
      rgba[at + 3] = 255;
    }
  }
  return { width, height, rgba };
}

function le32(value) {
  const b = Buffer.alloc(4);
  b.writeInt32LE(value);
  return b;
}

// Runs a replay script in a scratch copy of the game folder (with save.dat holding bestTime, if
// given) and returns the picture its last `shot` wrote.
function replayShot(script, bestTime) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-replay-'));
  try {
    for (const data of ['gfx', 'maps', 'wav']) fs.symlinkSync(path.join(GameFolder, data), path.join(folder, data));
    if (bestTime !== undefined) fs.writeFileSync(path.join(folder, 'save.dat'), le32(bestTime));
    fs.writeFileSync(path.join(folder, 'shot.rep'), script + 'shot shot.bmp\n');
    const run = spawnSync(path.join(GameFolder, 'tumblewick-replay'), ['shot.rep'],
      { cwd: folder, timeout: 60000, encoding: 'utf8' });
    assert.equal(run.status, 0, `tumblewick-replay failed (${run.status ?? run.signal}): ${run.stderr}`);
    return readBmp(path.join(folder, 'shot.bmp'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The picture a page's canvas shows, as the replay's pictures are held: [count of pixels that
// differ from `picture` within region [x1, y1, x2, y2]].
async function pixelsDiffering(page, picture, [x1, y1, x2, y2]) {
  return page.evaluate((b64, region) => {
    const raw = atob(b64);
    const canvas = document.getElementById('screen');
    const seen = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let y = region[1]; y <= region[3]; ++y)
      for (let x = region[0]; x <= region[2]; ++x) {
        const at = (y * canvas.width + x) * 4;
        if (seen[at] !== raw.charCodeAt(at) || seen[at + 1] !== raw.charCodeAt(at + 1) || seen[at + 2] !== raw.charCodeAt(at + 2)) ++count;
      }
    return count;
  }, picture.rgba.toString('base64'), [x1, y1, x2, y2]);
}

// A server of the test's own over a folder (the web build unless named), closed by closeAll().
// `counted` lists every file served whole, with its bytes; options go on to serveFolder.
const servers = [];
async function serve(folder = WebFolder, options = {}) {
  const counted = [];
  const server = await serveFolder(folder, { ...options, served: (name, bytes) => counted.push([name, bytes]) });
  servers.push(server);
  return { server, counted, origin: `http://127.0.0.1:${server.address().port}/` };
}

function closeServers() {
  for (const server of servers.splice(0)) {
    server.closeAllConnections?.();
    server.close();
  }
}

// A page of the browser that notes every console error and page error in `problems` (unless
// `quiet`: a page expected to fail), as a player who has seen the first visit's help page (unless
// `firstVisit`).
async function newPage(browser, viewport, problems, { quiet = false, firstVisit = false } = {}) {
  const page = await browser.newPage();
  page.setDefaultTimeout(Wait);
  if (!quiet) {
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()} (${m.location().url})`); });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  }
  await page.setViewport(viewport);
  if (!firstVisit) {
    await page.evaluateOnNewDocument(() => {
      try {
        if (localStorage.getItem('tumblewick/settings.ini') === null) localStorage.setItem('tumblewick/settings.ini', 'help-shown=1\n');
      } catch (e) {}
    });
  }
  return page;
}

async function waitUntil(page, what, fn, ...args) {
  try {
    await page.waitForFunction(fn, { timeout: Wait, polling: 50 }, ...args);
  } catch (e) {
    assert.fail(`timed out after ${Wait / 1000} s waiting for ${what}: ${e.message}`);
  }
}

const probe = (page) => page.evaluate(() => ({
  state: Module._twProbeGameState(), x: Module._twProbePlayerX(), y: Module._twProbePlayerY(),
  passes: Module._twProbePasses(),
}));

// The title is up: the game runs and the canvas has taken its first picture.
const titleUp = () => typeof Module !== 'undefined' && Module.tw && Module.tw.figures.pictures > 0 &&
  typeof Module._twProbeGameState === 'function' && Module._twProbeGameState() === 0;

async function open(page, url) {
  await page.goto(url, { waitUntil: 'load', timeout: 60000 });
  await waitUntil(page, 'the title', titleUp);
}

// Waits until the page's service worker has kept the build and is in charge.
async function offlineReady(page) {
  await waitUntil(page, 'the service worker to keep the build', async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated' &&
      (await caches.keys()).some((name) => name.startsWith('tumblewick-'));
  });
}

// The files of the build the worker keeps, and their sizes, as sw.js lists them.
function keptFiles(folder = WebFolder) {
  return [...fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').matchAll(/^ {2}\['([^']+)', (\d+), '[0-9a-f]+'\]/gm)]
    .map((m) => [m[1], Number(m[2])]);
}

// Writes sw.js again for a folder whose files changed, as the build does.
function stampWorker(folder) {
  const names = keptFiles(folder).map(([name]) => name);
  const stamp = spawnSync('cmake', [`-DFOLDER=${folder}`, `-DNAMES=${names.join(',')}`,
    `-DTEMPLATE=${path.join(__dirname, '..', 'page', 'sw.js')}`, `-DOUT=${path.join(folder, 'sw.js')}`,
    '-P', path.join(__dirname, '..', 'tools', 'stamp.cmake')], { encoding: 'utf8', timeout: 60000 });
  assert.equal(stamp.status, 0, stamp.stderr);
}

module.exports = {
  Build, GameFolder, WebFolder, Wait, Version, readBmp, le32, replayShot, pixelsDiffering, serve, closeServers,
  newPage, waitUntil, probe, titleUp, open, offlineReady, keptFiles, stampWorker,
};
