// The browser backend, compiled to WebAssembly through Emscripten; no SDL. The page's half of it
// is web/platform.js (keys, canvas, clock, Web Audio, the page's storage, downloads), which the
// calls below reach through EM_JS.
//
// - The screen: a present copies the screen into the picture the canvas shows; the canvas takes
//   it when the game next yields to the browser, the only moment a browser can show anything.
// - Keys arrive from the page as events, gathered whenever the game looks at the keys.
// - Pauses yield to the browser (Asyncify), so the loop, the waits and the scenes run as written.
// - The player's files live in the page's storage: save.dat, settings.ini, last-session.txt and
//   the files under runs/. They are put into the virtual folder when the screen opens (start-up
//   reads them after that) and each is stored again whenever the game rewrites it, or forgotten
//   once the game removes it.
// - S: the first screenshot written after S goes down is offered as a download.
// - The page's on-screen controls and the browser's pads press the desktop pad's buttons, and
//   ask the game what each one does as it goes down (twPadAction, twStickKey below).
#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/window_rules.h"

// ---------------------------------------------------------------------------------------------
// The page's side (web/platform.js).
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
EM_JS(int, twStoredSize, (const char* name), { return TW.storedSize(UTF8ToString(name)); });
EM_JS(int, twStoredFile, (const char* name, uint8_t* out, int capacity),
      { return TW.storedFile(UTF8ToString(name), out, capacity); });
EM_JS(int, twStoreFile, (const char* name, const uint8_t* bytes, int count),
      { return TW.storeFile(UTF8ToString(name), bytes, count); });
EM_JS(void, twForgetFile, (const char* name), { TW.forgetFile(UTF8ToString(name)); });
EM_JS(void, twOfferDownload, (const char* name, const uint8_t* bytes, int count),
      { TW.offerDownload(UTF8ToString(name), bytes, count); });
EM_JS(void, twSoundInit, (int channels), { TW.soundInit(channels); });
EM_JS(int, twSoundAdd, (const uint8_t* bytes, int count), { return TW.soundAdd(bytes, count); });
EM_JS(void, twSoundPlay, (int handle), { TW.soundPlay(handle); });
EM_JS(void, twEnded, (int status), { TW.ended(status); });
EM_JS(void, twGameUnderWay, (int underWay), { TW.gameUnderWay(underWay); });
EM_ASYNC_JS(void, twWaitForever, (), { await new Promise(() => {}); });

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

// A kept file as last stored (or put back), so that it is stored again only once rewritten.
// The game rewrites its files through a temporary file and a rename, which makes a new file.
struct FileMark {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    time_t modified = 0;
};
std::map<std::string, FileMark> Marks;

FileMark markOf(const std::string& path) {
    FileMark mark;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mark.exists = true;
        mark.inode = st.st_ino;
        mark.size = st.st_size;
        mark.modified = st.st_mtime;
    }
    return mark;
}

bool sameMark(const FileMark& a, const FileMark& b) {
    return a.exists == b.exists && a.inode == b.inode && a.size == b.size && a.modified == b.modified;
}

// The whole file, when it exists and holds at most largest bytes.
bool readWhole(const std::string& path, std::vector<uint8_t>& bytes, size_t largest) {
    std::string why;
    return readWholeFile(path, largest, bytes, why);
}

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

// The kept file a path of the save folder names, or "" when it names none.
std::string keptNameOf(const std::string& path) {
    const std::string folder = savePath("");
    const std::string name = !folder.empty() && path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path;
    return keptName(name) ? name : "";
}

// The kept files the game's folder holds now.
std::vector<std::string> keptFilesPresent() {
    std::vector<std::string> names(std::begin(KeptFiles), std::end(KeptFiles));
    if (DIR* folder = opendir(savePath(KeptFolder).c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = std::string(KeptFolder) + "/" + entry->d_name;
            if (keptName(name)) names.push_back(name);
        }
        closedir(folder);
    }
    return names;
}

bool Restoring = false;  // a kept file is being put back from the page's storage, not rewritten

// Puts one kept file back from the page's storage, when it holds one.
void restoreKeptFile(const std::string& name) {
    const int size = twStoredSize(name.c_str());
    if (size < 0 || static_cast<size_t>(size) > LargestKeptFile) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    const int count = twStoredFile(name.c_str(), bytes.data(), size);
    if (count < 0) return;
    if (name.find('/') != std::string::npos) mkdir(savePath(KeptFolder).c_str(), 0755);
    Restoring = true;
    writeFileAtomically(savePath(name), bytes.data(), static_cast<size_t>(count));
    Restoring = false;
    Marks[name] = markOf(savePath(name));
}

void restoreKeptFiles() {
    std::vector<char> list(1024);
    int length = twKeptNames(list.data(), static_cast<int>(list.size()));
    if (length >= static_cast<int>(list.size())) {
        list.resize(static_cast<size_t>(length) + 1);
        length = twKeptNames(list.data(), static_cast<int>(list.size()));
    }
    const std::string names = length > 0 && static_cast<size_t>(length) < list.size() ? std::string(list.data()) : "";
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        if (keptName(name)) restoreKeptFile(name);
    }
    for (const std::string& name : keptFilesPresent()) Marks[name] = markOf(savePath(name));
}

// Stores one kept file as it is now; false when the page's storage refused it.
bool storeKeptFile(const std::string& name) {
    const FileMark now = markOf(savePath(name));
    Marks[name] = now;
    std::vector<uint8_t> bytes;
    if (!now.exists || !readWhole(savePath(name), bytes, LargestKeptFile)) return true;
    return twStoreFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
}

// Every kept file rewritten since it was last stored is stored again (the game's own writes
// are stored at once; this catches any other); one the game removed is forgotten by the page.
void storeKeptFilesIfRewritten() {
    for (const std::string& name : keptFilesPresent())
        if (!sameMark(markOf(savePath(name)), Marks[name])) storeKeptFile(name);
    for (auto it = Marks.begin(); it != Marks.end();) {
        if (it->second.exists && !markOf(savePath(it->first)).exists) {
            twForgetFile(it->first.c_str());
            it = Marks.erase(it);
        } else {
            ++it;
        }
    }
}

void offerShotIfWritten() {
    if (!ShotWanted) return;
    std::vector<uint8_t> bytes;
    if (!readWhole(ShotName, bytes, 64u * 1024 * 1024)) return;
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

// Everything the page should see before the game lets the browser run. The game's own writes
// are stored as they happen, so the look for any other change (a removal, say) runs at most
// every quarter of a second, not at every pause, and always before the game ends.
constexpr double KeptFilesLookMs = 250;
double KeptFilesLookedAt = -KeptFilesLookMs;

void beforeYield(bool ending = false) {
    showPicture();
    const double now = twNowMs();
    if (ending || now - KeptFilesLookedAt >= KeptFilesLookMs) {
        KeptFilesLookedAt = now;
        storeKeptFilesIfRewritten();
    }
    offerShotIfWritten();
}

}  // namespace

void setWindowTitle(const std::string& title) { twSetTitle(title.c_str()); }

bool openScreen(int width, int height, int) {
    if (!twOpenCanvas(width, height)) return false;
    createImage(Screen, width, height, 0xFF000000);
    restoreKeptFiles();
    presentScreen();
    return true;
}

int screenDepth() { return 32; }

// The page decides the picture's size: it fills the page by whole numbers.
void chooseWindowStart(int, int) {}

// The page asks before a reload loses a game under way.
void showGameUnderWay(bool underWay) {
    static int told = -1;
    if (told == static_cast<int>(underWay)) return;
    told = underWay;
    twGameUnderWay(underWay ? 1 : 0);
}

void presentScreen() {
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
                    if (value == KeyF2) gatherConvenienceKey(KeyF2);
                    else gatherKeyEvent(value, true);
                    break;
                // Gathered now, met by the game at the end of its next pause (key_record.cpp).
                case EventKeyUp:
                    if (value != KeyF2) gatherKeyEvent(value, false);
                    break;
                case EventTyped: gatherTypedKey(value); break;
                case EventReleaseAll: gatherLetGo(); break;
                default: break;
            }
        }
    }
}

void watchOnly(int64_t) {}

void backendPause(int milliseconds) {
    beforeYield();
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
    const std::string name = keptNameOf(path);
    if (!name.empty()) restoreKeptFile(name);
}

bool backendKeepFile(const std::string& path, std::string* why) {
    const std::string name = keptNameOf(path);
    if (name.empty() || Restoring || storeKeptFile(name)) return true;
    if (why) *why = "the browser refused to store it";
    return false;
}

void endProgram(int status) {
    beforeYield(true);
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
