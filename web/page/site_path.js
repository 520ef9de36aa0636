// A path of this site (/runs/12.txt), never another site's address, in whatever spelling: what
// the page fetches a record from, to watch it (?watch=) or to race it (?shadow=), with
// TWFetchRecord below. Null for anything else.
var TWSitePath = (Module.twSitePath = function (text) {
  if (!/^\/(?![\/\\])[^\\\x00-\x1f\x7f]*$/.test(text)) return null;
  try {
    const url = new URL(text, location.origin);
    return url.origin === location.origin ? url.pathname + url.search : null;
  } catch (e) {
    return null;
  }
});

// The largest record the page takes to watch or race.
var TWLargestRecord = 64 * 1024 * 1024;

// The record at a path of this site (TWSitePath's), fetched whole: its bytes, or an Error whose
// message says in a sentence why not. `shown` names it as the player gave it.
function TWFetchRecord(path, shown) {
  return fetch(path, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-store' }).then(async (response) => {
    if (!response.ok) throw new Error(`${shown} could not be had (HTTP ${response.status})`);
    if (Number(response.headers.get('Content-Length')) > TWLargestRecord) throw new Error(`${shown} is too large to be a record`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > TWLargestRecord) throw new Error(`${shown} is too large to be a record`);
    return bytes;
  }, () => {
    // The page itself came, so only the site that keeps the record may be down.
    throw new Error(navigator.onLine === false
      ? `${shown} could not be downloaded: this device seems to be offline`
      : `${shown} could not be downloaded: the board that keeps it did not answer (it may be down for a while); try again later`);
  });
}
