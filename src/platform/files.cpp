// Binary files.
#include <cstdio>

#include "platform/platform.h"
#include "platform/platform_internal.h"

bool openForReading(BinaryFile& file, const std::string& path) {
    file.handle = std::fopen(path.c_str(), "rb");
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

