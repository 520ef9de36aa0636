// A path of this site (/runs/12.txt), never another site's address, in whatever spelling: what
// the page fetches a record from, to watch it (?watch=) or to race it (?shadow=). Null for
// anything else.
var TWSitePath = (Module.twSitePath = function (text) {
  if (!/^\/(?![\/\\])[^\\\x00-\x1f\x7f]*$/.test(text)) return null;
  try {
    const url = new URL(text, location.origin);
    return url.origin === location.origin ? url.pathname + url.search : null;
  } catch (e) {
    return null;
  }
});
