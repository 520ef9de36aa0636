// The browser backend, compiled to WebAssembly through Emscripten; no SDL. The page's half of it
// is web/platform.js (keys, canvas, clock, Web Audio, the page's storage, downloads), which the
// calls below reach through EM_JS.
//
// - The screen: a present copies the screen into the picture the canvas shows; the canvas takes
//   it when the game next yields to the browser, the only moment a browser can show anything.
// - Keys arrive from the page as events, gathered whenever the game looks at the keys.
// - Pauses yield to the browser (Asyncify), so the loop, the waits and the scenes run as written.
// - save.dat lives in the page's storage: put into the virtual folder when the screen opens
//   (start-up reads the best time after that) and stored again whenever the game rewrites it.
// - S: the first screenshot written after S goes down is offered as a download.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_internal.h"

// ---------------------------------------------------------------------------------------------
// The page's side (web/platform.js).
EM_JS(int, twOpenCanvas, (int width, int height), { return TW.openCanvas(width, height); });
EM_JS(void, twSetTitle, (const char* title), { TW.setTitle(UTF8ToString(title)); });
EM_JS(void, twShow, (const uint8_t* rgba, int width, int height), { TW.show(rgba, width, height); });
EM_JS(int, twTakeEvents, (int* out, int capacity), { return TW.takeEvents(out, capacity); });
EM_ASYNC_JS(void, twSleep, (double milliseconds), { await TW.sleep(milliseconds); });
EM_JS(double, twNowMs, (), { return performance.now(); });
EM_JS(int, twStoredSave, (uint8_t* out, int capacity), { return TW.storedSave(out, capacity); });
EM_JS(int, twStoreSave, (const uint8_t* bytes, int count), { return TW.storeSave(bytes, count); });
EM_JS(int, twStoredFileNames, (char* out, int capacity), { return TW.storedFileNames(out, capacity); });
EM_JS(int, twStoredFileLength, (const char* name), { return TW.storedFileLength(UTF8ToString(name)); });
EM_JS(void, twStoredFile, (const char* name, uint8_t* out), { TW.storedFile(UTF8ToString(name), out); });
EM_JS(void, twStoreFile, (const char* name, const uint8_t* bytes, int count),
      { TW.storeFile(UTF8ToString(name), bytes, count); });
EM_JS(void, twOfferDownload, (const char* name, const uint8_t* bytes, int count),
      { TW.offerDownload(UTF8ToString(name), bytes, count); });
EM_JS(void, twSoundInit, (int channels), { TW.soundInit(channels); });
EM_JS(int, twSoundAdd, (const uint8_t* bytes, int count), { return TW.soundAdd(bytes, count); });
EM_JS(void, twSoundPlay, (int handle), { TW.soundPlay(handle); });
EM_JS(void, twEnded, (int status), { TW.ended(status); });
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
const char* const SaveName = "save.dat";
const char* const ShotName = "screen.bmp";
bool ShotWanted = false;  // S went down; the next screenshot written is offered

// save.dat as last stored (or put back), so that it is stored again only once rewritten. The
// game rewrites it through a temporary file and a rename, which makes a new file.
struct FileMark {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    time_t modified = 0;
};
FileMark SaveMark;
constexpr size_t LargestSave = 1024;  // save.dat is four bytes; anything far larger is not ours

FileMark markOf(const char* path) {
    FileMark mark;
    struct stat st;
    if (stat(path, &st) == 0) {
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
bool readWhole(const char* path, std::vector<uint8_t>& bytes, size_t largest) {
    BinaryFile f;
    if (!openForReading(f, path)) return false;
    bytes.clear();
    uint8_t block[4096];
    size_t got = 0;
    while (bytes.size() <= largest && (got = readBytes(f, block, sizeof block)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    closeFile(f);
    return bytes.size() <= largest;
}

bool Restoring = false;  // save.dat is being put back from the page's storage, not rewritten
// The other kept files (settings.ini, last-session.txt, runs/...), put back into the page's folder
// as they were stored.
void restoreKeptFiles() {
    static char names[65536];
    const int length = twStoredFileNames(names, static_cast<int>(sizeof names));
    if (length <= 0) return;
    std::string list(names, static_cast<size_t>(length));
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        start = end + 1;
        const int count = twStoredFileLength(name.c_str());
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/' || count < 0) continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(count) + 1);
        twStoredFile(name.c_str(), bytes.data());
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) mkdir(name.substr(0, slash).c_str(), 0777);
        writeFileAtomically(name, bytes.data(), static_cast<size_t>(count));
    }
}

void restoreSave() {
    static uint8_t bytes[LargestSave];
    const int count = twStoredSave(bytes, static_cast<int>(sizeof bytes));
    Restoring = true;
    if (count >= 0) writeFileAtomically(SaveName, bytes, static_cast<size_t>(count));
    Restoring = false;
    SaveMark = markOf(SaveName);
}

// False when the page's storage refused it.
bool storeSaveIfRewritten() {
    const FileMark now = markOf(SaveName);
    if (sameMark(now, SaveMark)) return true;
    SaveMark = now;
    std::vector<uint8_t> bytes;
    if (now.exists && readWhole(SaveName, bytes, LargestSave))
        return twStoreSave(bytes.data(), static_cast<int>(bytes.size())) != 0;
    return true;
}

bool isSaveFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1) == SaveName;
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

// Everything the page should see before the game lets the browser run.
void beforeYield() {
    showPicture();
    storeSaveIfRewritten();
    offerShotIfWritten();
}

}  // namespace

void setWindowTitle(const std::string& title) { twSetTitle(title.c_str()); }

bool openScreen(int width, int height, int) {
    if (!twOpenCanvas(width, height)) return false;
    createImage(Screen, width, height, 0xFF000000);
    restoreSave();
    restoreKeptFiles();
    presentScreen();
    return true;
}

int screenDepth() { return 32; }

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

void keepFileInStorage(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (readWhole(path.c_str(), bytes, 4u * 1024 * 1024)) twStoreFile(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void backendPause(int milliseconds) {
    beforeYield();
    twSleep(milliseconds);
}

double backendTimerSeconds() { return twNowMs() / 1000.0; }

// A page cannot close itself: the game stops where it is, its last picture stays on the canvas
// and the page offers to play again. The game never resumes, so nothing of it runs from here on.
// save.dat stays in the page's own folder, which the page's storage keeps.
std::string backendUserFolder() { return ""; }
bool backendKeepsFilesInWorkingFolder() { return true; }

// Another tab may have stored a better time since this one started: the game reads what the
// page's storage holds now before it compares, and stores what it writes at once.
void backendRefreshFile(const std::string& path) {
    if (isSaveFile(path)) restoreSave();
}

bool backendKeepFile(const std::string& path, std::string* why) {
    if (!isSaveFile(path) || Restoring || storeSaveIfRewritten()) return true;
    if (why) *why = "the browser refused to store it";
    return false;
}

void endProgram(int status) {
    beforeYield();
    twEnded(status);
    for (;;) twWaitForever();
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
