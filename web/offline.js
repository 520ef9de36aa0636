// Offline play: once the page and the game have loaded, the service worker (sw.js) is registered;
// it keeps a copy of this build's files, so that the next visit opens and plays with no network.
// A newer build found on a later visit is fetched whole in the background and waits; it takes
// over only once this page has every file it will ever ask for, so no page runs on a mix of two
// builds: the visit after that one runs the new build.

(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  const pageLoaded = new Promise((resolve) => {
    if (document.readyState === 'complete') resolve();
    else window.addEventListener('load', resolve, { once: true });
  });
  // The data unpacked and the game compiled: the runtime starts (its start-up list is there once
  // the first steps before it run).
  const gameLoaded = new Promise((resolve) => {
    Module.preRun = [].concat(Module.preRun || [], () => addOnInit(resolve));
  });

  function takeOverWhenReady(worker) {
    if (!worker) return;
    const ask = () => { if (worker.state === 'installed') worker.postMessage('take over'); };
    worker.addEventListener('statechange', ask);
    ask();
  }

  Promise.all([pageLoaded, gameLoaded]).then(async () => {
    const registration = await navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' });
    takeOverWhenReady(registration.waiting);
    takeOverWhenReady(registration.installing);
    registration.addEventListener('updatefound', () => takeOverWhenReady(registration.installing));
  }).catch(() => {});  // no offline copy this time: the game plays on as it is
})();
