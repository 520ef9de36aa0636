// Watching a run's record in the page, as tumblewick-watch does in a window: index.html?watch=PATH
// fetches the record at PATH (a path of this site only, such as /runs/12.txt) and plays it on the
// game's own replay runner (src/web/watch.cpp) at the game's own speed, with the run timer showing.
// The games of the session before the run play first, unseen, behind a progress bar. Escape, a
// pad's east or Back button, or Stop ends it and leaves the page at the game's title; so does the
// end of the record. Nothing the player keeps is read or written meanwhile: the game neither puts
// the page's files into its folder nor stores any (web_backend.cpp), and the page's keys do not
// reach the game. Built into tumblewick-watch.js, the watch's loader, which page.js loads in place
// of the game's when the page is asked to watch.

(function () {
  const asked = new URLSearchParams(location.search).get('watch') || '';
  TW.watching = true;
  document.body.classList.add('watching');

  const bar = document.getElementById('watching');
  const progress = document.getElementById('unseen');
  const note = document.getElementById('note');
  bar.hidden = false;

  // The run's own page on the board when the watch came from it, else the page without ?watch=:
  // the game's title.
  function leave() {
    const from = cameFrom();
    if (from) return location.replace(from);
    const url = new URL(location.href);
    url.searchParams.delete('watch');
    location.replace(url.href);
  }

  // The run's page that this very run was watched from: named by the page's referrer, or (where
  // the board sends none) by what the run's page noted in this tab as its Watch was pressed (read
  // once, as this watch starts: a later visit of the same address is not from it).
  let noted = null;
  try {
    noted = sessionStorage.getItem('tumblewick-board/watched-from');
    sessionStorage.removeItem('tumblewick-board/watched-from');
  } catch (e) {}
  function cameFrom() {
    const runPage = (asked.match(/^\/runs\/(\w+)\.txt$/) || [])[1];
    if (!runPage) return null;
    const own = `/runs/${runPage}`;
    try {
      const from = new URL(document.referrer);
      if (from.origin === location.origin && from.pathname === own) return from.href;
    } catch (e) {}
    return noted === own ? location.origin + own : null;
  }

  function refuse(sentence) {
    const problem = document.getElementById('problem');
    if (!problem.hidden) return;  // the first reason is the one to say
    document.getElementById('problem-text').textContent = sentence;
    document.getElementById('retry').hidden = true;
    problem.hidden = false;
    note.textContent = '';
    progress.hidden = true;
  }

  const shown = asked.length > 80 ? asked.slice(0, 80) + '\u2026' : asked;
  document.getElementById('watching-what').textContent = `Watching ${shown}`;
  document.getElementById('stop').addEventListener('click', leave);
  window.addEventListener('keydown', (e) => {
    if (e.code === 'Escape') {
      e.preventDefault();
      leave();
    }
  });
  const B = TWButtons.Button;
  Module.twWatchButton = (button) => { if (button === B.East || button === B.Back) leave(); };

  let record = null;
  const path = TWSitePath(asked);
  const fetched = path === null
    ? Promise.reject(new Error(`the record to watch must be a path on this site, such as /runs/12.txt, and "${shown}" is not one`))
    : TWFetchRecord(path, shown);

  // The watch starts once the record is here (and never without it).
  Module.preRun = [].concat(Module.preRun || [], () => {
    addRunDependency('record');
    fetched.then((bytes) => { record = bytes; }, (error) => refuse(`This run cannot be watched: ${error.message}.`))
      .then(() => removeRunDependency('record'));  // without a record the watch only says so
  });

  TW.watchRecord = () => record || new Uint8Array(0);
  TW.watchRefused = (why) => refuse(`This run cannot be watched: ${why}.`);
  // The record played to its end: the page goes to the game's title, as the window does.
  TW.watchOver = (status) => {
    if (status === 0) leave();
    else refuse(`The record stopped playing before its end (status ${status}).`);
  };
  // What the tests and the figures read: whether the bar showed, and how long the games before
  // the run took to play unseen, in real milliseconds.
  const figures = (TW.watchFigures = { barShown: false, unseenMs: -1 });
  let unseenFrom = -1;
  Module.twWatchProgress = (atMs, untilMs) => {
    progress.hidden = atMs >= untilMs;
    progress.value = untilMs > 0 ? Math.min(1, atMs / untilMs) : 1;
    if (!progress.hidden) figures.barShown = true;
    if (unseenFrom < 0) unseenFrom = performance.now();
    if (atMs >= untilMs && figures.unseenMs < 0) figures.unseenMs = performance.now() - unseenFrom;
  };

  // ---------------------------------------------------------------------------------------
  // What it plays, said in the bar: the player, the place and the in-game time from the board's
  // run (/api/runs/ID for a record /runs/ID.txt), else the in-game time its record claims.
  function headerOf(bytes) {
    const text = new TextDecoder().decode(bytes.subarray(0, 4096));
    const line = (key) => (text.match(new RegExp(`^# ${key}: (.*)$`, 'm')) || [])[1];
    return { inGame: (line('in-game') || '').replace(/ \(.*$/, ''), runStart: Number(line('run-start')),
             inGameMs: Number(((line('in-game') || '').match(/\((\d+) ms\)/) || [])[1]) };
  }

  function timeText(ms) {
    const tenths = Math.max(0, Math.floor(ms / 100));
    const seconds = Math.floor(tenths / 10) % 60;
    return `${Math.floor(tenths / 600)}:${seconds < 10 ? '0' : ''}${seconds}.${tenths % 10}`;
  }

  const what = document.getElementById('watching-what');
  let header = null;
  function nameTheRun(bytes, from) {
    header = headerOf(bytes);
    if (header.inGame) what.textContent = `Watching a run of ${header.inGame} in-game`;
    const id = (from.match(/^\/runs\/(\w+)\.txt$/) || [])[1];
    if (!id) return;
    fetch(`/api/runs/${encodeURIComponent(id)}`, { cache: 'no-store', headers: { Accept: 'application/json' } })
      .then((response) => (response.ok ? response.json() : null))
      .then((run) => {
        if (!run || typeof run.name !== 'string') return;
        const place = Number.isInteger(run.rank) ? `, place ${run.rank}` : '';
        const time = Number.isFinite(run.inGameMs) ? timeText(run.inGameMs) : header.inGame;
        what.textContent = `Watching ${run.name}${place}, ${time} in-game`;
      }, () => {});
  }

  // ---------------------------------------------------------------------------------------
  // Pause, slower, faster and the next split, on keys and buttons (the same keys as
  // tumblewick-watch's), and where the run is, under the picture.
  const Control = { Pause: 1, Faster: 2, Slower: 3, NextSplit: 4 };
  const Keys = { Space: Control.Pause, KeyP: Control.Pause, ArrowRight: Control.Faster, Equal: Control.Faster,
                 NumpadAdd: Control.Faster, BracketRight: Control.Faster, ArrowLeft: Control.Slower,
                 Minus: Control.Slower, NumpadSubtract: Control.Slower, BracketLeft: Control.Slower, KeyN: Control.NextSplit };
  const state = (TW.watchState = { speed: 1, paused: false });
  const at = document.getElementById('watch-at');

  function control(which) {
    if (!Module._twWatchControl) return;
    const answer = Module._twWatchControl(which);
    state.paused = (answer & 1) === 1;
    state.speed = (answer >> 1) / 100;
    document.getElementById('watch-pause').textContent = state.paused ? 'Go on' : 'Pause';
    showWhere();
  }

  function speedText(speed) {
    return speed < 1 ? `1/${Math.round(1 / speed)}x` : `${speed}x`;
  }

  function showWhere() {
    if (!Module._twWatchGameMs || !header || !(header.runStart >= 0)) return;
    const inRun = Module._twWatchGameMs() - header.runStart;
    const total = header.inGameMs >= 0 ? ` of ${timeText(header.inGameMs)}` : '';
    at.textContent = inRun < 0 ? '' : `${timeText(Math.min(inRun, header.inGameMs || inRun))}${total}, ` +
      `${speedText(state.speed)}${state.paused ? ', paused' : ''}`;
  }

  function controlTheWatch() {
    const buttons = { 'watch-pause': Control.Pause, 'watch-slower': Control.Slower,
                      'watch-faster': Control.Faster, 'watch-next': Control.NextSplit };
    Object.keys(buttons).forEach((id) => document.getElementById(id).addEventListener('click', () => control(buttons[id])));
    window.addEventListener('keydown', (e) => {
      if (e.ctrlKey || e.altKey || e.metaKey || e.repeat || !(e.code in Keys)) return;
      // (A button with the focus takes Space itself.)
      if (e.code === 'Space' && e.target.closest && e.target.closest('button, a[href]')) return;
      e.preventDefault();
      control(Keys[e.code]);
    });
    setInterval(showWhere, 250);
  }

  fetched.then((bytes) => nameTheRun(bytes, path), () => {});
  controlTheWatch();
})();
