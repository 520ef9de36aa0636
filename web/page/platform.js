// The page's half of the browser backend (src/platform/web_backend.cpp calls into it): the
// keys, the canvas, the clock, Web Audio, the page's storage for the player's files and the
// screenshot download. Built into tumblewick.js ahead of the compiled game.

// The game's data are read as plain files; the sounds are decoded here, through Web Audio.
Module.noAudioDecoding = true;
Module.noImageDecoding = true;

var TW = (Module.tw = (function () {
  // PC set-1 scancodes of the keys the game knows, by the key's position on the keyboard, from
  // the game's table (page_keys.js); F2, the run timer, is the page's key, not the game's.
  const SetOne = TWPageKeys;
  // Keys that type a character without being a printable one.
  const TypedControl = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
  const KeyDown = 1, KeyUp = 2, Typed = 3, ReleaseAll = 4;

  const events = [];  // pairs: kind, value; taken by the game whenever it looks at the keys
  const begunListeners = [];
  let canvas = null;
  let context = null;
  let over = false;
  let underWay = false;  // a game is under way: leaving the page asks first
  let onTitle = false;   // the title is up: W offers the best run's record, as the window's W plays it
  const figures = { firstPictureMs: -1, pictures: 0, downloads: 0 };

  function typedCode(e) {
    if (e.key in TypedControl) return TypedControl[e.key];
    if (e.key.length === 1 && e.key.charCodeAt(0) < 128) return e.key.charCodeAt(0);
    return -1;
  }

  // Keys typed into the page's own fields (the name a run is submitted under) are not the game's.
  const inField = (e) => e.target && e.target.closest && e.target.closest('input, textarea, select');

  function onKeyDown(e) {
    if (over || inField(e)) return;
    if (leavesPicture(e)) return;
    startSound(e);
    // Browser shortcuts (Ctrl, Alt or the command key held) stay the browser's, but a game key
    // held with them still counts as held, as on the desktop.
    const shortcut = e.ctrlKey || e.altKey || e.metaKey;
    // The window's W on the title plays the best run; the page's offers its record to download
    // (page.js). The game sees the key as ever.
    if (e.code === 'KeyW' && !e.repeat && !shortcut && onTitle && typeof twOfferBestRun === 'function') twOfferBestRun();
    const scancode = SetOne[e.code];
    let used = false;
    if (scancode) {
      if (!e.repeat) events.push(KeyDown, scancode);
      used = true;
    }
    // A key held down types once: its auto-repeats are neither presses nor typed keys.
    const typed = shortcut || e.repeat ? -1 : typedCode(e);
    if (typed >= 0) {
      events.push(Typed, typed);
      used = true;
    }
    // Arrows and Space must not scroll the page, nor a typed key start a search.
    if (used && !shortcut) e.preventDefault();
  }

  function onKeyUp(e) {
    const scancode = SetOne[e.code];
    if (!scancode || inField(e)) return;
    events.push(KeyUp, scancode);
    // (On a link or a button the key is the page's: Space let go presses the button.)
    if (!(e.ctrlKey || e.altKey || e.metaKey) && !onControl(e)) e.preventDefault();
  }

  // ---------------------------------------------------------------------------------------
  // Keyboard only: Tab leaves the picture for the page's links and buttons (with focus shown),
  // which then take the keys as any page's do; Escape on one of them, a click on the picture, or
  // Tab round to it again gives the game its keys back.
  const onControl = (e) => e.target && e.target.closest && e.target !== canvas &&
    Boolean(e.target.closest('a[href], button, input, textarea, select'));

  // Whether the key is the page's rather than the game's (and was dealt with here).
  function leavesPicture(e) {
    if (onControl(e)) {
      if (e.code === 'Escape') {
        e.preventDefault();
        backToPicture();
      }
      return true;
    }
    // Tab is left to the browser, which moves the focus on.
    return e.code === 'Tab' && !(e.ctrlKey || e.altKey || e.metaKey);
  }

  function backToPicture() {
    if (canvas) canvas.focus({ preventScroll: true });
  }

  function watchFocus() {
    // The focus gone to a control: what the game held is let go, as when the page loses focus.
    document.addEventListener('focusin', (e) => { if (e.target !== canvas) releaseAll(); });
    canvas.addEventListener('pointerdown', backToPicture);
    if (!document.activeElement || document.activeElement === document.body) backToPicture();
  }

  // Keys released while the page had no focus never reach it: let go of them all.
  function releaseAll() {
    events.push(ReleaseAll, 0);
  }

  // ---------------------------------------------------------------------------------------
  // Sound: browsers start sound only after the player has done something on the page, so the
  // sample files wait here until the first key press, then are decoded once.
  const sound = { context: null, files: [], buffers: [], channels: 8, playing: 0 };

  function decode(index) {
    try {
      sound.context.decodeAudioData(sound.files[index].slice().buffer).then(
        (buffer) => { sound.buffers[index] = buffer; },
        () => {});  // a sample the browser cannot decode stays silent
    } catch (e) {}
  }

  function startSound(e) {
    // Escape is no gesture that lets a page start sound.
    if (e.code === 'Escape') return;
    if (sound.context) {
      if (sound.context.state === 'suspended') sound.context.resume().catch(() => {});
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    try {
      sound.context = new AudioContextType();
    } catch (err) {
      sound.context = null;
      return;
    }
    sound.files.forEach((file, index) => decode(index));
  }

  // ---------------------------------------------------------------------------------------
  // The player's files in the page's storage, each under "tumblewick/<name>": save.dat as
  // hexadecimal digits, as it has always been kept, and every other file as a string of its
  // bytes, one character each. Storage refused, they last only as long as the page.
  const StoragePrefix = 'tumblewick/';
  const SaveKey = StoragePrefix + 'save.dat';

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  function readStorage(name) {
    try {
      const store = storage();
      return store ? store.getItem(StoragePrefix + name) : null;
    } catch (e) {
      return null;
    }
  }

  // A stored file's bytes, or null when the page holds none that it can read.
  function storedBytes(name) {
    const text = readStorage(name);
    if (text === null) return null;
    if (name === 'save.dat') {
      if (text.length % 2 !== 0 || !/^[0-9a-f]*$/i.test(text)) return null;
      const bytes = new Uint8Array(text.length / 2);
      for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(text.substr(2 * i, 2), 16);
      return bytes;
    }
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c > 255) return null;
      bytes[i] = c;
    }
    return bytes;
  }

  // ---------------------------------------------------------------------------------------
  // The paths of the game's folder written, renamed or removed since the game last asked, caught
  // where the file system does it: the game stores or forgets the kept files among them and looks
  // at no other, however many the folder holds.
  const changed = new Set();
  const ReadOnly = 0, AccessModes = 3;  // a stream's flags & AccessModes: 0 opened only to read

  const absolute = (path) => (path.startsWith('/') ? path : FS.cwd().replace(/\/$/, '') + '/' + path);

  function trackChanges() {
    const unlink = FS.unlink, rename = FS.rename, close = FS.close;
    FS.unlink = function (path) {
      changed.add(absolute(path));
      return unlink.apply(this, arguments);
    };
    FS.rename = function (from, to) {
      changed.add(absolute(from));
      changed.add(absolute(to));
      return rename.apply(this, arguments);
    };
    FS.close = function (stream) {
      if (stream && stream.path && (stream.flags & AccessModes) !== ReadOnly) changed.add(stream.path);
      return close.apply(this, arguments);
    };
  }

  // Listeners told of every file the game stores: name, then its bytes.
  const storedListeners = [];

  return {
    events,
    kinds: { KeyDown, KeyUp, Typed },
    figures,
    sound,
    SaveKey,

    openCanvas(width, height) {
      canvas = Module.canvas || document.getElementById('screen');
      if (!canvas) return 0;
      canvas.width = width;
      canvas.height = height;
      context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
      if (!context) return 0;
      if (!TW.watching) trackChanges();
      window.addEventListener('keydown', onKeyDown);
      window.addEventListener('keyup', onKeyUp);
      window.addEventListener('blur', releaseAll);
      watchFocus();
      window.addEventListener('beforeunload', (e) => {
        if (!underWay) return;
        e.preventDefault();
        e.returnValue = '';
      });
      document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });
      // A touch lets a page start sound only as it ends: both ends of a press are offered.
      for (const kind of ['pointerdown', 'pointerup']) window.addEventListener(kind, () => startSound({ code: 'pointer' }));
      return 1;
    },

    setTitle(title) {
      document.title = title;
    },

    show(rgba, width, height) {
      if (!context) return;
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      context.putImageData(new ImageData(bytes, width, height), 0, 0);
      // The first picture the canvas takes is the title page: start-up does not yield before it.
      if (figures.firstPictureMs < 0) figures.firstPictureMs = performance.now();
      ++figures.pictures;
    },

    takeEvents(out, capacity) {
      if (Module.twPollPads) Module.twPollPads();  // the pads are read whenever the game looks
      const count = Math.min(events.length, capacity - (capacity % 2));
      for (let i = 0; i < count; ++i) HEAP32[(out >> 2) + i] = events[i];
      events.splice(0, count);
      return count;
    },

    // A pause: the browser's timer for all but the last millisecond, then zero-delay messages
    // until the moment itself, since timers often wake a millisecond or more late.
    sleep(milliseconds) {
      return new Promise((resolve) => {
        const until = performance.now() + milliseconds;
        const channel = new MessageChannel();
        channel.port1.onmessage = check;
        function check() {
          if (performance.now() >= until) {
            channel.port1.close();
            resolve();
          } else {
            channel.port2.postMessage(0);
          }
        }
        if (milliseconds > 1) setTimeout(check, milliseconds - 1);
        else check();
      });
    },

    // The names of the files the page keeps, one a line.
    keptNames() {
      const names = [];
      try {
        const store = storage();
        for (let i = 0; store && i < store.length; ++i) {
          const key = store.key(i);
          if (key && key.startsWith(StoragePrefix)) names.push(key.slice(StoragePrefix.length));
        }
      } catch (e) {}
      return names.join('\n');
    },

    // The changed paths, one a line, forgotten once they fit the game's buffer.
    changedPaths(capacity) {
      const text = [...changed].join('\n');
      if (lengthBytesUTF8(text) < capacity) changed.clear();
      return text;
    },

    unchanged(path) {
      if (path) changed.delete(absolute(path));
      else changed.clear();
    },

    onStored(listener) {
      storedListeners.push(listener);
    },

    // Puts the kept files named (one a line) that the storage holds, and that are no larger than
    // `largest` bytes, into the game's folder.
    restoreFiles(folder, names, largest) {
      for (const name of names.split('\n')) {
        const bytes = name ? storedBytes(name) : null;
        if (bytes === null || bytes.length > largest) continue;
        const path = absolute(folder + name);
        const slash = path.lastIndexOf('/');
        try {
          if (slash > 0) FS.mkdirTree(path.slice(0, slash));
          FS.writeFile(path, bytes);
        } catch (e) {}  // a folder in a file's place, say: that file stays out, as an unreadable one would

      }
    },

    storeFile(name, bytes, count) {
      const data = HEAPU8.subarray(bytes, bytes + count);
      let text = '';
      if (name === 'save.dat') {
        for (let i = 0; i < count; ++i) text += data[i].toString(16).padStart(2, '0');
      } else {
        for (let i = 0; i < count; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      }
      try {
        const store = storage();
        if (!store) return 0;
        store.setItem(StoragePrefix + name, text);
        for (const listener of storedListeners) listener(name, data);
        return 1;
      } catch (e) {
        return 0;  // storage refused or full: the game says the file could not be kept
      }
    },

    forgetFile(name) {
      try {
        const store = storage();
        if (store) store.removeItem(StoragePrefix + name);
      } catch (e) {}
    },

    // The best run's record, from the page's storage, as a download (the page's link).
    downloadBestRun() {
      const bytes = storedBytes('runs/best.txt');
      if (bytes === null) return false;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
      link.download = 'tumblewick-best-run.txt';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      return true;
    },

    offerDownload(name, bytes, count) {
      ++figures.downloads;
      const blob = new Blob([HEAPU8.slice(bytes, bytes + count)], { type: 'image/bmp' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    },

    soundInit(channels) {
      sound.channels = channels;
    },

    soundAdd(bytes, count) {
      sound.files.push(HEAPU8.slice(bytes, bytes + count));
      if (sound.context) decode(sound.files.length - 1);
      return sound.files.length;
    },

    soundPlay(handle) {
      const buffer = sound.buffers[handle - 1];
      const ctx = sound.context;
      if (!buffer || !ctx || ctx.state !== 'running' || sound.playing >= sound.channels) return;
      try {
        const source = ctx.createBufferSource();
        source.buffer = buffer;
        source.connect(ctx.destination);
        source.onended = () => { --sound.playing; };
        ++sound.playing;
        source.start();
      } catch (e) {}
    },

    // A touch screen with no keyboard beside it (no fine pointer, as web/page/controls.js tells a
    // touch laptop): the help page names the on-screen buttons rather than keys.
    touchOnly() {
      const touch = navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches;
      return touch && !window.matchMedia('(any-pointer: fine)').matches;
    },

    // While the game waits for a typed key, the on-screen Space says yes and Escape no.
    answering(flag) {
      document.body.classList.toggle('answering', !!flag);
    },

    // The games before a watched run, played unseen: how far they are (web/page/watch.js).
    watchProgress(atMs, untilMs) {
      if (Module.twWatchProgress) Module.twWatchProgress(atMs, untilMs);
    },

    // While a game is under way a reload or a closed tab would lose it: the page asks first.
    gameUnderWay(flag) {
      if (flag && !underWay) for (const listener of begunListeners) listener();
      underWay = !!flag;
    },
    // What the picture shows, in words (the place and the status line), for a screen reader;
    // and whether it is the title, where the page's W offers the best run.
    describe(label, title) {
      if (canvas) canvas.setAttribute('aria-label', label);
      onTitle = !!title;
    },
    // Each time a game gets under way (Space on the title).
    onGameBegun(listener) {
      begunListeners.push(listener);
    },

    // The player left from the title: the page keeps the last picture and says so.
    ended(status) {
      over = true;
      underWay = false;
      if (Module.onGameEnded) Module.onGameEnded(status);
    },
  };
})());
