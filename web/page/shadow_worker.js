// The Worker's half of the page's player of records (src/web/shadow_worker.cpp): it takes the record
// the page posts, fetches and unpacks the game's data and its own program as the page does
// (web/page/pack.js, after this), plays the record, and posts back the table's text, or the one line
// of why the run cannot be raced. Built into tumblewick-shadow.js ahead of the compiled program.
Module.twProgram = 'tumblewick-shadow';
// The runner's words go into the answer, not into the console.
Module.print = () => {};
Module.printErr = () => {};

var twShadowDone;
(function () {
  const RecordFile = '/record.txt';
  const TableFile = '/table.txt';
  let record = null;
  let waiting = false;
  let answered = false;

  const answer = (status, text) => {
    if (answered) return;
    answered = true;
    postMessage({ status, text });
  };

  // The record may come before the program is ready, or after: the program starts with it.
  self.onmessage = (e) => {
    if (record) return;
    record = e.data && e.data.record instanceof Uint8Array ? e.data.record : new Uint8Array(0);
    if (!waiting) return;
    FS.writeFile(RecordFile, record);
    removeRunDependency('record');
  };
  Module.preRun = [].concat(Module.preRun || [], () => {
    if (record) return FS.writeFile(RecordFile, record);
    waiting = true;
    addRunDependency('record');
  });

  twShadowDone = (status) => {
    let text = '';
    try {
      text = FS.readFile(TableFile, { encoding: 'utf8' });
    } catch (e) {}
    answer(status, text);
  };
  // A file of its own that could not be had (web/page/pack.js), or the program stopped.
  Module.twFail = (kind, name) => answer(-1, `refused the page could not load ${name} to play it (${kind})\n`);
  Module.onAbort = (what) => answer(-1, `refused the page's player of records stopped (${String(what || 'unknown').slice(0, 80)})\n`);
})();
