// Binary files, and where the game's data and its own files live.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "platform/platform_internal.h"

bool openForReading(BinaryFile& file, const std::string& path) {
    file.handle = std::fopen(dataPath(path).c_str(), "rb");
    return file.handle != nullptr;
}

bool openForWriting(BinaryFile& file, const std::string& path) {
    file.handle = std::fopen(path.c_str(), "wb");
    return file.handle != nullptr;
}

size_t readBytes(BinaryFile& file, void* buffer, size_t count) {
    return file.handle ? std::fread(buffer, 1, count, file.handle) : 0;
}

bool writeBytes(BinaryFile& file, const void* buffer, size_t count) {
    return file.handle && std::fwrite(buffer, 1, count, file.handle) == count;
}

void closeFile(BinaryFile& file) {
    if (file.handle) std::fclose(file.handle);
    file.handle = nullptr;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t count) {
    std::string temporary = path + ".tmp";
    BinaryFile f;
    if (!openForWriting(f, temporary)) return false;
    bool ok = writeBytes(f, bytes, count) && std::fflush(f.handle) == 0;
    closeFile(f);
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

std::string localPath(const std::string& path) {
    std::string local = path;
    for (char& c : local)
        if (c == '\\') c = '/';
    return local;
}


// ---------------------------------------------------------------------------------------------
// The data folder and the save folder.

#ifndef TW_DATA_FROM_PROGRAM
#define TW_DATA_FROM_PROGRAM "../share/tumblewick"
#endif

namespace {
// Both empty, the working directory, until findGameFolders() says otherwise; each ends in '/'.
std::string DataFolder;
std::string SaveFolder;

std::string withSlash(const std::filesystem::path& folder) {
    std::string s = folder.lexically_normal().string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}
}  // namespace

std::string dataPath(const std::string& path) {
    if (DataFolder.empty() || path.empty() || path[0] == '/') return path;
    return DataFolder + path;
}

std::string savePath(const std::string& name) { return SaveFolder + name; }

void useSaveFolder(const std::string& folder) { SaveFolder = withSlash(folder); }

bool holdsGameData(const std::string& folder) {
    std::error_code e;
    const std::filesystem::path f = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    for (const char* part : {"gfx", "maps", "wav"})
        if (!std::filesystem::is_directory(f / part, e)) return false;
    return true;
}

int firstDataFolder(const std::vector<std::string>& places) {
    for (size_t i = 0; i < places.size(); ++i)
        if (holdsGameData(places[i])) return static_cast<int>(i);
    return -1;
}

std::string missingDataMessage(const std::vector<std::string>& places) {
    std::string message = "cannot find the game's data (a folder holding gfx/, maps/ and wav/); looked in";
    for (size_t i = 0; i < places.size(); ++i) message += (i ? ", " : " ") + places[i];
    return message;
}

bool findGameFolders() {
    std::error_code e;
    const std::filesystem::path working = std::filesystem::current_path(e);
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", e).parent_path();
    std::vector<std::string> places = {withSlash(working)};
    if (!program.empty()) {
        places.push_back(withSlash(program));
        places.push_back(withSlash(program / TW_DATA_FROM_PROGRAM));
    }
    const int found = firstDataFolder(places);
    switch (found) {
        case 0:
            // Run in its own folder, as the build's game folder is: everything stays there.
            DataFolder = SaveFolder = "";
            return true;
        case 1:
            // An unpacked folder of its own, started from elsewhere: the files stay beside it.
            DataFolder = SaveFolder = places[1];
            return true;
        case 2: {
            // Installed: the data folder is not the player's to write in.
            DataFolder = places[2];
            const std::string user = backendUserFolder();
            SaveFolder = user.empty() ? places[0] : user;
            return true;
        }
        default:
            std::fprintf(stderr, "tumblewick: %s\n", missingDataMessage(places).c_str());
            return false;
    }
}
