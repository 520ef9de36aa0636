// The on-screen controls of a touch screen (index.html's #touch-pad and #touch-buttons): each
// button presses the pad button its data-button names (web/page/buttons.js), or the key its data-key
// names (F1, F2, F3), while a finger is on it, and lets go when the finger lifts or slides off; several
// fingers press several at once, and a finger sliding from one arrow to the next walks the new
// way. They show on a device with a touch screen, hide as soon as a key or a pad is used, and come
// back at the next touch. A touch laptop (a fine pointer too) keeps the keyboard's legend beside
// them. Touching the page never scrolls, zooms, selects or opens a menu (index.html's style and
// below).

var TWControls = (Module.twControls = (function () {
  const body = document.body;
  const fingers = new Map();   // pointer -> the control under it (or null)
  const pressing = new Map();  // control -> how many fingers are on it

  function show(shown) {
    if (body.classList.contains('touch') === shown) return;
    body.classList.toggle('touch', shown);
    if (!shown) {
      for (const id of [...fingers.keys()]) move(id, null);
    }
  }

  const Controls = '[data-button], [data-key]';

  function controlAt(x, y) {
    const under = document.elementFromPoint(x, y);
    return (under && under.closest(Controls)) || null;
  }

  function press(control, down) {
    const count = (pressing.get(control) || 0) + (down ? 1 : -1);
    pressing.set(control, count);
    if (count === (down ? 1 : 0)) {
      if (control.dataset.key) {
        // Named as the page's keyboard names it (KeyboardEvent.code), found in the one key table.
        const key = TWPageKeys[control.dataset.key];
        if (down) TWButtons.pressKey('touch', key);
        else TWButtons.releaseKey('touch', key);
      } else {
        const button = Number(control.dataset.button);
        if (down) TWButtons.press('touch', button);
        else TWButtons.release('touch', button);
      }
    }
    control.classList.toggle('down', count > 0);
  }

  // A finger now over control (or over none: null).
  function move(id, control) {
    const was = fingers.get(id) || null;
    if (was !== control) {
      if (was) press(was, false);
      if (control) press(control, true);
    }
    fingers.set(id, control);
  }

  function lift(e) {
    if (!fingers.has(e.pointerId)) return;
    move(e.pointerId, null);
    fingers.delete(e.pointerId);
  }

  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') show(true);
    const control = e.target.closest && e.target.closest(Controls);
    if (!control) return;
    e.preventDefault();  // no focus, no emulated mouse
    fingers.set(e.pointerId, null);
    move(e.pointerId, control);
  });
  window.addEventListener('pointermove', (e) => {
    if (fingers.has(e.pointerId)) move(e.pointerId, controlAt(e.clientX, e.clientY));
  });
  window.addEventListener('pointerup', lift);
  window.addEventListener('pointercancel', lift);
  // A long press opens no menu and a tap selects nothing.
  for (const kind of ['contextmenu', 'selectstart', 'dragstart'])
    window.addEventListener(kind, (e) => { if (body.classList.contains('touch') || (e.target.closest && e.target.closest('#play'))) e.preventDefault(); });
  // Keys are for the keyboard's player: the controls make room for the picture.
  window.addEventListener('keydown', () => show(false), true);

  // The fullscreen button, where the browser allows it; in fullscreen, landscape where the
  // browser can hold the screen that way.
  const full = document.getElementById('fullscreen');
  if (full && document.fullscreenEnabled) {
    full.hidden = false;
    body.classList.add('fullscreen-button');  // the welcome line keeps clear of it
    full.addEventListener('pointerdown', (e) => e.preventDefault());
    full.addEventListener('click', () => {
      full.blur();
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
        return;
      }
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(() => {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(() => {});
    });
  }

  // A touch laptop has a keyboard too (a fine pointer beside the touch screen): its legend stays.
  const fine = window.matchMedia('(any-pointer: fine)');
  const keyboardToo = () => body.classList.toggle('fine-pointer', fine.matches);
  if (fine.addEventListener) fine.addEventListener('change', keyboardToo);
  keyboardToo();

  show(navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches);
  return { show };
})());
