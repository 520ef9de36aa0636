// One libFuzzer target per reader, chosen when it is built (TW_READER names the reader). The
// target works in a scratch folder of its own that holds the built game's data, so that it may
// write the files it reads without touching the real ones.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "readers.h"

namespace fs = std::filesystem;

namespace {
std::string Scratch;
void removeScratch() {
    std::error_code ignored;
    fs::remove_all(Scratch, ignored);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tumblewick-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    Scratch = pattern;
    std::atexit(removeScratch);
    // Art and sounds are only read, so they are linked; maps are copied, since they are rewritten.
    for (const char* data : {"gfx", "wav"}) fs::create_directory_symlink(fs::path(TW_GAME_DIR) / data, fs::path(Scratch) / data);
    fs::copy(fs::path(TW_GAME_DIR) / "maps", fs::path(Scratch) / "maps", fs::copy_options::recursive);
    fs::current_path(Scratch);
    setUpReaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = feedReader(TW_READER, data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s reader: %s\n", TW_READER, problem.c_str());
        std::abort();
    }
    return 0;
}
