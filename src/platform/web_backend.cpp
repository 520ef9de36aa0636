// The browser backend, compiled to WebAssembly through Emscripten; no SDL. The page's half of it
// is web/page/platform.js (keys, canvas, clock, Web Audio, the page's storage, downloads), which the
// calls below reach through EM_JS.
//
// - The screen: a present copies the screen into the picture the canvas shows; the canvas takes
//   it when the game next yields to the browser, the only moment a browser can show anything.
// - Keys arrive from the page as events, gathered whenever the game looks at the keys.
// - Pauses yield to the browser (Asyncify), so the loop, the waits and the scenes run as written.
// - The player's files live in the page's storage: save.dat, settings.ini, last-session.txt and
//   the files under runs/. They are put into the virtual folder when the screen opens (start-up
//   reads them after that) and each is stored again whenever the game rewrites it, or forgotten
//   once the game removes it. The page tells which paths of the folder changed since it was last
//   asked, so looking costs what changed, not what the folder holds.
// - A record being watched (the page's ?watch=) plays with the player's files left alone: none is
//   put into the folder, none stored; the page's keys only stop it (src/web/watch.cpp).
// - S: the first screenshot written after S goes down is offered as a download.
// - The page's on-screen controls and the browser's pads press the desktop pad's buttons, and
//   ask the game what each one does as it goes down (twPadAction, twStickKey below).
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include "platform/programs.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "platform/window_rules.h"

// ---------------------------------------------------------------------------------------------
// The page's side (web/page/platform.js).
EM_JS(int, twOpenCanvas, (int width, int height), { return TW.openCanvas(width, height); });
EM_JS(void, twSetTitle, (const char* title), { TW.setTitle(UTF8ToString(title)); });
EM_JS(void, twShow, (const uint8_t* rgba, int width, int height), { TW.show(rgba, width, height); });
EM_JS(int, twTakeEvents, (int* out, int capacity), { return TW.takeEvents(out, capacity); });
EM_ASYNC_JS(void, twSleep, (double milliseconds), { await TW.sleep(milliseconds); });
EM_JS(double, twNowMs, (), { return performance.now(); });
EM_JS(int, twKeptNames, (char* out, int capacity), {
    const names = TW.keptNames();
    stringToUTF8(names, out, capacity);
    return lengthBytesUTF8(names);
});
EM_JS(void, twRestoreFiles, (const char* folder, const char* names, double largest),
      { TW.restoreFiles(UTF8ToString(folder), UTF8ToString(names), largest); });
EM_JS(int, twStoreFile, (const char* name, const uint8_t* bytes, int count),
      { return TW.storeFile(UTF8ToString(name), bytes, count); });
EM_JS(void, twForgetFile, (const char* name), { TW.forgetFile(UTF8ToString(name)); });
// The paths of the folder written, renamed or removed since the last call, one a line.
EM_JS(int, twChangedPaths, (char* out, int capacity), {
    const paths = TW.changedPaths(capacity);
    stringToUTF8(paths, out, capacity);
    return lengthBytesUTF8(paths);
});
EM_JS(void, twUnchanged, (const char* path), { TW.unchanged(UTF8ToString(path)); });
EM_JS(void, twOfferDownload, (const char* name, const uint8_t* bytes, int count),
      { TW.offerDownload(UTF8ToString(name), bytes, count); });
EM_JS(void, twSoundInit, (int channels), { TW.soundInit(channels); });
EM_JS(int, twSoundAdd, (const uint8_t* bytes, int count), { return TW.soundAdd(bytes, count); });
EM_JS(void, twSoundPlay, (int handle), { TW.soundPlay(handle); });
EM_JS(void, twEnded, (int status), { TW.ended(status); });
EM_JS(void, twGameUnderWay, (int underWay), { TW.gameUnderWay(underWay); });
EM_JS(void, twDescribe, (const char* label, int onTitle), { TW.describe(UTF8ToString(label), onTitle); });
EM_JS(void, twAnswering, (int answering), { TW.answering(answering); });
EM_JS(int, twTouchOnly, (), { return TW.touchOnly() ? 1 : 0; });
EM_JS(void, twWatchProgress, (double atMs, double untilMs), { TW.watchProgress(atMs, untilMs); });
EM_ASYNC_JS(void, twWaitForever, (), { await new Promise(() => {}); });
EM_ASYNC_JS(void, twYield, (), { await new Promise((resolve) => setTimeout(resolve, 0)); });

namespace {

// Event kinds from the page, each followed by one value.
enum WebEvent : int { EventKeyDown = 1, EventKeyUp = 2, EventTyped = 3, EventReleaseAll = 4 };

// The screen as last presented, in the canvas's own byte order (red, green, blue, alpha), and
// the same as an image, made again from it only when a screenshot asks.
std::vector<uint32_t> Rgba;
int PresentedWidth = 0, PresentedHeight = 0;
Image Presented;
bool PresentedStale = false;
bool PictureWaiting = false;  // presented since the canvas last took a picture

// The game's own file names in its working folder.
const char* const ShotName = "screen.bmp";
bool ShotWanted = false;  // S went down; the next screenshot written is offered

// The files the page's storage keeps, and the folder whose every file it keeps.
const char* const KeptFiles[] = {"save.dat", "settings.ini", "last-session.txt"};
const char* const KeptFolder = "runs";
constexpr size_t LargestKeptFile = 4u * 1024 * 1024;  // far beyond any of ours

// Whether a name from the page's storage is one of the kept files: one of the table's, or a
// plain file name directly under runs/. Nothing else is ever written from the storage.
bool keptName(const std::string& name) {
    for (const char* kept : KeptFiles)
        if (name == kept) return true;
    const std::string folder = std::string(KeptFolder) + "/";
    if (name.rfind(folder, 0) != 0) return false;
    const std::string file = name.substr(folder.size());
    if (file.empty() || file.size() > 128 || file == "." || file == "..") return false;
    for (char c : file)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return false;
    return true;
}

// The kept file a path names (relative to the working folder, as the game's own paths are, or
// absolute, as the page reports what changed), or "" when it names none.
std::string keptNameOf(const std::string& path) {
    std::string folder = savePath("");
    if (!path.empty() && path[0] == '/' && (folder.empty() || folder[0] != '/')) {
        char working[1024];
        if (!getcwd(working, sizeof working)) return "";
        folder = std::string(working) + (working[1] ? "/" : "") + folder;
    }
    const std::string name = !folder.empty() && path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path;
    return keptName(name) ? name : "";
}

bool Watching = false;         // a record plays: the player's files are none of its business
int64_t UnseenUntilMs = 0;     // until this game time it plays unseen, as fast as it can
constexpr double UnseenYieldMs = 50;  // meanwhile the page is let run this often (its progress bar)
double UnseenYieldedAt = 0;

// The lines of a list the page hands over (names, paths), read through `take(out, capacity)`,
// which answers the list's whole length.
template <typename Take>
std::vector<std::string> pageLines(Take take) {
    std::vector<char> list(1024);
    int length = take(list.data(), static_cast<int>(list.size()));
    if (length >= static_cast<int>(list.size())) {
        list.resize(static_cast<size_t>(length) + 1);
        length = take(list.data(), static_cast<int>(list.size()));
    }
    std::vector<std::string> lines;
    if (length <= 0 || static_cast<size_t>(length) >= list.size()) return lines;
    const std::string text(list.data(), static_cast<size_t>(length));
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Puts the kept files named (one a line) back from the page's storage into the save folder, each
// one the storage holds; the page writes them straight into the folder, which is quick enough
// for ten thousand runs. Nothing has changed by that.
void restoreKeptFiles(const std::string& names) {
    twRestoreFiles(savePath("").c_str(), names.c_str(), static_cast<double>(LargestKeptFile));
    twUnchanged("");
}

void restoreKeptFiles() {
    std::string names;
    for (const std::string& name : pageLines(twKeptNames))
        if (keptName(name)) names += name + "\n";
    restoreKeptFiles(names);
}

// Stores one kept file as it is now (or forgets it, gone); false when the page's storage refused it.
bool storeKeptFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string why;
    struct stat st;
    if (stat(savePath(name).c_str(), &st) != 0) {
        twForgetFile(name.c_str());
        return true;
    }
    if (!S_ISREG(st.st_mode) || !readWholeFile(savePath(name), LargestKeptFile, bytes, why)) return true;
    return twStoreFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
}

// Every kept file written, renamed or removed since the last look, by whatever means, is stored
// again or forgotten (the game's own writes are stored at once and not again here). Only what
// changed is looked at: ten thousand runs cost nothing until one of them changes.
void storeChangedKeptFiles() {
    for (const std::string& path : pageLines(twChangedPaths)) {
        const std::string name = keptNameOf(path);
        if (!name.empty()) storeKeptFile(name);
    }
}

void offerShotIfWritten() {
    if (!ShotWanted) return;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readWholeFile(ShotName, 64u * 1024 * 1024, bytes, why)) return;
    ShotWanted = false;
    twOfferDownload(ShotName, bytes.data(), static_cast<int>(bytes.size()));
    std::remove(ShotName);  // offered; the folder need not keep a megabyte for it
}

// An image's pixel (blue, green, red, alpha in memory) in the canvas's order, or back: red and
// blue change places. Every pixel shows opaque, as in the window.
uint32_t swapRedBlue(uint32_t p) {
    return 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// The canvas takes the picture last presented, once however many presents came before.
void showPicture() {
    if (!PictureWaiting) return;
    PictureWaiting = false;
    twShow(reinterpret_cast<const uint8_t*>(Rgba.data()), PresentedWidth, PresentedHeight);
}

// The page's yes and no beside the on-screen Space and Escape while the game waits for a typed key.
void tellWhetherAnswering() {
    static int told = -1;
    const int answering = questionAsked() ? 1 : 0;
    if (answering == told) return;
    told = answering;
    twAnswering(answering);
}

// Everything the page should see before the game lets the browser run.
void beforeYield() {
    showPicture();
    if (Watching) return;
    storeChangedKeptFiles();
    offerShotIfWritten();
    tellWhetherAnswering();
}

}  // namespace

void setWindowTitle(const std::string& title) { twSetTitle(title.c_str()); }

bool openScreen(int width, int height, int) {
    if (!twOpenCanvas(width, height)) return false;
    createImage(Screen, width, height, 0xFF000000);
    if (!Watching) restoreKeptFiles();
    presentScreen();
    return true;
}

int screenDepth() { return 32; }

// The page decides the picture's size: it fills the page by whole numbers.
void chooseWindowStart(int, int) {}

// The page asks before a reload loses a game under way.
void showGameUnderWay(bool underWay) {
    static int told = -1;
    if (Watching) return;  // a record being watched loses nothing when the page goes
    if (told == static_cast<int>(underWay)) return;
    told = underWay;
    twGameUnderWay(underWay ? 1 : 0);
}

// A touch screen with no keyboard beside it has the page's on-screen buttons for keys.
KeysDevice keysDevice() { return twTouchOnly() ? KeysOfTouch : KeysOfThePage; }

// The picture's label, said as the page's own text: "Tumblewick, the town: Mr Oldman's house".
void describePicture(const std::string& place, const std::string& status) {
    static std::string told;
    if (Watching) return;
    std::string shown = status;
    if (!shown.empty() && (shown[0] == '%' || shown[0] == '#')) shown.erase(0, 1);  // a marker, not text
    const std::string label = "Tumblewick, " + (place == "title" ? std::string("the title page")
                                                : place == "finished" ? std::string("the completion page")
                                                                      : "the " + place) +
                              (shown.empty() ? "" : ": " + shown);
    if (label == told) return;
    told = label;
    twDescribe(label.c_str(), place == "title" ? 1 : 0);  // (the page's W acts on the title only)
}

void presentScreen() {
    if (Watching && gameTimeMs() < UnseenUntilMs) return;
    const size_t count = Screen.pixels.size();
    Rgba.resize(count);
    const uint32_t* in = Screen.pixels.data();
    uint32_t* out = Rgba.data();
    for (size_t i = 0; i < count; ++i) out[i] = swapRedBlue(in[i]);
    PresentedWidth = Screen.width;
    PresentedHeight = Screen.height;
    PresentedStale = true;
    PictureWaiting = true;
}

const Image& presentedPicture() {
    if (PresentedStale) {
        PresentedStale = false;
        createImage(Presented, PresentedWidth, PresentedHeight, 0xFF000000);
        for (size_t i = 0; i < Rgba.size() && i < Presented.pixels.size(); ++i)
            Presented.pixels[i] = swapRedBlue(Rgba[i]);
    }
    return Presented;
}

void pumpEvents() {
    int events[256];
    int count = 0;
    while ((count = twTakeEvents(events, 256)) > 0) {
        if (Watching) continue;  // the page's keys only stop a record being watched (web/page/watch.js)
        for (int i = 0; i + 1 < count; i += 2) {
            const int value = events[i + 1];
            switch (events[i]) {
                case EventKeyDown:
                    if (value == KeyS) {
                        // A new screenshot is on its way; one left over from before is not it.
                        ShotWanted = true;
                        std::remove(ShotName);
                    }
                    // The run timer's key is the page's, never the game's.
                    if (value == KeyF2 || value == KeyF3) gatherConvenienceKey(value);
                    else gatherKeyEvent(value, true);
                    break;
                // Gathered now, met by the game at the end of its next pause (key_record.cpp).
                case EventKeyUp:
                    if (value != KeyF2 && value != KeyF3) gatherKeyEvent(value, false);
                    break;
                case EventTyped: gatherTypedKey(value); break;
                case EventReleaseAll: gatherLetGo(); break;
                default: break;
            }
        }
    }
}

// A pause of a run being watched, at its controls' pace (watch_controls.cpp): held while paused,
// played unseen to the next split when a jump was asked, shorter or longer by the speed (kept to
// the real clock, so that a browser's shortest timer does not slow 4x down). True when it was
// dealt with here.
static double WatchPaceAt = -1;  // the real time the watch's pauses have reached
static double WatchYieldedAt = 0;
static bool watchedPause(int milliseconds) {
    while (watchPaused()) {
        twSleep(20);
        WatchPaceAt = -1;
    }
    if (const int64_t jump = takeWatchJump(gameTimeMs()); jump > 0) {
        UnseenUntilMs = jump;
        skipDrawing(gameTimeMs() + milliseconds < jump);
        twWatchProgress(static_cast<double>(gameTimeMs()), static_cast<double>(jump));
        UnseenYieldedAt = twNowMs();
        return true;
    }
    if (watchSpeed() == 1) {
        WatchPaceAt = -1;
        return false;
    }
    const double now = twNowMs();
    if (WatchPaceAt < now - 100) WatchPaceAt = now;  // fallen behind: from now on
    WatchPaceAt += milliseconds / watchSpeed();
    // Behind the pace (a timer fires no sooner than the browser lets it): on without a pause,
    // though the page still shows a picture some sixty times a second.
    if (WatchPaceAt <= now && now - WatchYieldedAt < 16) return true;
    twSleep(std::max(0.0, WatchPaceAt - now));
    WatchYieldedAt = twNowMs();
    return true;
}

void watchOnly(int64_t unseenUntilMs) {
    Watching = true;
    UnseenUntilMs = unseenUntilMs;
    UnseenYieldedAt = twNowMs();
    // The games before the run draw nothing either: no picture of theirs is ever shown.
    skipDrawing(unseenUntilMs > 0);
    if (unseenUntilMs > 0) twWatchProgress(0, static_cast<double>(unseenUntilMs));  // the bar, from the start
}

void backendPause(int milliseconds) {
    if (Watching && gameTimeMs() < UnseenUntilMs) {
        // The run begins after this pause: from here on every pass draws again.
        if (gameTimeMs() + milliseconds >= UnseenUntilMs) skipDrawing(false);
        // The games before the run: no picture and no pause, but the page runs now and then.
        if (twNowMs() - UnseenYieldedAt < UnseenYieldMs) return;
        twWatchProgress(static_cast<double>(gameTimeMs()), static_cast<double>(UnseenUntilMs));
        twYield();
        UnseenYieldedAt = twNowMs();
        return;
    }
    if (Watching && UnseenUntilMs > 0) {
        twWatchProgress(static_cast<double>(UnseenUntilMs), static_cast<double>(UnseenUntilMs));  // the run itself
        UnseenUntilMs = 0;
    }
    beforeYield();
    if (Watching && watchedPause(milliseconds)) return;
    twSleep(milliseconds);
}

double backendTimerSeconds() { return twNowMs() / 1000.0; }

// A page cannot close itself: the game stops where it is, its last picture stays on the canvas
// and the page offers to play again. The game never resumes, so nothing of it runs from here on.
// The player's files stay in the page's own folder, which the page's storage keeps.
std::string backendUserFolder() { return ""; }
bool backendKeepsFilesInWorkingFolder() { return true; }

// Another tab may have stored a better time (or other settings) since this one started: the
// game reads what the page's storage holds now before it compares, and stores what it writes
// at once.
void backendRefreshFile(const std::string& path) {
    const std::string name = Watching ? "" : keptNameOf(path);
    if (!name.empty()) restoreKeptFiles(name);
}

bool backendKeepFile(const std::string& path, std::string* why) {
    const std::string name = Watching ? "" : keptNameOf(path);
    if (name.empty()) return true;
    twUnchanged(path.c_str());  // stored now: the next look need not store it again
    if (storeKeptFile(name)) return true;
    if (why) *why = "the browser refused to store it";
    return false;
}

void endProgram(int status) {
    beforeYield();
    twEnded(status);
    for (;;) twWaitForever();
}

// What a pad button (window_rules.h) does if it goes down now, for the page's pads and on-screen
// controls: the key it holds in the low byte, above it the character it types plus one (0 for
// none). Asked as the button goes down, so that at a prompt waiting for a typed key south types
// "y" and east "n", as on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE int twPadAction(int button) {
    const PadAction action = padAction(button, typedKeyWanted());
    return action.key | ((action.typed + 1) << 8);
}

// The arrow a pad's stick holds along one axis (window_rules.h), for the page's pads.
extern "C" EMSCRIPTEN_KEEPALIVE int twStickKey(int axis, int value, int heldKey) {
    return stickKey(axis, value, heldKey);
}

// Sound through Web Audio: the page keeps the sample files and decodes them once the player's
// first key press lets it start sound; until then, or where there is no sound, playing is silent.
void soundInit(int, int channels, int) { twSoundInit(channels); }

int soundLoadSample(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readSampleFile(path, bytes) || bytes.empty()) return 0;
    return twSoundAdd(bytes.data(), static_cast<int>(bytes.size()));
}

void soundPlay(int handle) {
    if (handle > 0) twSoundPlay(handle);
}

void soundUpdate() {
    // Web Audio plays on the browser's own; there is nothing to do once a pass.
}

// No other program of the game runs from here.
bool runCompanion(const std::string&, const std::vector<std::string>&) { return false; }
