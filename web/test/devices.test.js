// The web build on other devices, in headless Chromium (Debian's) through puppeteer-core: a phone
// with a touch screen and no keyboard, a game pad (the page's navigator.getGamepads answered by
// the test), a large desktop window, and a visit with the network gone. The keyboard's own
// behaviour is browser.test.js's. Every wait is bounded; a failure names what it waited for.
//
//   TW_BUILD=path/to/build node --test test/devices.test.js      (make test runs it)
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchChromium } = require('../chromium.js');
const { serveFolder } = require('../serve.js');

const Build = path.resolve(process.env.TW_BUILD || path.join(__dirname, '..', '..', 'build'));
const WebFolder = path.join(Build, 'web');
const Wait = 20000;  // the longest any one thing may take, in milliseconds
const Labels = ['Up', 'Down', 'Left', 'Right', 'Space', 'T', 'Escape'];
const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PhoneTurned = { ...Phone, width: 844, height: 390 };
const Desk = { width: 800, height: 600 };

let chromium;
const servers = [];
const problems = [];  // console errors and page errors on any page, for the last test

async function serve(folder) {
  const server = await serveFolder(folder);
  servers.push(server);
  return { server, origin: `http://127.0.0.1:${server.address().port}/` };
}

async function newPage(viewport) {
  const page = await chromium.browser.newPage();
  page.setDefaultTimeout(Wait);
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.setViewport(viewport);
  // A player who has seen the first visit's help page: these tests start from the title.
  await page.evaluateOnNewDocument(() => {
    try {
      if (localStorage.getItem('tumblewick/settings.ini') === null) localStorage.setItem('tumblewick/settings.ini', 'help-shown=1\n');
    } catch (e) {}
  });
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
async function open(page, origin) {
  await page.goto(origin, { waitUntil: 'load', timeout: 60000 });
  await waitUntil(page, 'the title', () => typeof Module !== 'undefined' && Module.tw.figures.pictures > 0 &&
    Module._twProbeGameState() === 0);
}

// The player stands still: after 50 passes (a step under way may finish), the same cell
// through 100 more.
async function standsStill(page, what) {
  const passes = async (count) => {
    const from = await probe(page);
    await waitUntil(page, `${count} more passes`, (p, n) => Module._twProbePasses() >= p + n, from.passes, count);
    return probe(page);
  };
  const settled = await passes(50);
  const later = await passes(100);
  assert.deepEqual([later.x, later.y], [settled.x, settled.y], what);
}

// True while the game waits for a typed key (the quit prompt).
const promptUp = () => Module._twProbeTypedKeyWanted() === 1;
const promptGone = () => Module._twProbeTypedKeyWanted() === 0;

// ---------------------------------------------------------------------------------------------
// Touch, through the browser's own input: each finger a touch point.
async function centre(page, label) {
  const box = await (await page.$(`button[aria-label="${label}"]`)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function touch(page, type, points) {
  const session = page.twSession || (page.twSession = await page.createCDPSession());
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([id, { x, y }]) => ({ id, x, y, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

async function tap(page, label) {
  const at = await centre(page, label);
  await touch(page, 'touchStart', [[1, at]]);
  await new Promise((resolve) => setTimeout(resolve, 50));
  await touch(page, 'touchEnd', []);
}

const paneShown = (page) => page.$eval('#touch-pad', (e) => getComputedStyle(e).display !== 'none');

// ---------------------------------------------------------------------------------------------
let site, phone;

before(async () => {
  assert.ok(fs.existsSync(path.join(WebFolder, 'sw.js')), `${WebFolder} has no web build: run make web first`);
  site = await serve(WebFolder);
  chromium = await launchChromium();
  phone = await newPage(Phone);
  await open(phone, site.origin);
}, { timeout: 120000 });

after(async () => {
  await chromium?.close();
  for (const server of servers) {
    server.closeAllConnections?.();
    server.close();
  }
}, { timeout: 60000 });

test('on a touch screen the controls show, named by their keys, below the picture in portrait and beside it in landscape', { timeout: 60000 }, async () => {
  assert.ok(await paneShown(phone), 'the controls are hidden on a touch screen');
  const layout = async () => phone.evaluate((labels) => {
    const box = (e) => e.getBoundingClientRect().toJSON();
    const controls = {};
    for (const label of labels) {
      const found = document.querySelectorAll(`button[aria-label="${label}"]`);
      const button = found[0];
      controls[label] = { count: found.length, box: box(button), face: button.querySelector('img').naturalWidth,
                          rendering: getComputedStyle(button.querySelector('img')).imageRendering };
    }
    return { controls, canvas: box(document.getElementById('screen')), ratio: devicePixelRatio };
  }, Labels);

  let { controls, canvas, ratio } = await layout();
  for (const label of Labels) {
    const { count, box, face, rendering } = controls[label];
    assert.equal(count, 1, `one button labelled ${label}`);
    assert.ok(box.width >= 44 && box.height >= 44, `${label} is ${box.width} x ${box.height}, less than a thumb`);
    assert.ok(box.top >= canvas.bottom - 1, `${label} is not below the picture in portrait`);
    assert.ok(face > 0, `${label}'s face did not load`);
    assert.equal(rendering, 'pixelated', `${label}'s face is smoothed`);
  }
  // Whole numbers would give 1: the picture takes the room it has.
  assert.ok(canvas.width * ratio >= 1.5 * 640 && canvas.right <= Phone.width + 0.5,
            `the picture is ${canvas.width} CSS pixels wide in a ${Phone.width} wide phone`);

  await phone.setViewport(PhoneTurned);
  await waitUntil(phone, 'the landscape layout', () => {
    const c = document.getElementById('screen').getBoundingClientRect();
    return document.querySelector('[aria-label="Right"]').getBoundingClientRect().right <= c.left + 1;
  });
  ({ controls, canvas } = await layout());
  for (const label of ['Up', 'Down', 'Left', 'Right'])
    assert.ok(controls[label].box.right <= canvas.left + 1, `${label} is not left of the picture in landscape`);
  for (const label of ['Space', 'T', 'Escape'])
    assert.ok(controls[label].box.left >= canvas.right - 1, `${label} is not right of the picture in landscape`);
  assert.ok(canvas.bottom <= PhoneTurned.height + 0.5, 'the picture does not fit the turned phone');
  // The fullscreen button shows where the browser allows fullscreen.
  const full = await phone.evaluate(() => [document.fullscreenEnabled,
    getComputedStyle(document.querySelector('button[aria-label="Fullscreen"]')).display !== 'none']);
  assert.equal(full[1], full[0], `fullscreen allowed: ${full[0]}, its button shown: ${full[1]}`);
});

test('a tap on Space leaves the title; Right held walks the player, beside a tap on Space, until the finger lifts or slides off', { timeout: 90000 }, async () => {
  await tap(phone, 'Space');
  await waitUntil(phone, 'the town (game state 1)', () => Module._twProbeGameState() === 1);
  // From the start, (8, 8): the path runs right.
  const right = await centre(phone, 'Right'), space = await centre(phone, 'Space');
  let from = await probe(phone);
  await touch(phone, 'touchStart', [[1, right]]);
  await waitUntil(phone, 'a step right', (x) => Module._twProbePlayerX() > x, from.x);
  // A second finger taps Space while the first stays on Right: Right stays held.
  await touch(phone, 'touchStart', [[1, right], [2, space]]);
  await touch(phone, 'touchEnd', [[1, right]]);
  from = await probe(phone);
  await waitUntil(phone, 'another step right', (x) => Module._twProbePlayerX() > x, from.x);
  await touch(phone, 'touchEnd', []);
  await standsStill(phone, 'the player walked on after the finger lifted');

  from = await probe(phone);
  const left = await centre(phone, 'Left');
  await touch(phone, 'touchStart', [[1, left]]);
  await waitUntil(phone, 'a step left', (x) => Module._twProbePlayerX() < x, from.x);
  // The finger slides off the control onto the picture: the key is let go.
  const canvas = await phone.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
  await touch(phone, 'touchMove', [[1, { x: canvas.left + canvas.width / 2, y: canvas.top + canvas.height / 2 }]]);
  await standsStill(phone, 'the player walked on after the finger slid off Left');
  await touch(phone, 'touchEnd', []);
});

test('at the quit prompt Escape types n and Space types y, as the desktop pad does', { timeout: 60000 }, async () => {
  assert.equal((await probe(phone)).state, 1, 'in the town');
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the quit prompt', promptUp);
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the prompt to close', promptGone);
  assert.equal((await probe(phone)).state, 1, 'n keeps the game');
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the quit prompt again', promptUp);
  await tap(phone, 'Space');
  await waitUntil(phone, 'the title (game state 0)', () => Module._twProbeGameState() === 0);
});

test('touching never scrolls, zooms, selects or opens a menu', { timeout: 60000 }, async () => {
  const page = await phone.evaluate(() => {
    const style = (e) => getComputedStyle(e);
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('[aria-label="Up"]').dispatchEvent(menu);
    const select = new Event('selectstart', { bubbles: true, cancelable: true });
    document.getElementById('welcome').dispatchEvent(select);
    return {
      touchAction: [style(document.documentElement).touchAction, style(document.body).touchAction,
                    style(document.querySelector('[aria-label="Space"]')).touchAction],
      userSelect: style(document.body).userSelect,
      menuRefused: menu.defaultPrevented,
      selectRefused: select.defaultPrevented,
      zoom: document.querySelector('meta[name=viewport]').content,
    };
  });
  assert.deepEqual(page.touchAction, ['none', 'none', 'none']);
  assert.equal(page.userSelect, 'none');
  assert.ok(page.menuRefused, 'a long press would open a menu');
  assert.ok(page.selectRefused, 'a touch would select the text');
  assert.match(page.zoom, /user-scalable=no/);
  // A swipe across the page moves nothing.
  await touch(phone, 'touchStart', [[1, { x: 400, y: 300 }]]);
  for (let y = 280; y >= 100; y -= 30) await touch(phone, 'touchMove', [[1, { x: 400, y }]]);
  await touch(phone, 'touchEnd', []);
  assert.deepEqual(await phone.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
});

test('a key or a pad hides the controls, and the next touch brings them back', { timeout: 60000 }, async () => {
  assert.ok(await paneShown(phone));
  await phone.keyboard.press('x');
  assert.equal(await paneShown(phone), false, 'a key left the controls up');
  await touch(phone, 'touchStart', [[1, { x: 400, y: 200 }]]);
  await touch(phone, 'touchEnd', []);
  assert.ok(await paneShown(phone), 'a touch did not bring the controls back');
  await phone.evaluate(() => {
    const pad = { id: 'stub pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    navigator.getGamepads = () => [pad, null, null, null];
    window.dispatchEvent(new Event('gamepadconnected'));
    pad.buttons[3].pressed = true;  // north: T
  });
  await waitUntil(phone, 'the controls to hide', () => getComputedStyle(document.getElementById('touch-pad')).display === 'none');
  await phone.evaluate(() => { navigator.getGamepads = () => [null, null, null, null]; });
});

// ---------------------------------------------------------------------------------------------
test('with no touch screen the controls are hidden, and a pad plays: it walks, acts and answers the prompt', { timeout: 90000 }, async () => {
  const desk = await newPage(Desk);
  await open(desk, site.origin);
  for (const label of Labels)
    assert.equal(await desk.$eval(`button[aria-label="${label}"]`, (b) => b.getBoundingClientRect().width), 0,
                 `${label} shows with no touch screen`);
  // A pad is plugged in: the browser reports it, the page reads it.
  await desk.evaluate(() => {
    const pad = { id: 'stub pad', index: 1, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.twPad = pad;
    window.twPads = [null, pad, null, null];
    navigator.getGamepads = () => window.twPads;
    window.dispatchEvent(new Event('gamepadconnected'));
  });
  const button = (index, pressed) => desk.evaluate((i, p) => { window.twPad.buttons[i].pressed = p; }, index, pressed);
  // A press the game has not looked at yet waits for it, so a short one is enough.
  const push = async (index) => {
    await button(index, true);
    await new Promise((resolve) => setTimeout(resolve, 100));
    await button(index, false);
  };
  await push(0);  // south: Space
  await waitUntil(desk, 'the town (game state 1)', () => Module._twProbeGameState() === 1);

  let from = await probe(desk);
  await desk.evaluate(() => { window.twPad.axes[0] = 0.9; });  // the left stick, pushed right
  await waitUntil(desk, 'a step right', (x) => Module._twProbePlayerX() > x, from.x);
  await desk.evaluate(() => { window.twPad.axes[0] = 0; });
  await standsStill(desk, 'the player walked on with the stick back in the middle');

  from = await probe(desk);
  await button(13, true);  // the d-pad's down
  await waitUntil(desk, 'a step down', (y) => Module._twProbePlayerY() > y, from.y);
  await desk.evaluate(() => { window.twPads = [null, null, null, null]; });  // unplugged, still held
  await standsStill(desk, 'the player walked on after the pad was unplugged');
  await button(13, false);
  await desk.evaluate(() => { window.twPads = [null, window.twPad, null, null]; });  // plugged back in

  await push(8);  // Back: Escape
  await waitUntil(desk, 'the quit prompt', promptUp);
  await push(1);  // east: n
  await waitUntil(desk, 'the prompt to close', promptGone);
  assert.equal((await probe(desk)).state, 1, 'n keeps the game');
  await push(8);
  await waitUntil(desk, 'the quit prompt again', promptUp);
  await push(0);  // south: y
  await waitUntil(desk, 'the title (game state 0)', () => Module._twProbeGameState() === 0);
  await desk.close();
});

test('a large window where only 1 fits a whole number of times shows the picture larger, with sharp pixels', { timeout: 60000 }, async () => {
  const desk = await newPage({ width: 1920, height: 1000 });
  await open(desk, site.origin);
  const box = await desk.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect(), room = document.getElementById('stage').getBoundingClientRect();
    return { width: r.width, height: r.height, roomWidth: room.width, roomHeight: room.height,
             rendering: getComputedStyle(c).imageRendering };
  });
  assert.ok(box.width >= 1.5 * 640, `the picture is ${box.width} wide in a room of ${box.roomWidth} x ${box.roomHeight}`);
  assert.ok(box.width <= box.roomWidth + 0.5 && box.height <= box.roomHeight + 0.5, 'the picture overflows its room');
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, 'the picture keeps its shape');
  assert.equal(box.rendering, 'pixelated');
  await desk.close();
});

// ---------------------------------------------------------------------------------------------
// Offline and installable, each on a server of its own (another address, so another store).

// Waits until the page's service worker has kept the build and is in charge.
async function offlineReady(page) {
  await waitUntil(page, 'the service worker to keep the build', async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated' &&
      (await caches.keys()).some((name) => name.startsWith('tumblewick-'));
  });
}

test('the manifest names the game, its icons load, and the page can be installed', { timeout: 60000 }, async () => {
  const own = await serve(WebFolder);
  const page = await newPage(Desk);
  await open(page, own.origin);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const text = await (await fetch(link.href)).text();
    return { href: link.href, text };
  });
  const fields = JSON.parse(manifest.text);
  assert.equal(fields.name, 'Tumblewick');
  assert.ok(['fullscreen', 'standalone'].includes(fields.display), `display is ${fields.display}`);
  assert.match(fields.background_color, /^#[0-9a-f]{6}$/i);
  assert.ok(fields.start_url);
  const sizes = fields.icons.map((icon) => icon.sizes);
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), `icon sizes ${sizes}`);
  for (const icon of fields.icons) {
    const loaded = await page.evaluate(async (src, base) => {
      const image = new Image();
      image.src = new URL(src, base).href;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, icon.src, manifest.href);
    assert.equal(loaded, icon.sizes, `${icon.src} loads at its size`);
  }
  await offlineReady(page);
  await page.reload({ waitUntil: 'load' });
  const session = await page.createCDPSession();
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  await page.close();
});

test('after one visit the page opens and plays with no network', { timeout: 90000 }, async () => {
  const own = await serve(WebFolder);
  const page = await newPage(Desk);
  await open(page, own.origin);
  await offlineReady(page);
  // The network goes: the browser is offline and the server gone.
  await page.setOfflineMode(true);
  own.server.closeAllConnections?.();
  own.server.close();
  const response = await page.reload({ waitUntil: 'load' });
  assert.ok(response.fromServiceWorker(), 'the page did not come from the kept copy');
  await waitUntil(page, 'the title, offline', () => typeof Module !== 'undefined' && Module.tw.figures.pictures > 0 &&
    Module._twProbeGameState() === 0);
  await page.keyboard.press('Space');
  await waitUntil(page, 'a game offline (game state 1)', () => Module._twProbeGameState() === 1);
  await page.setOfflineMode(false);
  await page.close();
});

test('a new build replaces the kept one whole on the next visit', { timeout: 90000 }, async () => {
  // A copy of the build, served, then put up anew with another welcome line.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-site-'));
  try {
    fs.cpSync(WebFolder, folder, { recursive: true });
    const own = await serve(folder);
    const page = await newPage(Desk);
    await open(page, own.origin);
    await offlineReady(page);
    const welcome = () => page.$eval('#welcome', (e) => e.textContent);
    const kept = () => page.evaluate(() => caches.keys());
    const first = await welcome();
    const [oldCache] = await kept();

    const index = path.join(folder, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(first, 'A new build'));
    const names = [...fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').matchAll(/^ {2}\['([^']+)'/gm)].map((m) => m[1]);
    const stamp = spawnSync('cmake', [`-DFOLDER=${folder}`, `-DNAMES=${names.join(',')}`,
      `-DTEMPLATE=${path.join(__dirname, '..', 'sw.js')}`, `-DOUT=${path.join(folder, 'sw.js')}`,
      '-P', path.join(__dirname, '..', 'stamp.cmake')], { encoding: 'utf8', timeout: 60000 });
    assert.equal(stamp.status, 0, stamp.stderr);

    // The next visit still runs the kept build, whole, while the new one is fetched; once this
    // page needs nothing more, the new one takes over and the old copy goes.
    await open(page, own.origin);
    assert.equal(await welcome(), first, 'a visit ran part of the new build');
    await waitUntil(page, 'the new build to take over', async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, oldCache);
    await open(page, own.origin);
    assert.equal(await welcome(), 'A new build');
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('nothing went wrong on any page: no console error and no page error', () => {
  assert.deepEqual(problems, []);
});
