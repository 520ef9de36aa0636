// The page's on-screen controls and the browser's game pads both press the desktop pad's
// buttons, numbered as in src/platform/window_rules.h. What a button does is the game's own rule
// (padAction there), asked as it goes down; the keys it holds and the characters it types then
// reach the game through the same events as the keyboard's (web/page/platform.js). A key is held
// while any button or stick of any source holds it, as on the desktop.

var TWButtons = (Module.twButtons = (function () {
  const Button = { South: 0, East: 1, West: 2, North: 3, Back: 4, Start: 5, Up: 6, Down: 7, Left: 8, Right: 9 };
  const holders = new Map();  // key (set-1 scancode) -> how many buttons and sticks hold it
  const holding = new Map();  // 'source/button' or 'source/axis' -> the key it holds

  function hold(key, down) {
    if (!key) return;
    const count = (holders.get(key) || 0) + (down ? 1 : -1);
    if (count < 0) return;
    holders.set(key, count);
    if (down && count === 1) TW.events.push(TW.kinds.KeyDown, key);
    if (!down && count === 0) TW.events.push(TW.kinds.KeyUp, key);
  }

  function letGo(id) {
    if (!holding.has(id)) return;
    hold(holding.get(id), false);
    holding.delete(id);
  }

  // Nothing is pressed before the game runs: until then there is nobody to ask.
  const ready = () => runtimeInitialized && !ABORT;

  return {
    Button,

    press(source, button) {
      const id = `${source}/${button}`;
      if (TW.watching) {  // a record plays: a button may only stop it (web/page/watch.js)
        if (Module.twWatchButton) Module.twWatchButton(button);
        return;
      }
      if (holding.has(id) || !ready()) return;
      const action = Module._twPadAction(button);
      const key = action & 0xff, typed = (action >> 8) - 1;
      holding.set(id, key);
      hold(key, true);
      if (typed >= 0) TW.events.push(TW.kinds.Typed, typed);
    },

    release(source, button) {
      letGo(`${source}/${button}`);
    },

    // A key of the page's own (F1 help, F2 the run timer, F3 the shadow) held as any key is, typing nothing.
    pressKey(source, key) {
      const id = `${source}/key${key}`;
      if (holding.has(id) || !ready() || TW.watching) return;
      holding.set(id, key);
      hold(key, true);
    },

    releaseKey(source, key) {
      letGo(`${source}/key${key}`);
    },

    // A stick's position along one axis, -32768 to 32767, as the arrows.
    stick(source, axis, value) {
      const id = `${source}/axis${axis}`;
      if (!ready() || TW.watching) return;
      const was = holding.get(id) || 0;
      const key = Module._twStickKey(axis, value, was);
      if (key === was) return;
      letGo(id);
      if (key) {
        holding.set(id, key);
        hold(key, true);
      }
    },

    // A source gone (a pad unplugged): whatever it held is let go.
    releaseAll(source) {
      for (const id of [...holding.keys()]) if (id.startsWith(`${source}/`)) letGo(id);
    },

    // The page let go of every key itself (it lost focus): nothing is held any more.
    forget() {
      holding.clear();
      holders.clear();
    },
  };
})());

window.addEventListener('blur', () => TWButtons.forget());
document.addEventListener('visibilitychange', () => { if (document.hidden) TWButtons.forget(); });
