// The shadow in the page, as in the window (src/records/shadow.cpp): F3 or its touch button turns
// it on and off (kept in the page's settings.ini), and index.html?shadow=PATH races the run's
// record at PATH, a path of this site only (the board's /runs/12.txt: its run page's Race). The
// page has no processes, so the run's table is worked out here: each question of the game
// (src/web/shadow_page.cpp) starts a Worker of its own, tumblewick-shadow.js, which plays the record
// on the game's own replay runner, headless and drawing nothing (src/web/shadow_worker.cpp), while
// the game goes on; its whole answer is handed to the game, which reads it with the same care as
// a table from the runner beside the window's game. A record that cannot be had or raced is one
// line on the title.

(function () {
  const asked = new URLSearchParams(location.search).get('shadow');
  const LargestAnswer = 256 * 1024 * 1024;  // far more than any run's table
  // A record is worked out within this much real time, a hundred times what a long run takes.
  const WorkAtMostMs = 30000;
  const Program = 'tumblewick-shadow.js';
  const RacedFile = '/shadow/raced.txt';
  const WorkerRecord = '/record.txt';  // its name in the Worker (src/web/shadow_worker.cpp)

  const encoder = new TextEncoder();
  const answers = new Map();  // question -> the answer's bytes, until the game takes them
  let working = null;         // the Worker of the last question
  let fetchProblem = null;
  // What the tests and the figures read: the questions asked and answered, how long the last
  // answer took to work out in its Worker, the longest piece of the game's reading of it (in real
  // ms) and how many pieces it took, and whether it is read whole.
  const figures = (TW.shadowFigures = { asked: 0, answered: 0, workedMs: -1, readMs: -1, readPieces: 0, read: false, lastAnswer: '' });

  const shown = asked === null ? '' : asked.length > 60 ? asked.slice(0, 60) + '\u2026' : asked;

  // The answer handed to the game, which reads it a piece at a time, a task of the page's each, so
  // that the game's passes go on between them.
  function hand(ask, text) {
    const bytes = encoder.encode(text);
    answers.set(ask, bytes.length <= LargestAnswer ? bytes : encoder.encode('refused the shadow\'s table is larger than any run\'s\n'));
    ++figures.answered;
    figures.lastAnswer = text.slice(0, 200);
    figures.readMs = 0;
    figures.readPieces = 0;
    figures.read = false;
    const piece = (read) => {
      const from = performance.now();
      let more = 0;
      try {
        if (!ABORT) more = read();  // (a game stopped takes no answer)
      } finally {
        figures.readMs = Math.max(figures.readMs, performance.now() - from);
        ++figures.readPieces;
        answers.delete(ask);
      }
      if (more) setTimeout(() => piece(() => Module._twShadowReadOn(ask)), 0);
      else figures.read = true;
    };
    piece(() => Module._twShadowArrived(ask));
  }
  // Out of the game's own call, as a Worker's answer comes.
  const handSoon = (ask, text) => setTimeout(() => hand(ask, text), 0);

  // The game asks for the table of the record at `path` in its folder: false when the page
  // cannot even try.
  TW.askShadow = (path, ask) => {
    ++figures.asked;
    const name = path === RacedFile ? shown : path.replace(/^\/+/, '');
    if (path === RacedFile && fetchProblem) {
      handSoon(ask, `refused ${fetchProblem}\n`);
      return true;
    }
    let record;
    try {
      record = FS.readFile(path);
    } catch (e) {
      handSoon(ask, `refused ${name} cannot be read\n`);
      return true;
    }
    if (typeof Worker !== 'function') return false;
    if (working) working.terminate();  // a question asked again: the one before is dropped
    let worker;
    try {
      worker = new Worker(Program);
    } catch (e) {
      return false;
    }
    working = worker;
    const started = performance.now();
    const done = (text) => {
      clearTimeout(timer);
      worker.terminate();
      if (working !== worker) return;
      working = null;
      figures.workedMs = performance.now() - started;
      hand(ask, text);
    };
    const timer = setTimeout(() => done(`refused ${name} plays for longer than any run a shadow races\n`), WorkAtMostMs);
    worker.onmessage = (e) => {
      let text = e.data && typeof e.data.text === 'string' ? e.data.text : '';
      // The Worker's file is named as the player knows it.
      if (text.startsWith('refused ')) text = text.split(WorkerRecord).join(name);
      done(text || `refused ${name} could not be played to a shadow\n`);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      done('refused the shadow\'s player could not be had: check the connection\n');
    };
    worker.postMessage({ record }, [record.buffer]);
    return true;
  };

  TW.shadowAnswer = (ask) => answers.get(ask) || new Uint8Array(0);

  // The shadow now, as the dump names it ({state, viewX, viewY, x, y}, or null), the line drawn
  // in the last pass ('' for none) and the in-game time: what the tests read between passes.
  TW.shadowState = () => ({
    shadow: JSON.parse(UTF8ToString(Module._twShadowDump())),
    line: UTF8ToString(Module._twShadowLine()),
    inGameMs: Module._twShadowInGameMs(),
  });

  if (asked === null) return;
  // Raced from the start, whatever the page's setting, as `tumblewick --shadow FILE` does.
  Module.arguments = ['--shadow', RacedFile];
  const path = TWSitePath(asked);
  const fetched = path === null
    ? Promise.reject(new Error(`"${shown}" is not a path on this site, such as /runs/12.txt, to race`))
    : TWFetchRecord(path, shown);
  fetched.catch(() => {});  // said on the title, below
  // The game starts once the record is here or known not to be: its title then says which.
  Module.preRun = [].concat(Module.preRun || [], () => {
    addRunDependency('shadow');
    fetched.then((bytes) => {
      FS.mkdirTree(RacedFile.slice(0, RacedFile.lastIndexOf('/')));
      FS.writeFile(RacedFile, bytes);
    }, (error) => { fetchProblem = error.message; })
      .then(() => removeRunDependency('shadow'));
  });
})();
