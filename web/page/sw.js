// The service worker of Tumblewick's page: it keeps one build's files in a cache named by that
// build and answers the page's requests from it, so that the game opens and plays offline.
// The build writes the name and the list of files, with their sizes and SHA-256 (web/tools/stamp.cmake).
//
// - Each file is kept from the first place that has it as the build's list says (its size and
//   hash): a copy kept already (this build's, or an older build's when the file did not change),
//   then the browser's own cache, which holds what the visit downloaded, then the network. So a
//   first visit downloads nothing twice, and an update fetches only the files that changed.
// - The first worker keeps what it can and takes charge at once; a file it could not get is
//   fetched (and kept) when the page asks for it, or when the page asks for the rest. A later
//   build's worker keeps its whole build before it takes over: a server caught half way through
//   putting up a new build leaves the old copy in place, and what did arrive stays for next time.
// - Every file it answers with is checked against its hash first. A damaged copy is dropped whole
//   and the file fetched again; offline the page is told that the offline copy is damaged.
'use strict';
const Build = '@BUILD@';
const Files = [
@FILES@
];
const Cache = `tumblewick-${Build}`;
const Scope = new URL('./', self.location).href;
const ByName = new Map(Files.map((file) => [file[0], file]));
// Set, before a damaged copy is dropped, until the build is whole again: offline, the page learns
// why nothing is kept. (Another build's worker, taking charge, drops it with the rest.)
const Damaged = `tumblewick-${Build}-damaged`;
const wasDamaged = () => caches.has(Damaged);

const hex = (digest) => Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
const urlOf = (name) => new URL(name, Scope).href;

// The bytes of a response when they are the build's file, else null.
async function soundBytes(response, [, size, hash]) {
  if (!response || !response.ok) return null;
  const bytes = await response.arrayBuffer();
  if (bytes.byteLength !== size || hex(await crypto.subtle.digest('SHA-256', bytes)) !== hash) return null;
  return bytes;
}

const answerOf = (bytes, from) =>
  new Response(bytes, { headers: { 'Content-Type': from.headers.get('Content-Type') || 'application/octet-stream' } });

// Keeps one file of the build, from the first place that has it whole; false when none has.
async function keepFile(cache, file) {
  const url = urlOf(file[0]);
  const kept = await cache.match(url);
  if (kept && (await soundBytes(kept.clone(), file))) return true;
  for (const name of await caches.keys()) {
    if (!name.startsWith('tumblewick-') || name === Cache) continue;
    const older = await (await caches.open(name)).match(url);
    const bytes = older && (await soundBytes(older.clone(), file));
    if (bytes) {
      await cache.put(url, answerOf(bytes, older));
      return true;
    }
  }
  // The page itself is asked for as a visit asks for it, its folder, so that the browser's own
  // cache answers with the copy the visit had.
  const from = file[0] === 'index.html' ? Scope : url;
  for (const mode of ['force-cache', 'no-store']) {
    try {
      const response = await fetch(from, { cache: mode });
      const bytes = await soundBytes(response.clone(), file);
      if (bytes) {
        await cache.put(url, answerOf(bytes, response));
        return true;
      }
    } catch (e) {}  // offline, or the download broke off: the next place, or the next visit
  }
  return false;
}

// Keeps every file it can; how many of the build are kept. With `whole`, all or it fails.
async function keepBuild(whole) {
  const cache = await caches.open(Cache);
  const kept = (await Promise.all(Files.map((file) => keepFile(cache, file)))).filter(Boolean).length;
  if (kept === Files.length) await caches.delete(Damaged);
  else if (whole) throw new Error(`${Files.length - kept} of the files of build ${Build} could not be kept`);
  return kept;
}

self.addEventListener('install', (event) => event.waitUntil(keepBuild(Boolean(self.registration.active))));

self.addEventListener('message', (event) => {
  // The page asks a new build to take over once it needs no more files of its own build.
  if (event.data === 'take over') self.skipWaiting();
  // The page runs: whatever is not kept yet is kept now, and the page told how much is.
  if (event.data === 'keep' && event.ports[0]) {
    event.waitUntil(keepBuild(false).then(
      (kept) => event.ports[0].postMessage({ build: Build, kept, total: Files.length }),
      () => event.ports[0].postMessage({ build: Build, kept: 0, total: Files.length })));
  }
});

// The build in charge: the copies of every other build go.
self.addEventListener('activate', (event) => event.waitUntil(
  caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('tumblewick-') && name !== Cache).map((name) => caches.delete(name))))
    .then(() => self.clients.claim())));

// What the worker says when it cannot give a file: a page of its own in place of the game's
// page, and for any other file a refusal the page turns into a sentence (page.js).
function cannotGive(request, why) {
  if (request.mode === 'navigate') {
    const sentence = why === 'damaged'
      ? 'The copy of Tumblewick kept on this device for offline play was damaged and has been dropped. ' +
        'Connect to the internet and reload the page to fetch the game again.'
      : 'Tumblewick is not kept on this device for offline play yet. Connect to the internet and reload the page.';
    return new Response(`<!doctype html><meta charset="utf-8"><title>Tumblewick</title>
<body style="background:#000;color:#fbf236;font:16px/1.4 monospace;padding:2em"><p role="alert">${sentence}</p>`,
    { status: 503, headers: { 'Content-Type': 'text/html; charset=utf-8', 'X-Tumblewick-Problem': why } });
  }
  return new Response('', { status: 503, statusText: 'Not kept offline', headers: { 'X-Tumblewick-Problem': why } });
}

// The build's cache, opened once while the worker runs (again once a damaged copy was dropped).
let opened = null;
const buildCache = () => opened || (opened = caches.open(Cache));

async function answer(event, file) {
  const request = event.request;
  const url = urlOf(file[0]);
  const cache = await buildCache();
  const kept = await cache.match(url);
  let damaged = false;
  if (kept) {
    const bytes = await soundBytes(kept.clone(), file);
    if (bytes) return answerOf(request.method === 'HEAD' ? null : bytes, kept);
    // Damaged: the whole copy goes, and is kept again from the network.
    await caches.open(Damaged);
    await caches.delete(Cache);
    opened = null;
    damaged = true;
  }
  try {
    const response = await fetch(request);
    // What the page fetched while no copy had it is kept, when it is the build's file.
    if (request.method === 'GET' && response.ok) {
      const bytes = await soundBytes(response.clone(), file);
      if (bytes) event.waitUntil(buildCache().then((c) => c.put(url, answerOf(bytes, response))));
      if (damaged) event.waitUntil(keepBuild(false));
    }
    return response;
  } catch (e) {
    return cannotGive(request, damaged || (await wasDamaged()) ? 'damaged' : 'not-kept');
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if ((request.method !== 'GET' && request.method !== 'HEAD') || !request.url.startsWith(Scope)) return;
  let name = new URL(request.url).pathname.slice(new URL(Scope).pathname.length);
  if (request.mode === 'navigate' && name === '') name = 'index.html';
  const file = ByName.get(name);
  if (file) event.respondWith(answer(event, file));
});
