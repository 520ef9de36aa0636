// The libFuzzer target of every reader: run as fuzz-<reader> (the build links one such name to it
// for every reader), it feeds that reader; `fuzz-readers --readers` lists them, one a line. The
// target works in a scratch folder of its own that holds the built game's data, so that it may
// write the files it reads without touching the real ones.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "readers.h"

namespace fs = std::filesystem;

namespace {
std::string Scratch;
std::string Reader;
void removeScratch() {
    std::error_code ignored;
    fs::remove_all(Scratch, ignored);
}
}  // namespace

// The target works in its scratch folder, so the folders and files named on its command line
// (inputs, corpus folders, where to write what it finds) are made absolute before it moves there.
void absoluteArguments(int* argc, char*** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> pointers;
    kept.assign(*argv, *argv + *argc);
    for (size_t i = 1; i < kept.size(); ++i) {
        std::string& a = kept[i];
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-minimize_crash_internal_step=", "-dict="}) {
            const std::string f = flag;
            if (a.rfind(f, 0) == 0 && a.size() > f.size() && a[f.size()] != '/') {
                const bool folder = a.back() == '/';
                a = f + fs::absolute(a.substr(f.size())).string() + (folder ? "/" : "");
            }
        }
        if (!a.empty() && a[0] != '-' && a[0] != '/') a = fs::absolute(a).string();
    }
    pointers.clear();
    for (std::string& a : kept) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (*argc == 2 && std::string((*argv)[1]) == "--readers") {
        for (const std::string& name : readerNames()) std::printf("%s\n", name.c_str());
        std::exit(0);
    }
    const std::string program = fs::path((*argv)[0]).filename().string();
    Reader = program.rfind("fuzz-", 0) == 0 ? program.substr(5) : "";
    bool known = false;
    for (const std::string& name : readerNames()) known = known || name == Reader;
    if (!known) {
        std::fprintf(stderr, "%s: run as fuzz-<reader>; the readers are those of --readers\n", program.c_str());
        std::exit(2);
    }
    absoluteArguments(argc, argv);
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
    const std::string problem = feedReader(Reader, data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s reader: %s\n", Reader.c_str(), problem.c_str());
        std::abort();
    }
    return 0;
}
