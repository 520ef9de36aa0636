// The service worker of Tumblewick's page: it keeps one build's files in a cache named by that
// build and answers the page's requests from it, so that the game opens and plays offline.
// The build writes the name and the list of files, with their sizes and SHA-256 (web/stamp.cmake).
'use strict';
const Build = '@BUILD@';
const Files = [
@FILES@
];
const Cache = `tumblewick-${Build}`;
const Scope = new URL('./', self.location).href;
const Names = new Set(Files.map(([name]) => name));

const hex = (digest) => Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');

// Every file of the build, fetched afresh and checked against the list, or none: a server caught
// half way through putting up a new build fails the check, and the copy kept so far stays.
async function keepBuild() {
  const cache = await caches.open(Cache);
  try {
    await Promise.all(Files.map(async ([name, size, hash]) => {
      const url = new URL(name, Scope).href;
      const response = await fetch(url, { cache: 'no-store' });
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      const bytes = await response.clone().arrayBuffer();
      if (bytes.byteLength !== size || hex(await crypto.subtle.digest('SHA-256', bytes)) !== hash)
        throw new Error(`${name} is not the file of build ${Build}`);
      await cache.put(url, response);
    }));
  } catch (e) {
    await caches.delete(Cache);
    throw e;
  }
}

self.addEventListener('install', (event) => event.waitUntil(keepBuild()));

// The page asks a new build to take over once it needs no more files of its own build.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The build in charge: the copies of every other build go.
self.addEventListener('activate', (event) => event.waitUntil(
  caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('tumblewick-') && name !== Cache).map((name) => caches.delete(name))))));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(Scope)) return;
  let name = new URL(request.url).pathname.slice(new URL(Scope).pathname.length);
  if (request.mode === 'navigate' && name === '') name = 'index.html';
  if (!Names.has(name)) return;
  event.respondWith(caches.open(Cache)
    .then((cache) => cache.match(new URL(name, Scope).href))
    .then((kept) => kept || fetch(request)));
});
