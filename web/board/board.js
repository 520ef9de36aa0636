// The board's pages in the browser: submitting a run from a chosen or dropped file, waiting on a
// run still in the queue, and removing one's own run with its token. Every text from the board is
// shown as text, never as markup.
'use strict';

const PollMs = 1000;

function $(id) { return document.getElementById(id); }

async function answerOf(response) {
  try { return await response.json(); } catch { return { reason: `The board answered ${response.status}.` }; }
}

// Polls a run until it is verified or refused.
async function settled(id) {
  for (;;) {
    const answer = await answerOf(await fetch(`/api/runs/${id}`));
    if (answer.state !== 'queued') return answer;
    await new Promise((resolve) => setTimeout(resolve, PollMs));
  }
}

function say(where, parts) {
  where.replaceChildren();
  for (const part of parts) {
    if (typeof part === 'string') { where.append(part); continue; }
    const element = document.createElement(part.tag);
    element.textContent = part.text;
    if (part.href) element.href = part.href;
    if (part.id) element.id = part.id;
    where.append(element);
  }
}

function clockText(ms) {
  const minutes = Math.floor(ms / 60000), seconds = Math.floor(ms / 1000) % 60;
  return `${minutes}:${String(seconds).padStart(2, '0')}.${String(ms % 1000).padStart(3, '0')}`;
}

// The keys of the names first taken from this browser, by name (the game's page on this site
// keeps them here too): each sent with the name's later runs.
const NameKeysKey = 'tumblewick-board/name-keys';

function nameKeys() {
  try { return JSON.parse(localStorage.getItem(NameKeysKey) || '{}'); } catch { return {}; }
}

function keepNameKey(name, key) {
  try {
    const all = nameKeys();
    all[name] = key;
    localStorage.setItem(NameKeysKey, JSON.stringify(all));
  } catch { /* no storage: the key is shown, to be kept by hand */ }
}

async function submit(file, name) {
  const verdict = $('submit-verdict');
  if (!file) return say(verdict, ['Choose a run record first, or drop one here.']);
  say(verdict, [`Submitting ${file.name}...`]);
  const headers = { 'Content-Type': 'text/plain' };
  const nameKey = nameKeys()[name];
  if (typeof nameKey === 'string') headers['X-Name-Key'] = nameKey;
  const response = await fetch(`/api/runs?name=${encodeURIComponent(name)}`,
    { method: 'POST', headers, body: await file.text() });
  let answer = await answerOf(response);
  const token = answer.token;
  if (typeof answer.nameKey === 'string') keepNameKey(name, answer.nameKey);
  const claimed = typeof answer.nameKey === 'string'
    ? [' The name is yours now: this browser keeps its key, which its runs from elsewhere need: ',
      { tag: 'code', text: answer.nameKey, id: 'submit-name-key' }] : [];
  if (response.status === 202) {
    say(verdict, ['In the queue: it is being replayed...']);
    answer = await settled(answer.id);
  }
  const link = answer.id ? [' ', { tag: 'a', text: 'Its page', href: `/runs/${answer.id}` }] : [];
  const keep = token ? [' Keep this token to remove it later: ', { tag: 'code', text: token, id: 'submit-token' }] : [];
  if (answer.state === 'waiting')
    say(verdict, [`Waiting: ${answer.reason} It is verified once a board with a verifier for its rules starts.`, ...link, ...keep]);
  else if (answer.accepted)
    say(verdict, [`Verified: ${clockText(answer.inGameMs)} in the game, place ${answer.rank}.`, ...link, ...keep, ...claimed]);
  else
    say(verdict, [`Refused: ${answer.reason}`, ...link]);
}

function setUpSubmit() {
  const form = $('submit-form');
  if (!form) return;
  const area = $('submit');
  let dropped = null;
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submit(dropped || $('submit-file').files[0], $('submit-name').value).catch((e) => say($('submit-verdict'), [`${e}`]));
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

function setUpRunPage() {
  const state = $('run-state');
  if (state && state.dataset.poll) settled(state.dataset.poll.split('/').pop()).then(() => location.reload());
  // Watched from here, the watch comes back here (the board sends no referrer).
  const watch = $('watch');
  if (watch) watch.addEventListener('click', () => {
    try { sessionStorage.setItem('tumblewick-board/watched-from', location.pathname); } catch { /* no storage */ }
  });
  const form = $('delete-form');
  if (!form) return;
  // The game's page on this site keeps the tokens of the runs it submitted: this run's, if any.
  try {
    const kept = JSON.parse(localStorage.getItem('tumblewick-board/tokens') || '{}')[form.dataset.run];
    if (typeof kept === 'string' && !$('delete-token').value) $('delete-token').value = kept;
  } catch { /* no storage, or not ours: the token is typed */ }
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const response = await fetch(`/api/runs/${form.dataset.run}`,
      { method: 'DELETE', headers: { 'X-Run-Token': $('delete-token').value } });
    if (response.ok) { location.href = '/'; return; }
    say($('delete-verdict'), [' ', (await answerOf(response)).reason]);
  });
}

setUpSubmit();
setUpRunPage();
