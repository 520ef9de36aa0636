// Watching a run's record in the page, as tumblewick-watch does in a window: index.html?watch=PATH
// fetches the record at PATH (a path of this site only, such as /runs/12.txt) and plays it on the
// game's own replay runner (web/watch.cpp) at the game's own speed, with the run timer showing.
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

  const LargestRecord = 64 * 1024 * 1024;
  const bar = document.getElementById('watching');
  const progress = document.getElementById('unseen');
  const note = document.getElementById('note');
  bar.hidden = false;

  // The page without ?watch=: the game's title.
  function leave() {
    const url = new URL(location.href);
    url.searchParams.delete('watch');
    location.replace(url.href);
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

  // A path of this site (/runs/12.txt), never another site's address, in whatever spelling.
  function ownPath(text) {
    if (!/^\/(?![\/\\])[^\\\x00-\x1f\x7f]*$/.test(text)) return null;
    try {
      const url = new URL(text, location.origin);
      return url.origin === location.origin ? url.pathname + url.search : null;
    } catch (e) {
      return null;
    }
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
  const path = ownPath(asked);
  const fetched = path === null
    ? Promise.reject(new Error(`the record to watch must be a path on this site, such as /runs/12.txt, and "${shown}" is not one`))
    : fetch(path, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-store' }).then(async (response) => {
      if (!response.ok) throw new Error(`${shown} could not be had (HTTP ${response.status})`);
      if (Number(response.headers.get('Content-Length')) > LargestRecord) throw new Error(`${shown} is too large to be a record`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length > LargestRecord) throw new Error(`${shown} is too large to be a record`);
      return bytes;
    }, () => { throw new Error(`${shown} could not be downloaded: this device seems to be offline`); });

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
})();
