// "Submit this run": after a finished game, a page served by a Tumblewick leaderboard offers to
// send that game's run record (the runs/ file the game just kept in the page's storage) to the
// board, which replays it before it ranks it. The page is a board's when ../api/board answers
// {"game": "Tumblewick", ...}; it asks only once a game has finished, and under `make serve`
// (no board) nothing shows. The board's answer is shown as it comes: accepted with its place and
// times, refused with the board's reason, queued (asked again every second for two minutes), or
// too many runs from here just now (with when to try again). An accepted run's token, which
// withdraws it, is kept in the page's storage and shown with the verdict; a page opened with
// tokens kept lists those runs, each with Withdraw (and asks the board only then). Built into tumblewick.js ahead of the compiled game.

(function () {
  const panel = document.getElementById('board');
  const RunHeading = '# Tumblewick run record';
  const TokensKey = 'tumblewick-board/tokens';
  const NameKey = 'tumblewick-board/name';
  // The keys of the names this browser took first, by name, shared with the board's own page:
  // each sent with the name's later runs, which the board refuses without it.
  const NameKeysKey = 'tumblewick-board/name-keys';
  let nameKeyToShow = null;  // a name's key the board has just given, shown once with the verdict
  const LongestName = 24;
  const AskEveryMs = 1000, AskAtMost = 120;
  let isBoard = null;  // a promise: whether the page was served by a board

  function servedByBoard() {
    if (!isBoard) {
      isBoard = fetch('../api/board', { cache: 'no-store', headers: { Accept: 'application/json' } })
        .then((response) => (response.ok ? response.json() : null))
        .then((about) => Boolean(about && about.game === 'Tumblewick'), () => false);
    }
    return isBoard;
  }

  function stored(key, fallback) {
    try {
      const text = localStorage.getItem(key);
      return text === null ? fallback : JSON.parse(text);
    } catch (e) {
      return fallback;
    }
  }

  function store(key, value) {
    try {
      localStorage.setItem(key, JSON.stringify(value));
    } catch (e) {}  // storage refused: the token lasts as long as the page
  }

  // "M:SS.T", as the run timer shows a time.
  function timeText(ms) {
    const tenths = Math.floor(ms / 100);
    const seconds = Math.floor(tenths / 10) % 60;
    return `${Math.floor(tenths / 600)}:${seconds < 10 ? '0' : ''}${seconds}.${tenths % 10}`;
  }

  // A display name the board takes: 1 to 24 printable characters, blanks at either end dropped.
  function nameProblem(name) {
    const characters = [...name];
    if (characters.length === 0) return 'Give a name for the board (1 to 24 characters).';
    if (characters.length > LongestName) return `A name on the board has at most ${LongestName} characters.`;
    if (/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u.test(name)) return 'A name on the board holds only printable characters.';
    return '';
  }

  const element = (tag, text, attributes = {}) => {
    const e = document.createElement(tag);
    if (text) e.textContent = text;
    for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
    return e;
  };

  // The panel's line: a sentence, then whatever else it holds (buttons, a link, a field).
  function say(sentence, ...rest) {
    panel.replaceChildren(element('span', sentence), ...rest);
    panel.hidden = false;
    delete panel.dataset.refusal;
  }

  function button(label, action) {
    const b = element('button', label);
    b.addEventListener('click', (e) => {
      e.preventDefault();
      b.blur();
      action();
    });
    return b;
  }

  function offer(name, record) {
    say('You finished a game.', button('Submit this run', () => askName(name, record)));
  }

  function askName(name, record) {
    const field = element('input', '', { type: 'text', maxlength: '64', 'aria-label': 'Your name on the board',
                                         placeholder: 'your name on the board', autocomplete: 'nickname' });
    field.value = stored(NameKey, '');
    const send = () => {
      const display = field.value.trim();
      const problem = nameProblem(display);
      if (problem) {
        say(problem, field, button('Send', send), button('Cancel', () => offer(name, record)));
        field.focus();
        return;
      }
      store(NameKey, display);
      submit(display, record);
    };
    field.addEventListener('keydown', (e) => { if (e.key === 'Enter') send(); });
    say('Name:', field, button('Send', send), button('Cancel', () => offer(name, record)));
    field.focus();
  }

  async function answerOf(response) {
    let body = null;
    try {
      body = await response.json();
    } catch (e) {}
    return { status: response.status, body: body || {}, retryAfter: response.headers.get('Retry-After') };
  }

  // Retry-After: seconds, or a date.
  function secondsUntil(retryAfter) {
    if (retryAfter === null) return null;
    if (/^\d+$/.test(retryAfter.trim())) return Number(retryAfter);
    const when = Date.parse(retryAfter);
    return Number.isNaN(when) ? null : Math.max(0, Math.ceil((when - Date.now()) / 1000));
  }

  async function submit(display, record) {
    say('Sending the run to the board\u2026');
    let answer;
    try {
      const headers = { 'Content-Type': 'text/plain' };
      const nameKey = stored(NameKeysKey, {})[display];
      if (typeof nameKey === 'string') headers['X-Name-Key'] = nameKey;
      answer = await answerOf(await fetch(`../api/runs?name=${encodeURIComponent(display)}`, {
        method: 'POST', headers, body: new Blob([record], { type: 'text/plain' }) }));
    } catch (e) {
      say('The board could not be reached: check the connection.', button('Try again', () => submit(display, record)));
      return;
    }
    settle(answer, display, record, 0);
  }

  function settle({ status, body, retryAfter }, display, record, asked) {
    if (body.token && body.id !== undefined) keepToken(body.id, body.token);
    if (typeof body.nameKey === 'string') {
      const keys = stored(NameKeysKey, {});
      keys[display] = body.nameKey;
      store(NameKeysKey, keys);
      nameKeyToShow = body.nameKey;
    }
    if (body.copyOf !== undefined && body.copyOf !== null) {
      const at = body.place !== undefined ? `, at place ${body.place}` : '';
      say(`This run is already on the board as ${body.name || 'another player'}'s${at}: it was not added again. `,
          runLink(body.copyOf, 'See it on the board'));
      return;
    }
    if (status === 429) {
      const seconds = secondsUntil(retryAfter);
      const when = seconds === null ? 'in a while' : seconds <= 1 ? 'in a second' : `in ${seconds} seconds`;
      say(`The board has taken many runs from here just now: try again ${when}.`,
          button('Try again', () => submit(display, record)));
      return;
    }
    if (body.accepted === true || body.state === 'accepted') return accepted(body);
    if (body.accepted === false || body.state === 'refused') {
      say(`The board refused the run: ${ended(body.reason || 'it gave no reason')}`);
      panel.dataset.refusal = 'yes';  // said until the next game begins
      return;
    }
    if ((status === 202 || body.state === 'queued' || body.state === 'verifying') && body.id !== undefined) {
      if (asked >= AskAtMost) {
        say('The board is still replaying the run: its verdict will be on ', runLink(body.id, 'its page'), element('span', '.'));
        return;
      }
      say('The board is replaying the run to check it: its verdict will show here, and on ', runLink(body.id, 'its page'),
          element('span', '.'));
      setTimeout(async () => {
        let answer;
        try {
          answer = await answerOf(await fetch(`../api/runs/${encodeURIComponent(body.id)}`, { cache: 'no-store' }));
        } catch (e) {
          answer = { status: 202, body: { id: body.id, state: 'queued' }, retryAfter: null };
        }
        if (answer.status === 200 || answer.status === 202) settle(answer, display, record, asked + 1);
        else settle({ status: answer.status, body: { id: body.id, state: 'queued' } }, display, record, asked + 1);
      }, AskEveryMs);
      return;
    }
    say(`The board did not take the run: ${ended(body.reason || `it answered HTTP ${status}`)}`);
  }

  // A sentence ended once: the board's reasons end with their own full stop.
  const ended = (text) => (/[.!?]$/.test(text) ? text : `${text}.`);

  const runLink = (id, text) => element('a', text, { href: `../runs/${encodeURIComponent(id)}` });

  function accepted(body) {
    const parts = [];
    const place = body.place !== undefined ? body.place : body.rank;
    if (place !== undefined) parts.push(`place ${place}`);
    if (body.inGameMs !== undefined) parts.push(`in-game time ${timeText(body.inGameMs)}`);
    if (body.realMs !== undefined) parts.push(`by your clock ${timeText(body.realMs)}`);
    const rest = [element('span', ' '), runLink(body.id, 'See it on the board')];
    if (tokens()[body.id]) rest.push(button('Withdraw it', () => withdraw(body.id)), ...tokenShown(tokens()[body.id]));
    if (nameKeyToShow) {
      rest.push(element('span', ' The name is yours now: its key, which this page keeps and your runs from elsewhere need (curl sends it as the header X-Name-Key): '),
                element('code', nameKeyToShow, { class: 'token name-key' }));
      nameKeyToShow = null;
    }
    say(`Accepted${parts.length ? ': ' + parts.join(', ') : ''}.`, ...rest);
  }

  // ---------------------------------------------------------------------------------------
  // The token shown with the verdict, to copy (this page keeps it too), and the player's own
  // runs on the board, each with Withdraw, listed whenever the page opens with tokens kept.
  function tokenShown(token) {
    const code = element('code', token, { class: 'token' });
    const copy = button('Copy the token', () => {
      const done = () => { copy.textContent = 'Copied'; };
      if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(token).then(done, () => select(code));
      else select(code);
    });
    return [element('span', ' Your token, which withdraws it (kept in this page too): '), code, copy];
  }

  function select(node) {
    const range = document.createRange();
    range.selectNodeContents(node);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }

  function listOwnRuns() {
    const ids = Object.keys(tokens());
    if (ids.length === 0) return;
    const rest = [];
    for (const id of ids) {
      rest.push(element('span', ' '), runLink(id, `run ${id}`), button('Withdraw it', () => withdraw(id)));
    }
    say('Your runs on the board:', ...rest);
  }



  const tokens = () => stored(TokensKey, {});

  function keepToken(id, token) {
    const all = tokens();
    all[id] = token;
    store(TokensKey, all);
  }

  async function withdraw(id) {
    const token = tokens()[id];
    try {
      const response = await fetch(`../api/runs/${encodeURIComponent(id)}`, { method: 'DELETE', headers: { 'X-Run-Token': token } });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
    } catch (e) {
      say(`The run could not be withdrawn (${e.message}).`, button('Try again', () => withdraw(id)));
      return;
    }
    const all = tokens();
    delete all[id];
    store(TokensKey, all);
    say('The run was withdrawn from the board.');
  }

  // A game finished: the game keeps its run record under runs/ (best.txt and the refused ones
  // are copies of runs, not new ones).
  TW.onStored((name, bytes) => {
    if (TW.watching || !/^runs\/[^/]+\.txt$/.test(name) || name.startsWith('runs/best')) return;
    const record = bytes.slice();  // the game's memory moves on
    if (String.fromCharCode.apply(null, record.subarray(0, RunHeading.length)) !== RunHeading) return;
    servedByBoard().then((yes) => { if (yes) offer(name, record); });
  });

  // The player's own runs, listed as the page opens (a page with no tokens kept asks nothing of
  // the board until a game has finished).
  if (!TW.watching && Object.keys(tokens()).length > 0)
    servedByBoard().then((yes) => { if (yes && panel.hidden) listOwnRuns(); });

  // The page's list of every finished run it keeps (web/page/page.js) offers each to the board too.
  window.TWBoard = {
    servedByBoard,
    submitRun(name, record) {
      askName(name, record);
    },
  };

  // A refusal is the last game's news: the next game clears it.
  TW.onGameBegun(() => {
    if (panel.dataset.refusal !== 'yes') return;
    panel.hidden = true;
    panel.replaceChildren();
    delete panel.dataset.refusal;
  });
})();
