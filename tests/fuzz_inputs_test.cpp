// Every input that once broke one of the game's readers under a fuzzer, fed again through the
// same reader in the plain build: what was mended stays mended. And the files the game ships
// go through the same entries without complaint, so the entries themselves are sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "readers.h"
#include "records/session_record.h"
#include "shell/areas.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// An empty result means the reader had no complaint. The size goes along with the pointer, so zero
// bytes inside an input reach the reader too.
std::string feed(const std::string& reader, const std::string& bytes) {
    return feedReader(reader, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool knownReader(const std::string& name) {
    for (const std::string& r : readerNames())
        if (name == r) return true;
    return false;
}

TEST(FuzzInputs, EveryKeptInputIsReadSafely) {
    GameFolder folder;
    setUpReaders();
    int fed = 0;
    // Each folder is named after the reader its files are fed to.
    for (const auto& dir : fs::directory_iterator(TW_FUZZ_INPUTS)) {
        const std::string reader = dir.path().filename().string();
        // An unknown name fails the test without ending it, so the remaining folders are still
        // fed; the check below then skips the entry, since only a folder can be listed.
        EXPECT_TRUE(knownReader(reader)) << "tests/fuzz-inputs/" << reader << " is not a reader";
        if (!dir.is_directory() || !knownReader(reader)) continue;
        for (const auto& input : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(feed(reader, readFileText(input.path().string())), "") << input.path();
            ++fed;
        }
    }
    // Without this, a tree holding no inputs would pass with nothing tested.
    EXPECT_GT(fed, 0);
    headlessReset();
}

TEST(FuzzInputs, TheShippedFilesGoThroughEveryReader) {
    GameFolder folder;
    setUpReaders();
    const std::string town = readFileText("maps/town.bmp");
    ASSERT_FALSE(town.empty());
    int maps = 0;
    for (const AreaOps& area : areaRows()) {
        if (!area.mapFile) continue;
        const std::string shipped = readFileText(area.mapFile);
        EXPECT_EQ(feed(area.name, shipped.empty() ? town : shipped), "") << area.name;
        ++maps;
    }
    // Every map the game folder holds is some row's.
    int shippedMaps = 0;
    for (const auto& entry : fs::directory_iterator("maps")) shippedMaps += entry.path().extension() == ".bmp";
    EXPECT_EQ(maps, shippedMaps) << "a map in the game folder that no row reads";
    EXPECT_GE(maps, 5) << "the town, the mine, the forest, the shop and the mountain read maps";
    EXPECT_EQ(readFileText("maps/town.bmp"), town) << "the shipped town map was not put back";
    EXPECT_EQ(feed("art", readFileText("gfx/player/right.bmp")), "");
    EXPECT_EQ(feed("art", readFileText("gfx/town1/building1.bmp")), "");
    EXPECT_EQ(feed("save", std::string("\xb0\x04\x00\x00", 4)), "");
    EXPECT_EQ(feed("replay", "wait 50\nhold space 30\nuntil town 200\nhold escape 20\ntype y\nuntil title 300\n"), "");
    EXPECT_EQ(feed("record", withCheckLine("# Tumblewick session record\n# version: v0.4\nwait 10\n")), "");
    EXPECT_EQ(feed("json", splitsJson({{"air-stone", 1200}, {"finish", 9000}}, "best.txt", "01234567")), "");
    EXPECT_EQ(feed("settings", "# mine\ntimer = 1\n[other]\ntimer=0\n"), "");
    EXPECT_NE(feed("no such reader", "x"), "");
    headlessReset();
}

}  // namespace
