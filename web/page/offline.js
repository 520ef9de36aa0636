// Offline play (built into page.js, after it): the service worker (sw.js) keeps this build's
// files, so that the next visit opens and plays with no network. It keeps what the visit itself
// downloaded (from the browser's own cache: nothing is fetched twice) and fetches only what the
// visit did not need; once every file is kept the page says "Ready to play offline" under the
// picture. A copy cut short is finished on a later visit. A newer build found on a later visit
// fetches only its changed files in the background and waits; it takes over only once this page
// has every file it will ever ask for, so no page runs on a mix of two builds.

var TWOffline = (function () {
  const supported = 'serviceWorker' in navigator && window.isSecureContext;
  const shown = document.getElementById('offline');
  let registering = null;

  function register() {
    if (!supported) return Promise.resolve(null);
    if (!registering)
      registering = navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => null);
    return registering;
  }

  // This page needs no more files: a newer build waiting may take over.
  function letNewBuildTakeOver(registration) {
    const takeOverWhenReady = (worker) => {
      if (!worker) return;
      const ask = () => { if (worker.state === 'installed') worker.postMessage('take over'); };
      worker.addEventListener('statechange', ask);
      ask();
    };
    takeOverWhenReady(registration.waiting);
    takeOverWhenReady(registration.installing);
    registration.addEventListener('updatefound', () => takeOverWhenReady(registration.installing));
  }

  // Asks the worker in charge to keep whatever of its build it lacks, and says so once all is kept.
  function keepTheRest() {
    navigator.serviceWorker.ready.then((registration) => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      registration.active.postMessage('keep', [channel.port2]);
    })).then((kept) => {
      if (kept && kept.kept === kept.total) shown.textContent = 'Ready to play offline';
    }).catch(() => {});
  }

  return {
    // The game runs: every file of this build it will ever ask for is here.
    gameRunning() {
      register().then((registration) => {
        if (!registration) return;
        letNewBuildTakeOver(registration);
        keepTheRest();
      });
    },
    // The game could not start: what is missing is fetched and kept for next time, and a newer
    // build waiting may take over (Retry then loads it).
    gameStopped() {
      register().then((registration) => {
        if (!registration) return;
        letNewBuildTakeOver(registration);
        keepTheRest();
      });
    },
  };
})();
