// The board's pages in the browser: submitting a run from a chosen or dropped file (refusing at
// once what the board would refuse for its size or kind), waiting on a run still in the queue,
// the table made again once a run is in, dates in the reader's own time zone and words, another
// run set beside this one split by split, and removing one's own run with its token after asking.
// Every text from the board is shown as text, never as markup.
'use strict';

const PollMs = 1000;
const TokensKey = 'tumblewick-board/tokens';   // run id -> its token, shared with the game's page
const NameKeysKey = 'tumblewick-board/name-keys';  // name -> the key that lets it submit under that name

function $(id) { return document.getElementById(id); }

// A fetch that could not reach the board at all (down, or this device offline).
class Unreachable extends Error {}

async function ask(url, options) {
  try { return await fetch(url, { cache: 'no-store', ...options }); } catch { throw new Unreachable(); }
}

async function answerOf(response) {
  try { return await response.json(); } catch { return { reason: `The board could not answer just now (it said ${response.status}).` }; }
}

function stored(key) {
  try {
    const kept = JSON.parse(localStorage.getItem(key) || '{}');
    return kept && typeof kept === 'object' ? kept : {};
  } catch { return {}; }
}

function store(key, field, value) {
  try {
    const kept = stored(key);
    kept[field] = value;
    localStorage.setItem(key, JSON.stringify(kept));
  } catch { /* no storage: the page showed it, the player keeps it */ }
}

// Polls a run until it is out of the queue, saying each time that it still waits.
async function settled(id, waiting) {
  for (;;) {
    const answer = await answerOf(await ask(`/api/runs/${id}`));
    if (answer.state !== 'queued' && answer.state !== 'working') return answer;
    if (waiting) waiting(answer);
    await new Promise((resolve) => setTimeout(resolve, PollMs));
  }
}

function say(where, parts) {
  where.replaceChildren();
  for (const part of parts) {
    if (typeof part === 'string') { where.append(part); continue; }
    if (part instanceof Node) { where.append(part); continue; }
    const element = document.createElement(part.tag);
    element.textContent = part.text;
    if (part.href) element.href = part.href;
    if (part.id) element.id = part.id;
    if (part.tag === 'button') element.type = 'button';
    if (part.onclick) element.addEventListener('click', part.onclick);
    where.append(element);
  }
}

// A sentence from the board, ended once: its reasons end with their own full stop.
function sentence(text) { return /[.!?]$/.test(text) ? text : `${text}.`; }

function clockText(ms) {
  const sign = ms < 0 ? '-' : '';
  ms = Math.abs(ms);
  const minutes = Math.floor(ms / 60000), seconds = Math.floor(ms / 1000) % 60;
  return `${sign}${minutes}:${String(seconds).padStart(2, '0')}.${String(ms % 1000).padStart(3, '0')}`;
}

// ---------------------------------------------------------------------------------------------
// Dates: the record's date as the game writes it, "2026-12-21 08:50:48 +0000", in words.

function dateOf(text) {
  const m = /^(\d{4}-\d\d-\d\d) (\d\d:\d\d:\d\d) ([+-]\d\d)(\d\d)$/.exec(text || '');
  if (!m) return null;
  const date = new Date(`${m[1]}T${m[2]}${m[3]}:${m[4]}`);
  return Number.isNaN(date.getTime()) ? null : date;
}

const Units = [['year', 365 * 86400], ['month', 30 * 86400], ['week', 7 * 86400], ['day', 86400],
  ['hour', 3600], ['minute', 60]];

function agoText(date, now = Date.now()) {
  const seconds = Math.round((now - date.getTime()) / 1000);
  if (seconds < 60) return seconds < -60 ? date.toLocaleDateString() : 'just now';
  for (const [unit, length] of Units) {
    const n = Math.floor(seconds / length);
    if (n > 1) return `${n} ${unit}s ago`;
    if (n === 1) return unit === 'day' ? 'yesterday' : unit === 'hour' ? 'an hour ago' : `a ${unit} ago`;
  }
  return 'just now';
}

function showDates(root = document) {
  for (const where of root.querySelectorAll('[data-date]')) {
    const date = dateOf(where.dataset.date);
    if (!date) continue;
    where.textContent = agoText(date);
    where.title = date.toLocaleString(undefined, { dateStyle: 'full', timeStyle: 'long' });
  }
}

// ---------------------------------------------------------------------------------------------
// Submitting.

let lastSubmission = null;  // what Try again sends again

function boardDown(verdict) {
  say(verdict, ['The board cannot be reached just now: it may be down, or this device offline. ',
    { tag: 'button', text: 'Try again', onclick: () => lastSubmission && lastSubmission() }]);
}

// What a file is, before it is sent: too large for the board, or the splits beside a run.
async function fileProblem(file) {
  const limit = Number($('submit-form').dataset.maxBytes);
  if (limit > 0 && file.size > limit)
    return `${file.name} is ${Math.ceil(file.size / 1024)} KB, and this board takes records up to ${Math.floor(limit / 1024)} KB: ` +
      'it was not sent. A run\'s record is far smaller; choose the .txt file of your run from runs/.';
  if (/\.json$/i.test(file.name) || file.type === 'application/json') {
    let record = '';
    try { record = JSON.parse(await file.text()).record || ''; } catch { /* not even JSON */ }
    const instead = typeof record === 'string' && /^[\w.-]+\.txt$/.test(record) ? record : file.name.replace(/\.json$/i, '.txt');
    return `${file.name} is the list of splits the game writes beside a run, not the run's record: ` +
      `submit ${instead}, beside it in runs/, instead.`;
  }
  return '';
}

function failed(e) {
  if (e instanceof Unreachable) boardDown($('submit-verdict'));
  else say($('submit-verdict'), [`The page could not send the run: ${e.message}`]);
}

function runLink(id) { return ['See it on ', { tag: 'a', text: 'its page', href: `/runs/${id}` }, '.']; }

function tokenParts(token) {
  return token ? [' Keep this token to remove it later: ', { tag: 'code', text: token, id: 'submit-token' }, '.'] : [];
}

function keyParts(name, key) {
  return key ? [` The name ${name} is yours now: this browser keeps its key, which later submissions under it need. ` +
    'Keep a copy (curl sends it as the header X-Name-Key): ', { tag: 'code', text: key, id: 'submit-name-key' }, '.'] : [];
}

async function submit(file, name) {
  const verdict = $('submit-verdict');
  if (!file) return say(verdict, ['Choose a run record first, or drop one here.']);
  const problem = await fileProblem(file);
  if (problem) return say(verdict, [problem]);
  say(verdict, [`Submitting ${file.name}...`]);
  const headers = { 'Content-Type': 'text/plain' };
  const nameKey = stored(NameKeysKey)[name];
  if (typeof nameKey === 'string') headers['X-Name-Key'] = nameKey;
  const response = await ask(`/api/runs?name=${encodeURIComponent(name)}`,
    { method: 'POST', headers, body: await file.text() });
  let answer = await answerOf(response);
  const { token, id } = answer;
  if (token && id !== undefined) store(TokensKey, id, token);
  if (answer.nameKey) store(NameKeysKey, name, answer.nameKey);
  const keep = [...tokenParts(token), ...keyParts(name, answer.nameKey)];
  if (answer.copyOf !== undefined && answer.copyOf !== null) {
    const copied = answer.name ? answer : await answerOf(await ask(`/api/runs/${answer.copyOf}`));
    const at = copied.place ?? copied.rank;
    const place = at ? `, at place ${at}` : '';
    return say(verdict, [`This run is already on the board as ${copied.name || 'another player'}'s${place}: it was not added again. `,
      ...runLink(answer.copyOf)]);
  }
  return verdictOf(answer, response.status, keep);
}

// What became of a submission: waited on while it is queued (Try again, once the board is back,
// waits on it again rather than sending it twice), then its verdict.
async function verdictOf(answer, status, keep) {
  const verdict = $('submit-verdict');
  const { id } = answer;
  if (status === 202 && (answer.state === 'queued' || answer.state === 'working')) {
    const waiting = () => say(verdict, ['Queued: it is waiting for its turn to be replayed, and its verdict will show here. ',
      ...runLink(id), ...keep]);
    waiting();
    lastSubmission = () => verdictOf(answer, status, keep).catch(failed);
    answer = await settled(id, waiting);
  }
  const link = id !== undefined ? [' ', ...runLink(id)] : [];
  if (answer.state === 'waiting')
    say(verdict, [`Waiting: ${sentence(answer.reason || '')} It is verified once a board with a verifier for its rules starts.`, ...link, ...keep]);
  else if (answer.accepted)
    say(verdict, [`Verified: ${clockText(answer.inGameMs)} in the game, place ${answer.place ?? answer.rank}.`, ...link, ...keep]);
  else if (answer.state === 'refused')
    say(verdict, [`Refused: ${sentence(answer.reason || 'the board gave no reason')}`, ...link]);
  else
    say(verdict, [sentence(answer.reason || `The board did not take the run (it answered ${status})`),
      ...(status >= 500 ? [' ', { tag: 'button', text: 'Try again', onclick: () => lastSubmission && lastSubmission() }] : [])]);
  if (answer.accepted || answer.state === 'waiting') await refreshBoard();
}

// The table made again from the board as it is now, in place: the new run among the others.
async function refreshBoard() {
  const old = $('board') || $('no-runs');
  if (!old) return;
  try {
    const response = await ask(location.href);
    if (!response.ok) return;
    const fresh = new DOMParser().parseFromString(await response.text(), 'text/html');
    const table = fresh.getElementById('board') || fresh.getElementById('no-runs');
    if (!table) return;
    old.replaceWith(document.adoptNode(table));
    showDates(table);
  } catch { /* the table stays as it was; a reload shows the new run */ }
}

function setUpSubmit() {
  const form = $('submit-form');
  if (!form) return;
  const address = $('board-address');
  if (address) address.textContent = location.origin;
  const area = $('submit');
  let dropped = null;
  const send = () => {
    const file = dropped || $('submit-file').files[0], name = $('submit-name').value;
    lastSubmission = send;
    submit(file, name).catch(failed);
  };
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    send();
  });
  $('submit-file').addEventListener('change', () => { dropped = null; });
  area.addEventListener('dragover', (event) => { event.preventDefault(); area.classList.add('dragging'); });
  area.addEventListener('dragleave', () => area.classList.remove('dragging'));
  area.addEventListener('drop', (event) => {
    event.preventDefault();
    area.classList.remove('dragging');
    dropped = event.dataTransfer.files[0] || null;
    if (!dropped) return;
    if ($('submit-name').value) form.requestSubmit();
    else say($('submit-verdict'), [`${dropped.name} is ready: give your name and submit it.`]);
  });
}

// ---------------------------------------------------------------------------------------------
// A run's page: another run beside this one.

function splitName(name) {
  const text = String(name).replaceAll('-', ' ');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function compareWith(form, other, run) {
  const body = $('splits').tBodies[0];
  const rows = [];
  for (const split of run.splits || []) {
    const theirs = (other.splits || []).find((s) => s.name === split.name);
    const row = document.createElement('tr');
    const cell = (text, cls) => {
      const td = document.createElement('td');
      td.textContent = text;
      if (cls) td.className = cls;
      row.append(td);
    };
    cell(splitName(split.name));
    cell(clockText(split.ms), 'time');
    cell(theirs ? clockText(theirs.ms) : '', 'time');
    const difference = theirs ? split.ms - theirs.ms : null;
    cell(difference === null ? '' : `${difference >= 0 ? '+' : ''}${clockText(difference)}`,
      `time ${difference === null ? '' : difference < 0 ? 'ahead' : difference > 0 ? 'behind' : 'even'}`);
    rows.push(row);
  }
  body.replaceChildren(...rows);
  $('other-run').textContent = `${other.name}'s run${other.rank ? ` (place ${other.rank})` : ''}`;
  say($('compare-verdict'), [' Beside it: ', { tag: 'a', text: `${other.name}'s run ${other.id}`, href: `/runs/${other.id}` }, '.']);
}

async function compare(form, otherId) {
  const verdict = $('compare-verdict');
  if (!/^\d{1,18}$/.test(String(otherId))) return say(verdict, [' A run is named by its number, as in its address /runs/12.']);
  try {
    const [run, other] = await Promise.all([form.dataset.run, String(otherId)].map(async (id) => {
      const response = await ask(`/api/runs/${id}`);
      return { status: response.status, ...(await answerOf(response)) };
    }));
    if (other.status === 404) return say(verdict, [` There is no run ${otherId} on this board.`]);
    if (other.state !== 'verified') return say(verdict, [` Run ${otherId} is not verified, so it has no splits to compare.`]);
    compareWith(form, other, run);
  } catch (e) {
    say(verdict, [e instanceof Unreachable ? ' The board cannot be reached just now: try again in a moment.' : ` ${e.message}`]);
  }
}

// The runs a player would set beside this one: the best of all, the one just above it, and the
// player's own best.
async function comparePicks(form) {
  const picks = $('compare-picks');
  const pick = (text, id) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = text;
    button.addEventListener('click', () => { $('compare-id').value = id; compare(form, id); });
    picks.append(button);
  };
  const { run, best, place, rules, firstGame, name } = form.dataset;
  const start = firstGame === '1' ? '' : '&start=any';
  try {
    let above = null;
    if (Number(place) > 1) {
      const listed = await answerOf(await ask(`/api/runs?rules=${encodeURIComponent(rules)}${start}&from=${Number(place) - 2}&limit=1`));
      if (listed.runs && listed.runs[0] && String(listed.runs[0].id) !== run) above = String(listed.runs[0].id);
    }
    if (best && best !== run) pick(above === best ? 'The best run, just above it' : 'The best run', best);
    if (above && above !== best) pick('The one above it', above);
    const listed = await answerOf(await ask(`/api/runs?rules=${encodeURIComponent(rules)}&start=any&limit=1000&name=${encodeURIComponent(name)}`));
    // The player's fastest run of these rules, when it is another than this one.
    const own = (listed.runs || []).find((r) => r.name === name);
    if (own && String(own.id) !== run) pick(`${name}'s own best`, own.id);
  } catch { /* the number can still be typed */ }
}

function setUpCompare() {
  const form = $('compare');
  if (!form || !$('splits')) return;
  form.hidden = false;
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    compare(form, $('compare-id').value.trim());
  });
  comparePicks(form);
}

// ---------------------------------------------------------------------------------------------

function setUpRunPage() {
  const state = $('run-state');
  if (state && state.dataset.poll) settled(state.dataset.poll.split('/').pop()).then(() => location.reload(), () => {});
  // Watched from here, the watch comes back here (the board sends no referrer).
  const watch = $('watch');
  if (watch) watch.addEventListener('click', () => {
    try { sessionStorage.setItem('tumblewick-board/watched-from', location.pathname); } catch { /* no storage */ }
  });
  setUpCompare();
  const form = $('delete-form');
  if (!form) return;
  // The game's page and the board's on this site keep the tokens of the runs they submitted.
  const kept = stored(TokensKey)[form.dataset.run];
  if (typeof kept === 'string' && !$('delete-token').value) $('delete-token').value = kept;
  const verdict = $('delete-verdict');
  const remove = async () => {
    try {
      const response = await ask(`/api/runs/${form.dataset.run}`,
        { method: 'DELETE', headers: { 'X-Run-Token': $('delete-token').value } });
      if (response.ok) {
        for (const field of form.querySelectorAll('input, button')) field.disabled = true;
        return say(verdict, [' Removed: this run is no longer on the board. ', { tag: 'a', text: 'Back to the board', href: '/' }]);
      }
      say(verdict, [' ', sentence((await answerOf(response)).reason || `The board answered ${response.status}`)]);
    } catch (e) {
      say(verdict, [e instanceof Unreachable ? ' The board cannot be reached just now: try again in a moment.' : ` ${e.message}`]);
    }
  };
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    say(verdict, [' Remove this run from the board for good? ',
      { tag: 'button', text: 'Yes, remove it', id: 'delete-yes', onclick: remove },
      ' ', { tag: 'button', text: 'Keep it', onclick: () => say(verdict, []) }]);
  });
}

showDates();
setUpSubmit();
setUpRunPage();
