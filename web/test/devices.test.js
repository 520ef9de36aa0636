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
const { launchChromium } = require('./chromium.js');
const H = require('./helpers.js');

const { WebFolder, Wait, waitUntil, probe, open, offlineReady } = H;
const Labels = ['Up', 'Down', 'Left', 'Right', 'Space', 'T', 'Escape'];
// The page's own keys among the controls, and the best run's download, named as the keys are.
const PageButtons = ['F1', 'F2', 'F3', 'Download your best run', 'Your finished runs'];
const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PhoneTurned = { ...Phone, width: 844, height: 390 };
const Desk = { width: 800, height: 600 };
const Panel = [100, 50, 540, 370];  // the framed text panel of the game's pages

let chromium;
const problems = [];  // console errors and page errors on any page, for the last test
const serve = H.serve;
const newPage = (viewport, options) => H.newPage(chromium.browser, viewport, problems, options);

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
  H.closeServers();
}, { timeout: 60000 });

test('on a touch screen the controls show, named by their keys, below the picture in portrait and beside it in landscape', { timeout: 60000 }, async () => {
  assert.ok(await paneShown(phone), 'the controls are hidden on a touch screen');
  const layout = async () => phone.evaluate((labels, pageButtons) => {
    const box = (e) => e.getBoundingClientRect().toJSON();
    const controls = {};
    for (const label of labels) {
      const found = document.querySelectorAll(`button[aria-label="${label}"]`);
      const button = found[0];
      controls[label] = { count: found.length, box: box(button), face: button.querySelector('img').naturalWidth,
                          rendering: getComputedStyle(button.querySelector('img')).imageRendering };
    }
    const shown = (e) => getComputedStyle(e).display !== 'none' && !e.hidden;
    const own = {};
    for (const label of pageButtons) own[label] = box(document.querySelector(`button[aria-label="${label}"]`));
    return { controls, own, canvas: box(document.getElementById('screen')), ratio: devicePixelRatio,
             legend: shown(document.getElementById('legend')), hint: shown(document.getElementById('hint')),
             hintBox: box(document.getElementById('hint')),
             full: [document.fullscreenEnabled, shown(document.querySelector('button[aria-label="Fullscreen"]')),
                    box(document.querySelector('button[aria-label="Fullscreen"]'))] };
  }, Labels, PageButtons);

  // The portrait picture fitted (it may come a moment after the layout) says the hint.
  await waitUntil(phone, 'the hint to turn the phone', () => !document.getElementById('hint').hidden);
  let { controls, own, canvas, ratio, legend, hint, hintBox } = await layout();
  for (const label of Labels) {
    const { count, box, face, rendering } = controls[label];
    assert.equal(count, 1, `one button labelled ${label}`);
    assert.ok(box.width >= 44 && box.height >= 44, `${label} is ${box.width} x ${box.height}, less than a thumb`);
    assert.ok(box.top >= canvas.bottom - 1, `${label} is not below the picture in portrait`);
    assert.ok(face > 0, `${label}'s face did not load`);
    assert.equal(rendering, 'pixelated', `${label}'s face is smoothed`);
  }
  // The page's own buttons and links under the picture (Stop, Retry, the board's) are a thumb's size.
  const footer = await phone.evaluate(() => ['stop', 'retry', 'watch-pause', 'best-run'].map((id) => {
    const style = getComputedStyle(document.getElementById(id));
    return [id, parseFloat(style.minHeight), parseFloat(style.minWidth)];
  }));
  for (const [id, height, width] of footer) assert.ok(height >= 44 && width >= 44, `#${id} is not a thumb's size on touch`);
  // Help, the run timer and the best run are at hand without a keyboard, whose legend is hidden.
  for (const label of PageButtons)
    assert.ok(own[label].width >= 44 && own[label].height >= 44, `${label} is ${own[label].width} x ${own[label].height}`);
  assert.equal(legend, false, 'the keyboard\'s legend shows on a phone');
  // Whole numbers would give 1: the picture takes the room it has.
  assert.ok(canvas.width * ratio >= 1.5 * 640 && canvas.right <= Phone.width + 0.5,
            `the picture is ${canvas.width} CSS pixels wide in a ${Phone.width} wide phone`);
  // Below one CSS pixel per game pixel in portrait: turning the phone is suggested, outside the picture.
  assert.ok(canvas.width < 640, 'the portrait picture is not below 1 CSS pixel per game pixel');
  assert.ok(hint, 'no hint to turn the phone');
  assert.ok(hintBox.bottom <= canvas.top || hintBox.top >= canvas.bottom, 'the hint covers the picture');
  assert.equal(await phone.$eval('#hint', (e) => e.textContent), 'Turn your phone for a bigger picture');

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
  // The fullscreen button shows where the browser allows fullscreen, a thumb's width on touch.
  const { full } = await layout();
  assert.equal(full[1], full[0], `fullscreen allowed: ${full[0]}, its button shown: ${full[1]}`);
  if (full[1]) assert.ok(full[2].width >= 44 && full[2].height >= 44, `the fullscreen button is ${full[2].width} x ${full[2].height}`);
  // The hint is said once: gone once the phone is turned (the picture fitted to the turned phone,
  // which may come a moment after its layout), and not back when it is turned again.
  await waitUntil(phone, 'the hint gone once the phone is turned', () => document.getElementById('hint').hidden);
  await phone.setViewport(Phone);
  await waitUntil(phone, 'the portrait layout', () => document.getElementById('screen').getBoundingClientRect().width < 400);
  assert.equal((await layout()).hint, false, 'the hint came back');
  await phone.setViewport(PhoneTurned);
  await waitUntil(phone, 'the landscape layout again', () => document.getElementById('screen').getBoundingClientRect().width > 400);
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

test('F1 shows the help page, F2 the run timer and F3 the shadow by touch, and the best run\'s download is at hand', { timeout: 60000 }, async () => {
  assert.equal((await probe(phone)).state, 1, 'in the town');
  // The help page names the touch screen's buttons, not a keyboard's keys.
  const help = H.replayShot('device touch\nwait 100\nhold space 30\nuntil town 2000\nwait 200\nhold f1 30\nwait 100\n');
  await tap(phone, 'F1');
  let differing = -1;
  for (const until = Date.now() + Wait; differing !== 0 && Date.now() < until;) {
    differing = await H.pixelsDiffering(phone, help, Panel);
    if (differing) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(differing, 0, 'the panel is not the help page');
  // The page waits for a key, as on the desktop: Space would turn to its next panel, a tap on
  // Escape closes it and the game goes on.
  const shown = (await probe(phone)).passes;
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the game going on', (p) => Module._twProbePasses() > p + 10, shown);

  await tap(phone, 'F2');
  await waitUntil(phone, 'the run timer switched on', () => /^timer=1$/m.test(localStorage.getItem('tumblewick/settings.ini') || ''));
  await tap(phone, 'F2');
  await waitUntil(phone, 'the run timer switched off', () => /^timer=0$/m.test(localStorage.getItem('tumblewick/settings.ini') || ''));
  await tap(phone, 'F3');
  await waitUntil(phone, 'the shadow switched on', () => /^shadow=1$/m.test(localStorage.getItem('tumblewick/settings.ini') || ''));
  await tap(phone, 'F3');
  await waitUntil(phone, 'the shadow switched off', () => /^shadow=0$/m.test(localStorage.getItem('tumblewick/settings.ini') || ''));
  await tap(phone, 'Download your best run');
  await waitUntil(phone, 'the note about the best run', () => document.getElementById('note').textContent.startsWith('No finished game yet'));
  await phone.evaluate(() => { document.getElementById('note').textContent = ''; });
});

test('a note under the picture that wraps on a narrow phone, or the list of runs over it, moves the picture by no pixel', { timeout: 60000 }, async () => {
  const page = await newPage(Phone);
  await open(page, site.origin);
  const boxes = () => page.evaluate(() => ({
    canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
    note: document.getElementById('note').getBoundingClientRect().toJSON(),
  }));
  await waitUntil(page, 'the page settled', () => document.getElementById('note').textContent === '');
  const before = await boxes();
  // No finished game yet: the best run's button says so, in more than one line on this phone.
  await tap(page, 'Download your best run');
  await waitUntil(page, 'the note', () => /No finished game yet/.test(document.getElementById('note').textContent));
  await new Promise((resolve) => setTimeout(resolve, 200));  // a layout it caused would be done
  const after = await boxes();
  assert.ok(after.note.height > 20, `the note takes ${after.note.height} CSS pixels: it does not wrap here`);
  assert.deepEqual(after.canvas, before.canvas, 'the picture moved when the note came');
  // Every finished run's list opens over the picture from its button, and moves nothing either.
  await tap(page, 'Your finished runs');
  await waitUntil(page, 'the list of runs', () => !document.getElementById('runs').hidden);
  assert.deepEqual((await boxes()).canvas, before.canvas, 'the picture moved when the list came');
  const close = await page.evaluate(() => {
    const r = [...document.querySelectorAll('#runs button')].find((b) => b.textContent === 'Close').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, height: r.height };
  });
  assert.ok(close.height >= 44, `Close is ${close.height} CSS pixels high`);
  await touch(page, 'touchStart', [[1, close]]);
  await touch(page, 'touchEnd', []);
  await waitUntil(page, 'the list closed', () => document.getElementById('runs').hidden);
  await page.close();
});

test('a tablet in landscape gives the picture the height it has, its controls a thumb\'s size beside it', { timeout: 60000 }, async () => {
  const cases = [
    // [width, height, the least share of its room's height the picture takes]
    [1280, 800, 0.95],  // 16:10: narrower buttons leave the picture the whole height
    [1024, 768, 0.8],   // 4:3: the buttons at a thumb's size leave it most of the height
  ];
  for (const [width, height, share] of cases) {
    const page = await newPage({ width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await open(page, site.origin);
    const seen = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      return { canvas: box(document.getElementById('screen')), room: box(document.getElementById('stage')),
               buttons: ['Up', 'Left', 'Right', 'Space', 'T', 'Escape'].map((l) => box(document.querySelector(`[aria-label="${l}"]`))) };
    });
    const { canvas, room, buttons } = seen;
    assert.ok(canvas.height >= share * room.height, `${width} x ${height}: the picture is ${canvas.height} of ${room.height} high`);
    assert.ok(canvas.right <= width + 0.5 && canvas.bottom <= height + 0.5, `${width} x ${height}: the picture leaves the screen`);
    for (const b of buttons) {
      assert.ok(b.width >= 44 && b.height >= 44, `${width} x ${height}: a button of ${b.width} x ${b.height}`);
      assert.ok(b.right <= canvas.left + 1 || b.left >= canvas.right - 1, `${width} x ${height}: a button over the picture`);
    }
    await page.close();
  }
});

test('a first visit on a slow phone moves the page\'s layout by less than 0.1, as the browser counts layout shift', { timeout: 90000 }, async () => {
  // A fresh profile (nothing kept, no worker), the processor four times slower and a slow
  // network, so that the page is drawn before the game's script has come.
  for (const device of [Phone, { width: 1280, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true }]) {
    const context = await chromium.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      page.setDefaultTimeout(Wait);
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await page.setViewport(device);
      const session = await page.createCDPSession();
      await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 100000 });
      await page.evaluateOnNewDocument(() => {
        window.twShifts = [];
        new PerformanceObserver((list) => {
          for (const shift of list.getEntries()) if (!shift.hadRecentInput) window.twShifts.push(shift.value);
        }).observe({ type: 'layout-shift', buffered: true });
      });
      await open(page, site.origin);
      await waitUntil(page, 'the controls shown by the game\'s script', () => window.TWControls !== undefined);
      await new Promise((resolve) => setTimeout(resolve, 300));  // a shift the title caused is counted
      const shifted = await page.evaluate(() => window.twShifts.reduce((sum, value) => sum + value, 0));
      assert.ok(shifted < 0.1, `${device.width} x ${device.height}: the layout shifted by ${shifted.toFixed(3)}`);
    } finally {
      await context.close();
    }
  }
});

test('at the quit prompt Escape types n and Space types y, as the desktop pad does, and the two say so', { timeout: 60000 }, async () => {
  assert.equal((await probe(phone)).state, 1, 'in the town');
  const answers = () => phone.evaluate(() => [...document.querySelectorAll('.answer')].map((e) =>
    [e.closest('button').getAttribute('aria-label'), e.textContent, getComputedStyle(e).display !== 'none']));
  assert.ok((await answers()).every(([, , shown]) => !shown), 'yes and no show with no prompt up');
  // The task list waits for any key, and asks nothing: no yes and no.
  const T = await centre(phone, 'T');
  await touch(phone, 'touchStart', [[1, T]]);
  await waitUntil(phone, 'the task list', () => Module._twProbeTypedKeyWanted() === 1);
  await phone.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));  // the page told meanwhile
  const onTheList = await answers();
  await touch(phone, 'touchEnd', []);
  assert.ok(onTheList.every(([, , shown]) => !shown), 'yes and no show on the task list');
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the task list closed', () => Module._twProbeTypedKeyWanted() === 0);
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the quit prompt', promptUp);
  await waitUntil(phone, 'yes and no beside Space and Escape', () =>
    [...document.querySelectorAll('.answer')].every((e) => getComputedStyle(e).display !== 'none'));
  assert.deepEqual((await answers()).sort(), [['Escape', 'no', true], ['Space', 'yes', true]]);
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the prompt to close', promptGone);
  await waitUntil(phone, 'yes and no gone', () =>
    [...document.querySelectorAll('.answer')].every((e) => getComputedStyle(e).display === 'none'));
  assert.equal((await probe(phone)).state, 1, 'n keeps the game');
  await tap(phone, 'Escape');
  await waitUntil(phone, 'the quit prompt again', promptUp);
  await tap(phone, 'Space');
  await waitUntil(phone, 'the title (game state 0)', () => Module._twProbeGameState() === 0);
});

test('touching never scrolls, selects or opens a menu, and a double tap zooms nothing', { timeout: 60000 }, async () => {
  const page = await phone.evaluate(() => {
    const style = (e) => getComputedStyle(e);
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('[aria-label="Up"]').dispatchEvent(menu);
    const select = new Event('selectstart', { bubbles: true, cancelable: true });
    document.getElementById('welcome').dispatchEvent(select);
    return {
      touchAction: [style(document.documentElement).touchAction, style(document.body).touchAction,
                    ...Array.from(document.querySelectorAll('.touch-pane button'), (b) => style(b).touchAction)],
      userSelect: style(document.body).userSelect,
      menuRefused: menu.defaultPrevented,
      selectRefused: select.defaultPrevented,
      viewport: document.querySelector('meta[name=viewport]').content,
    };
  });
  // The page pans and pinches only as the browser's own zoom does (no double tap), and the
  // controls take every touch for the game.
  assert.deepEqual(page.touchAction.slice(0, 2), ['manipulation', 'manipulation']);
  assert.ok(page.touchAction.length > 2 + 7 && page.touchAction.slice(2).every((t) => t === 'none'), `${page.touchAction}`);
  assert.equal(page.userSelect, 'none');
  assert.ok(page.menuRefused, 'a long press would open a menu');
  assert.ok(page.selectRefused, 'a touch would select the text');
  assert.doesNotMatch(page.viewport, /user-scalable=no|maximum-scale/, 'the page forbids the browser\'s zoom');
  // A swipe across the page moves nothing.
  await touch(phone, 'touchStart', [[1, { x: 400, y: 300 }]]);
  for (let y = 280; y >= 100; y -= 30) await touch(phone, 'touchMove', [[1, { x: 400, y }]]);
  await touch(phone, 'touchEnd', []);
  assert.deepEqual(await phone.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
  // Two quick taps on a control are two presses, never a zoom.
  for (let i = 0; i < 2; ++i) await tap(phone, 'F2');
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.equal(await phone.evaluate(() => visualViewport.scale), 1, 'a double tap on F2 zoomed the page');
});

test('two fingers spread over the page zoom it, as the browser\'s own zoom, and the buttons still play', { timeout: 60000 }, async () => {
  const page = await newPage(Phone);
  await open(page, site.origin);
  const canvas = await (await page.$('#screen')).boundingBox();
  const y = canvas.y + canvas.height / 2, x = canvas.x + canvas.width / 2;
  const fingers = (d) => [[1, { x: x - d, y }], [2, { x: x + d, y }]];
  await touch(page, 'touchStart', fingers(20));
  for (let d = 30; d <= 150; d += 10) {
    await touch(page, 'touchMove', fingers(d));
    await new Promise((resolve) => setTimeout(resolve, 16));
  }
  await touch(page, 'touchEnd', []);
  await waitUntil(page, 'the page zoomed by the pinch', () => visualViewport.scale > 1.5);
  // Pinched back, the page is as it was, and the game's own touch goes on: Space leaves the title.
  await touch(page, 'touchStart', fingers(150));
  for (let d = 140; d >= 10; d -= 10) {
    await touch(page, 'touchMove', fingers(d));
    await new Promise((resolve) => setTimeout(resolve, 16));
  }
  await touch(page, 'touchEnd', []);
  await waitUntil(page, 'the page back to its own size', () => visualViewport.scale === 1);
  await tap(page, 'Space');
  await waitUntil(page, 'a game begun by the Space button', () => Module._twProbeGameState() === 1);
  await page.close();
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

test('a small window without touch shows the whole picture, scaled down, above the keys, with nothing scrolled', { timeout: 60000 }, async () => {
  for (const [width, height] of [[800, 500], [320, 240]]) {
    const desk = await newPage({ width, height });
    await open(desk, site.origin);
    await waitUntil(desk, `the picture laid out in ${width} x ${height}`, () => {
      const r = document.getElementById('screen').getBoundingClientRect(), room = document.getElementById('stage').getBoundingClientRect();
      return r.width > 0 && r.height <= room.height + 0.5 && r.width <= room.width + 0.5;
    });
    const box = await desk.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect(), keys = document.getElementById('controls').getBoundingClientRect();
      const welcome = document.getElementById('welcome').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height,
               keysTop: keys.top, welcomeBottom: welcome.bottom, scrolled: window.scrollX + window.scrollY };
    });
    const at = `in ${width} x ${height}: ${JSON.stringify(box)}`;
    assert.ok(box.top >= box.welcomeBottom - 0.5 && box.top >= 0, `the picture covers the welcome line ${at}`);
    assert.ok(box.bottom <= box.keysTop + 0.5, `the picture covers the keys ${at}`);
    assert.ok(box.left >= 0 && box.right <= width + 0.5, `the picture is cut at a side ${at}`);
    assert.ok(box.height < 480 && box.height > 80, `the picture is not scaled down to fit ${at}`);
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `the picture keeps its shape ${at}`);
    assert.equal(box.scrolled, 0);
    await desk.close();
  }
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

test('at the common laptop sizes the picture grows past 1x, with sharp pixels, and the keys take one line', { timeout: 60000 }, async () => {
  const laptop = await newPage(Desk);
  await open(laptop, site.origin);
  for (const [width, height] of [[1280, 720], [1366, 768], [1366, 657]]) {
    await laptop.setViewport({ width, height });
    // The size before this one may have grown it already: wait for the page to lay out this one.
    await waitUntil(laptop, `the picture grown to fit ${width} x ${height}`, () => {
      const r = document.getElementById('screen').getBoundingClientRect(), room = document.getElementById('stage').getBoundingClientRect();
      return r.width > 640 && r.width <= room.width + 0.5 && r.height <= room.height + 0.5 &&
        (r.height >= room.height - 1 || r.width >= room.width - 1);
    });
    const box = await laptop.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect(), room = document.getElementById('stage').getBoundingClientRect();
      const legend = document.getElementById('legend');
      return { width: r.width, height: r.height, roomWidth: room.width, roomHeight: room.height,
               rendering: getComputedStyle(c).imageRendering,
               legendLines: legend.getBoundingClientRect().height / parseFloat(getComputedStyle(legend).lineHeight) };
    });
    assert.ok(box.width <= box.roomWidth + 0.5 && box.height <= box.roomHeight + 0.5, `the picture overflows in ${width} x ${height}`);
    assert.ok(box.height >= box.roomHeight - 1 || box.width >= box.roomWidth - 1, `the picture leaves room unused in ${width} x ${height}`);
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, 'the picture keeps its shape');
    assert.equal(box.rendering, 'pixelated');
    assert.ok(box.legendLines < 1.5, `the keys take ${box.legendLines.toFixed(1)} lines in ${width} x ${height}`);
  }
  await laptop.close();
});

test('a touch laptop keeps the keys\' legend beside the on-screen controls', { timeout: 60000 }, async () => {
  const laptop = await newPage({ width: 1280, height: 800, hasTouch: true });
  // The browser's own answer, a fine pointer beside the touch screen, as a touch laptop gives it.
  await laptop.evaluateOnNewDocument(() => {
    const real = window.matchMedia.bind(window);
    window.matchMedia = (query) => (/any-pointer:\s*fine/.test(query)
      ? { matches: true, media: query, addEventListener() {}, removeEventListener() {} } : real(query));
  });
  await open(laptop, site.origin);
  const shown = () => laptop.evaluate(() => ['touch-pad', 'legend'].map((id) => getComputedStyle(document.getElementById(id)).display !== 'none'));
  assert.deepEqual(await shown(), [true, true], 'the controls and the legend');
  await laptop.keyboard.press('x');
  assert.deepEqual(await shown(), [false, true], 'a key hides the controls, not the legend');
  await touch(laptop, 'touchStart', [[1, { x: 640, y: 300 }]]);
  await touch(laptop, 'touchEnd', []);
  assert.deepEqual(await shown(), [true, true], 'a touch brings the controls back');
  await laptop.close();
});

// The end of the program, and each way of playing again from it: a tap on the picture or on an
// on-screen button, and a pad's button.
const PlayAgain = [
  { how: 'a tap on the picture', viewport: Phone, end: (page) => tap(page, 'Escape'),
    again: async (page) => {
      const c = await page.$eval('#screen', (e) => e.getBoundingClientRect().toJSON());
      await touch(page, 'touchStart', [[1, { x: c.left + c.width / 4, y: c.top + c.height / 4 }]]);
      await touch(page, 'touchEnd', []);
    } },
  { how: 'an on-screen button', viewport: Phone, end: (page) => tap(page, 'Escape'), again: (page) => tap(page, 'T') },
  { how: 'a pad\'s button', viewport: Desk, pad: true,
    end: (page) => pushPad(page, 1),  // east: Escape
    // North goes down, and the page is gone before it comes up again.
    again: (page) => page.evaluate(() => { window.twPad.buttons[3].pressed = true; }) },
];

async function plugPad(page) {
  await page.evaluate(() => {
    const pad = { id: 'stub pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.twPad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
    window.dispatchEvent(new Event('gamepadconnected'));
  });
}

async function pushPad(page, index) {
  await page.evaluate((i) => { window.twPad.buttons[i].pressed = true; }, index);
  await new Promise((resolve) => setTimeout(resolve, 100));
  await page.evaluate((i) => { window.twPad.buttons[i].pressed = false; }, index);
}

for (const { how, viewport, pad, end, again } of PlayAgain) {
  test(`Escape on the title ends the game, and ${how} plays again from the title`, { timeout: 60000 }, async () => {
    const page = await newPage(viewport);
    await open(page, site.origin);
    if (pad) await plugPad(page);
    await end(page);
    await waitUntil(page, 'Play again', () => !document.getElementById('ending').hidden);
    const box = await page.$eval('#again', (b) => b.getBoundingClientRect().toJSON());
    assert.ok(box.height >= 44 && box.width >= 44, `Play again is ${box.width} x ${box.height}`);
    await again(page);
    await waitUntil(page, 'the title again', H.titleUp);
    await page.close();
  });
}

// ---------------------------------------------------------------------------------------------
// What stops the game, each said in a sentence of its own, with Retry where trying again helps.
const half = (name, cut) => (request, response, asked) => {
  if (asked !== name) return false;
  const bytes = fs.readFileSync(path.join(WebFolder, name));
  if (cut) {
    // The whole length promised, half sent, the connection gone.
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
    response.write(bytes.subarray(0, bytes.length >> 1), () => response.destroy());
  } else {
    response.writeHead(200, { 'Content-Type': 'text/javascript', 'Content-Length': bytes.length >> 1 });
    response.end(bytes.subarray(0, bytes.length >> 1));
  }
  return true;
};
const Failures = [
  { what: 'tumblewick.js missing', retry: true, sentence: /^tumblewick\.js, a file of the game, is missing from this site/,
    answer: (request, response, name) => name === 'tumblewick.js' && Boolean(response.writeHead(404).end()) },
  { what: 'tumblewick.js cut short', retry: true, sentence: /^The game's program, tumblewick\.js, arrived incomplete/,
    answer: half('tumblewick.js', false) },
  { what: 'the data cut off half-way', retry: true, sentence: /^The download of tumblewick\.pack broke off half-way/,
    answer: half('tumblewick.pack', true) },
  { what: 'no WebAssembly', retry: false, sentence: /^This browser cannot run WebAssembly.*newer browser/,
    script: () => { delete window.WebAssembly; } },
  { what: 'no DecompressionStream', retry: false, sentence: /^This browser cannot unpack the game's files.*newer browser/,
    script: () => { delete window.DecompressionStream; } },
];

for (const { what, retry, sentence, answer, script } of Failures) {
  test(`${what}: the page says so in a sentence of its own${retry ? ', and Retry' : ''}`, { timeout: 60000 }, async () => {
    const own = await serve(WebFolder, { answer: answer && ((request, response, name) => answer(request, response, name.slice(1))) });
    const page = await newPage(Desk, { quiet: true });
    if (script) await page.evaluateOnNewDocument(script);
    await page.goto(own.origin, { waitUntil: 'load' });
    await waitUntil(page, 'the sentence', () => !document.getElementById('problem').hidden);
    const said = await page.evaluate(() => ({
      text: document.getElementById('problem-text').textContent, role: document.getElementById('problem').getAttribute('role'),
      retry: !document.getElementById('retry').hidden, note: document.getElementById('note').textContent }));
    assert.match(said.text, sentence);
    assert.equal(said.role, 'alert', 'the sentence is not announced');
    assert.equal(said.retry, retry, `Retry ${said.retry ? 'shown' : 'missing'}`);
    assert.equal(said.note, '', 'the page still says it is loading');
    await page.close();
  });
}

test('with JavaScript off the page says it needs it, and a Retry after a cut download plays', { timeout: 60000 }, async () => {
  const page = await newPage(Desk, { quiet: true });
  await page.setJavaScriptEnabled(false);
  await page.goto(site.origin, { waitUntil: 'load' });
  assert.match(await page.$eval('noscript', (e) => e.innerText || e.textContent), /JavaScript, which is switched off.*reload/);
  await page.close();

  let cut = true;  // the downloads break off until the connection is mended
  const cutOff = half('tumblewick.pack', true);
  const own = await serve(WebFolder, { answer: (request, response, name) => cut && cutOff(request, response, name.slice(1)) });
  const retried = await newPage(Desk, { quiet: true });
  await retried.goto(own.origin, { waitUntil: 'load' });
  await waitUntil(retried, 'the sentence', () => !document.getElementById('problem').hidden);
  cut = false;
  await retried.click('#retry');
  await waitUntil(retried, 'the title after Retry', H.titleUp);
  await retried.close();
});

test('the welcome line names the release the project sets', { timeout: 60000 }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-page-'));
  try {
    const made = spawnSync('cmake', [`-DPAGE=${path.join(__dirname, '..', 'page', 'index.html')}`, `-DFACES=${folder}`, '-DVERSION=9.8.7',
      `-DOUT=${path.join(folder, 'index.html')}`, '-P', path.join(__dirname, '..', 'tools', 'inline.cmake')], { encoding: 'utf8', timeout: 60000 });
    assert.equal(made.status, 0, made.stderr);
    assert.match(fs.readFileSync(path.join(folder, 'index.html'), 'utf8'), /Welcome to 'Tumblewick' \(v9\.8\.7\) by Quorrel/);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  assert.match(fs.readFileSync(path.join(WebFolder, 'index.html'), 'utf8'), new RegExp(`\\(v${H.Version.replace(/\./g, '\\.')}\\)`));
});

// ---------------------------------------------------------------------------------------------
// Offline and installable, each on a server of its own (another address, so another store).

// The network goes: the browser offline and the server gone.
async function networkGone(page, own) {
  await page.setOfflineMode(true);
  own.server.closeAllConnections?.();
  own.server.close();
}

// Space starts a game, offline, and the browser goes back online.
async function playsOffline(page) {
  await page.keyboard.press('Space');
  await waitUntil(page, 'a game offline (game state 1)', () => Module._twProbeGameState() === 1);
  await page.setOfflineMode(false);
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
  await networkGone(page, own);
  const response = await page.reload({ waitUntil: 'load' });
  assert.ok(response.fromServiceWorker(), 'the page did not come from the kept copy');
  await waitUntil(page, 'the title, offline', H.titleUp);
  await playsOffline(page);
  await page.close();
});

test('a first visit downloads each file once and says when the game can be played offline', { timeout: 90000 }, async () => {
  const own = await serve();
  const page = await newPage(Desk);
  await open(page, own.origin);
  await waitUntil(page, 'Ready to play offline', () => document.getElementById('offline').textContent === 'Ready to play offline');
  const build = H.keptFiles();
  const limit = build.reduce((sum, [, size]) => sum + size, 0) + fs.statSync(path.join(WebFolder, 'sw.js')).size;
  const served = own.counted.reduce((sum, [, bytes]) => sum + bytes, 0);
  const names = own.counted.map(([name]) => name);
  assert.deepEqual(names.filter((name, i) => names.indexOf(name) !== i), [], `served twice: ${names}`);
  assert.ok(served <= limit, `${served} bytes served for a build of ${limit} with its worker: ${names}`);
  await page.close();
});

test('a first visit cut short still leaves a copy that plays offline', { timeout: 90000 }, async () => {
  // The page's own download of the data breaks off; the worker fetches it again itself.
  let cuts = 0;
  const cutOff = half('tumblewick.pack', true);
  const own = await serve(WebFolder, { answer: (request, response, name) => cuts < 2 && cutOff(request, response, name.slice(1)) && ++cuts > 0 });
  const page = await newPage(Desk, { quiet: true });
  await page.goto(own.origin, { waitUntil: 'load' });
  await waitUntil(page, 'the sentence', () => !document.getElementById('problem').hidden);
  const count = H.keptFiles().length;
  await waitUntil(page, 'every file kept', async (n) => {
    const names = (await caches.keys()).filter((name) => /^tumblewick-[0-9a-f]+$/.test(name));
    return names.length === 1 && (await (await caches.open(names[0])).keys()).length === n;
  }, count);
  await networkGone(page, own);
  await open(page, own.origin);
  await playsOffline(page);
  await page.close();
});

test('a damaged offline copy is fetched again online, and offline the page says it is damaged', { timeout: 90000 }, async () => {
  const own = await serve();
  const page = await newPage(Desk, { quiet: true });
  await open(page, own.origin);
  await waitUntil(page, 'Ready to play offline', () => document.getElementById('offline').textContent === 'Ready to play offline');
  const damage = () => page.evaluate(async () => {
    const name = (await caches.keys()).find((n) => /^tumblewick-[0-9a-f]+$/.test(n));
    await (await caches.open(name)).put(new URL('tumblewick.pack', location.href).href, new Response('not the data'));
  });
  await damage();
  await open(page, own.origin);
  await waitUntil(page, 'Ready to play offline again', () => document.getElementById('offline').textContent === 'Ready to play offline');
  const kept = await page.evaluate(async () => {
    const name = (await caches.keys()).find((n) => /^tumblewick-[0-9a-f]+$/.test(n));
    return (await (await (await caches.open(name)).match(new URL('tumblewick.pack', location.href).href)).arrayBuffer()).byteLength;
  });
  assert.equal(kept, fs.statSync(path.join(WebFolder, 'tumblewick.pack')).size, 'the damaged file is still kept');

  // Damaged again, and nothing else has it: no network, the server gone, the browser's own cache emptied.
  await damage();
  await networkGone(page, own);
  await (await page.createCDPSession()).send('Network.clearBrowserCache');
  await page.goto(own.origin, { waitUntil: 'load' });
  await waitUntil(page, 'the sentence', () => !document.getElementById('problem').hidden);
  assert.match(await page.$eval('#problem-text', (e) => e.textContent), /^The copy of the game kept on this device for offline play is damaged/);
  // Dropped: the next visit offline is the worker's own page, saying why.
  await page.goto(own.origin, { waitUntil: 'load' });
  assert.match(await page.evaluate(() => document.body.textContent), /was damaged and has been dropped/);
  await page.setOfflineMode(false);
  await page.close();
});

test('a new build replaces the kept one whole on the next visit, fetching only the files that changed', { timeout: 90000 }, async () => {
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
    H.stampWorker(folder);
    own.counted.length = 0;

    // The next visit still runs the kept build, whole, while the new one is fetched; once this
    // page needs nothing more, the new one takes over and the old copy goes.
    await open(page, own.origin);
    assert.equal(await welcome(), first, 'a visit ran part of the new build');
    await waitUntil(page, 'the new build to take over', async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, oldCache);
    // The worker's script is fetched to see whether it changed; of the build, only what did.
    const fetched = own.counted.map(([name]) => name).filter((name) => name !== '/sw.js');
    assert.deepEqual(fetched, ['/index.html'], 'the update fetched more than what changed');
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
