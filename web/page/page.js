// The page's own script, run before the game's: it fits the picture to the page, loads the game
// (tumblewick.js, which fetches the rest), says plainly what stopped it when something does, and
// once the game has ended offers to play again. The build writes web/page/offline.js after it, into
// the same file (page.js beside index.html), so that offline play is looked after even when the
// game itself could not be loaded.
'use strict';

const Page = {
  canvas: document.getElementById('screen'),
  stage: document.getElementById('stage'),
  note: document.getElementById('note'),
  problem: document.getElementById('problem'),
};

// ---------------------------------------------------------------------------------------------
// The picture's size. Whole numbers of the display's own pixels keep every pixel of the game the
// same size and sharp. Where they would leave more than a quarter of the page's height empty (1
// in a laptop's 1280 x 720, where 1.3 fits), the picture takes all the room it has instead: a
// little unevenness between its pixels is better than a band of black. A window too small for
// the game's own size (a phone beside its controls, a small or short desktop window) has the
// picture shrunk to fit rather than overflow: the welcome line and the keys stay in view.
const EmptyAtMost = 0.25;
const Hint = { element: document.getElementById('hint'), done: false };

function fitScreen() {
  const { canvas, stage } = Page;
  const ratio = window.devicePixelRatio || 1;
  // (The room to the fraction of a pixel: a size rounded up would overflow it.)
  const room = stage.getBoundingClientRect();
  const fits = Math.min(room.width * ratio / canvas.width, room.height * ratio / canvas.height);
  const whole = Math.floor(fits);
  const empty = 1 - whole * canvas.height / ratio / document.documentElement.clientHeight;
  const touch = document.body.classList.contains('touch');
  const scale = whole >= 1 && empty <= EmptyAtMost ? whole : fits;
  canvas.style.width = canvas.width * scale / ratio + 'px';
  canvas.style.height = canvas.height * scale / ratio + 'px';
  hintTurning(touch && window.innerHeight > window.innerWidth && scale / ratio < 1);
}

// In portrait a phone's picture comes out below one CSS pixel per game pixel, its text near six
// CSS pixels high: the page says once, outside the picture, that turning the phone helps.
function hintTurning(small) {
  if (Hint.done) return;
  if (!small && !Hint.element.hidden) Hint.done = true;  // turned (or grown): said, and not again
  Hint.element.hidden = !small || Hint.done;
}

// The page is laid out for a touch screen from its first picture on, before the game's script
// (web/page/controls.js) arrives to show the controls by the same test: a phone's picture is never
// first laid out for a keyboard and then moved aside for the buttons. The welcome line keeps
// clear of the fullscreen button from the start too.
function layOutForTheDevice() {
  const body = document.body;
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches) body.classList.add('touch');
  if (window.matchMedia('(any-pointer: fine)').matches) body.classList.add('fine-pointer');
  if (document.fullscreenEnabled) body.classList.add('fullscreen-button');
  // A run watched shows no controls (web/page/watch.js): none are laid out to be taken away again.
  if (Module.twProgram === 'tumblewick-watch') body.classList.add('watching');
}

window.addEventListener('resize', fitScreen);
new ResizeObserver(fitScreen).observe(Page.stage);

// ---------------------------------------------------------------------------------------------
// What stops the game from starting, each said in a sentence of its own: what is wrong and what
// helps, with Retry where trying again can, announced as an alert (index.html's #problem).
const Problems = {
  'no-wasm': [false, () => 'This browser cannot run WebAssembly, which the game is made of: ' +
    'play it in a newer browser (or switch WebAssembly back on, where it was switched off).'],
  'no-unpacking': [false, () => 'This browser cannot unpack the game\'s files (it has no DecompressionStream): ' +
    'play it in a newer browser.'],
  'offline': [true, (name) => `The game could not be downloaded (${name}): this device seems to be offline. ` +
    'Connect to the internet and press Retry.'],
  'missing': [true, (name) => `${name}, a file of the game, is missing from this site: ` +
    'press Retry in a while, or tell whoever keeps the site.'],
  'cut-program': [true, (name) => `The game's program, ${name}, arrived incomplete: press Retry to download it again.`],
  'cut': [true, (name) => `The download of ${name} broke off half-way: check the connection and press Retry.`],
  'damaged': [true, () => 'The copy of the game kept on this device for offline play is damaged: ' +
    'connect to the internet and press Retry to fetch it again.'],
  'not-kept': [true, (name) => `${name} is not kept on this device for offline play yet: ` +
    'connect to the internet and press Retry.'],
  'stopped': [true, (why) => `The game stopped with an error (${why}): press Retry to start it again.`],
};

function showProblem(kind, detail) {
  if (!Page.problem.hidden) return;  // the first problem is the one to mend
  const [retry, sentence] = Problems[kind] || Problems.stopped;
  document.getElementById('problem-text').textContent = sentence(detail || '');
  document.getElementById('retry').hidden = !retry;
  Page.problem.hidden = false;
  Page.note.textContent = '';
  document.body.classList.remove('touch');  // the controls, laid out from the start, play nothing now
  if (window.TWOffline) TWOffline.gameStopped();
}

document.getElementById('retry').addEventListener('click', () => location.reload());

// Why a file of the game could not be had: the network gone, the site without it, or the offline
// copy unable to give it (the service worker says which), else its download broke off.
async function whyNotLoaded(name) {
  try {
    const response = await fetch(name, { method: 'HEAD', cache: 'no-store' });
    const told = response.headers.get('X-Tumblewick-Problem');
    if (told && Problems[told]) return told;
    if (!response.ok) return 'missing';
    return 'cut';
  } catch (e) {
    return 'offline';
  }
}

// ---------------------------------------------------------------------------------------------
// The game, through Emscripten's Module. The compiled game's loader (tumblewick.js) marks its
// last line (Module.twWhole, web/page/whole.js): a file that ran without reaching it arrived cut.
// Asked to watch a run (?watch=PATH), the page loads the watch's program instead (web/page/watch.js).
var Module = {
  twProgram: new URLSearchParams(location.search).has('watch') ? 'tumblewick-watch' : 'tumblewick',
  canvas: Page.canvas,
  onRuntimeInitialized() {
    Page.note.textContent = '';
    // Once the game first lets the browser run, its title shown: keeping the offline copy then
    // takes nothing from the start.
    // (A run watched keeps nothing offline: it fetches nothing of the game's own program.)
    if (window.TWOffline && Module.twProgram === 'tumblewick') setTimeout(() => TWOffline.gameRunning(), 0);
  },
  onGameEnded() { showEnding(); },
  onAbort(what) { showProblem('stopped', String(what || 'unknown')); },
  // A file the game needs could not be had (web/page/pack.js): kind as in Problems, and its name.
  twFail(kind, name) { showProblem(kind, name); },
};

// The program the page plays (the game's, or the watch's), asked for at once: its compiled code
// comes while its loader starts.
function preloadProgram() {
  const link = document.createElement('link');
  link.rel = 'preload';
  link.as = 'fetch';
  link.crossOrigin = 'anonymous';
  link.href = `${Module.twProgram}.wasm.pack`;
  document.head.appendChild(link);
}

function loadGame() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return showProblem('no-wasm');
  if (typeof DecompressionStream !== 'function') return showProblem('no-unpacking');
  preloadProgram();
  Page.note.textContent = 'Loading\u2026';
  const script = document.createElement('script');
  const name = `${Module.twProgram}.js`;
  script.src = name;
  script.onload = () => { if (!Module.twWhole) showProblem('cut-program', name); };
  script.onerror = () => whyNotLoaded(script.src).then((kind) => showProblem(kind === 'cut' ? 'cut-program' : kind, name));
  document.body.appendChild(script);
}

// ---------------------------------------------------------------------------------------------
// The end of the program: a page cannot close itself, so the game stops for good where it is and
// a large Play again shows over the picture. It, Space, any on-screen button, any button of a pad
// or a tap on the picture starts the game again from its title (the page loads anew).
function showEnding() {
  Page.canvas.style.opacity = '0.5';
  const ending = document.getElementById('ending');
  ending.hidden = false;
  Page.note.textContent = 'The game has ended.';
  let again = false;
  const playAgain = (e) => {
    if (e && e.preventDefault) e.preventDefault();
    if (again) return;
    again = true;
    location.reload();
  };
  document.getElementById('again').addEventListener('click', playAgain);
  window.addEventListener('keyup', (e) => { if (e.code === 'Space' || e.code === 'Enter') playAgain(e); });
  // A tap is whole once the finger lifts (the page then goes with no touch left half-way).
  window.addEventListener('pointerup', (e) => {
    if (e.target.closest && e.target.closest('#stage, [data-button], [data-key]')) playAgain(e);
  });
  // A pad's button pressed from now on (one held as the game ended must be let go first).
  const held = new Set();
  let first = true;
  const look = () => {
    if (again) return;
    let pads = [];
    try {
      pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    } catch (e) {}
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      pad.buttons.forEach((button, index) => {
        const id = `${pad.index}/${index}`;
        if (!button || !button.pressed) held.delete(id);
        else if (first) held.add(id);
        else if (!held.has(id)) playAgain();
      });
    }
    first = false;
    setTimeout(look, 16);
  };
  look();
}

// The best run's record (runs/best.txt in the page's storage), to keep or to send: in the
// keyboard's legend, among the touch screen's buttons, and W on the title (web/page/platform.js).
function twOfferBestRun() {
  if (!(window.TW && TW.downloadBestRun()))
    Page.note.textContent = 'No finished game yet: the best run is kept once you finish one.';
}

for (const link of document.querySelectorAll('.best-run')) {
  link.addEventListener('click', (e) => {
    e.preventDefault();
    link.blur();
    twOfferBestRun();
  });
}

// ---------------------------------------------------------------------------------------------
// Every finished run the page keeps (runs/ in its storage, each a run record; best.txt and the
// refused copies are copies, not runs of their own), listed over the picture, newest first, each
// with Download and, on a leaderboard's page, Submit (web/page/submit.js). Opened from the keys'
// line ("every run") and the touch screen's "every run"; Escape or Close closes it.
const Runs = {
  panel: document.getElementById('runs'),
  Prefix: 'tumblewick/runs/',
  Heading: '# Tumblewick run record',
  // runs/2026-12-21_03.33.34_in-game-4m31.5s.txt: when it finished and its in-game time.
  Named: /^(\d{4}-\d\d-\d\d)_(\d\d)\.(\d\d)\.(\d\d)_in-game-(\d+)m(\d\d\.\d)s(?:-\d+)?\.txt$/,
};

function keptRuns() {
  const runs = [];
  let best = null;
  try {
    best = localStorage.getItem(Runs.Prefix + 'best.txt');
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (!key || !key.startsWith(Runs.Prefix)) continue;
      const name = key.slice(Runs.Prefix.length);
      if (name.includes('/') || !name.endsWith('.txt') || name.startsWith('best')) continue;
      const text = localStorage.getItem(key);
      if (text === null || !text.startsWith(Runs.Heading)) continue;
      runs.push({ name, text, best: text === best });
    }
  } catch (e) {}  // storage refused: the page keeps no runs
  return runs.sort((a, b) => (a.name < b.name ? 1 : a.name > b.name ? -1 : 0));
}

function runLabel(name) {
  const m = name.match(Runs.Named);
  if (!m) return name;
  return `${m[1]} ${m[2]}:${m[3]}, ${m[5]}:${m[6]} in-game`;
}

// The stored text holds a byte a character, as the page keeps the player's files.
const runBytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);

function downloadRun(run) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([runBytes(run.text)], { type: 'text/plain' }));
  link.download = `tumblewick-${run.name}`;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function runsButton(label, action) {
  const button = document.createElement('button');
  button.textContent = label;
  button.addEventListener('click', (e) => {
    e.preventDefault();
    action();
  });
  return button;
}

function closeRuns() {
  Runs.panel.hidden = true;
  Runs.panel.replaceChildren();
  Page.canvas.focus({ preventScroll: true });
}

function showRuns() {
  const panel = Runs.panel;
  const runs = keptRuns();
  const close = runsButton('Close', closeRuns);
  const heading = document.createElement('div');
  heading.textContent = runs.length === 0 ? 'No finished game yet: each run is kept here once you finish it.'
    : `Your finished runs, kept in this browser (${runs.length}):`;
  heading.append(' ', close);
  const list = document.createElement('ol');
  for (const run of runs) {
    const item = document.createElement('li');
    item.dataset.run = run.name;
    item.append(runLabel(run.name) + (run.best ? ', your best' : ''), ' ', runsButton('Download', () => downloadRun(run)));
    list.appendChild(item);
  }
  panel.replaceChildren(heading, ...(runs.length ? [list] : []));
  panel.hidden = false;
  // A leaderboard's page offers each run to it as well.
  if (runs.length && window.TWBoard) {
    TWBoard.servedByBoard().then((yes) => {
      if (!yes || panel.hidden) return;
      for (const item of list.children) {
        const run = runs.find((r) => r.name === item.dataset.run);
        item.append(runsButton('Submit', () => {
          closeRuns();
          TWBoard.submitRun(run.name, runBytes(run.text));
        }));
      }
    });
  }
  close.focus({ preventScroll: true });
}

for (const link of document.querySelectorAll('.all-runs')) {
  link.addEventListener('click', (e) => {
    e.preventDefault();
    link.blur();
    if (Runs.panel.hidden) showRuns();
    else closeRuns();
  });
}
Runs.panel.addEventListener('keydown', (e) => { if (e.code === 'Escape') closeRuns(); });

layOutForTheDevice();
fitScreen();
loadGame();
