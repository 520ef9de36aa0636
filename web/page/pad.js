// Game pads through the browser's Gamepad API, with the desktop's mapping (README): the d-pad and
// the left stick walk, south acts, east and Back are Escape, north is T, and at a prompt waiting
// for a typed key south types "y" and east "n" (the game decides, web/page/buttons.js). Pads are read
// whenever the game looks at its keys (web/page/platform.js), from the first pad the browser reports;
// a pad may come or go at any time, and what a pad held is let go when it goes.

(function () {
  const B = TWButtons.Button;
  // The browser's standard layout: button index -> the pad button it is.
  const Layout = [[0, B.South], [1, B.East], [2, B.West], [3, B.North], [8, B.Back], [9, B.Start],
                  [12, B.Up], [13, B.Down], [14, B.Left], [15, B.Right]];
  const Every = 4;  // milliseconds at least between two readings
  const pads = new Map();  // the browser's index -> { id, down: [pressed of each Layout entry] }
  let watching = false;
  let lastLook = -Infinity;

  function source(index) {
    return `pad${index}`;
  }

  function forget(index) {
    TWButtons.releaseAll(source(index));
    pads.delete(index);
  }

  function read(pad) {
    let state = pads.get(pad.index);
    if (state && state.id !== pad.id) forget(pad.index);  // another pad in the same place
    state = pads.get(pad.index);
    if (!state) pads.set(pad.index, (state = { id: pad.id, down: Layout.map(() => false) }));
    let used = false;
    Layout.forEach(([index, button], at) => {
      const down = Boolean(pad.buttons[index] && pad.buttons[index].pressed);
      if (down === state.down[at]) return;
      state.down[at] = down;
      if (down) {
        used = true;
        TWButtons.press(source(pad.index), button);
      } else {
        TWButtons.release(source(pad.index), button);
      }
    });
    for (const axis of [0, 1]) {
      const value = Math.max(-1, Math.min(1, Number(pad.axes[axis]) || 0));
      if (Math.abs(value) >= 0.5) used = true;
      TWButtons.stick(source(pad.index), axis, Math.round(value * 32767));
    }
    if (used) TWControls.show(false);
  }

  Module.twPollPads = () => {
    if (!watching) return;
    const now = performance.now();
    if (now - lastLook < Every) return;
    lastLook = now;
    let list = [];
    try {
      list = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    } catch (e) {}  // a page the browser lets see no pads
    const present = new Set();
    for (const pad of list) {
      if (!pad || pad.connected === false) continue;
      present.add(pad.index);
      read(pad);
    }
    for (const index of [...pads.keys()]) if (!present.has(index)) forget(index);
  };

  window.addEventListener('gamepadconnected', () => { watching = true; });
})();
