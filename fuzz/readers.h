// Every reader of outside data, each behind one entry that takes the bytes of a file as a player
// might hand them to the game: art images, each area's map, save.dat, replay scripts, the header
// and end line of a record, a run's splits (JSON) and settings.ini. The
// fuzz targets feed them from libFuzzer; the plain test build feeds them the inputs kept under
// tests/fuzz-inputs/<reader>/, so that whatever a fuzzer once found stays found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The readers by name; the name is also the folder of its kept inputs: art, then one for every
// area with a map (named as its row in the table of areas), then save, replay, record, json and
// settings.
std::vector<std::string> readerNames();

// Start-up on the headless backend, exactly as the game starts, in the current folder, which
// must hold the game's data (gfx/, maps/, wav/). Once, before any input.
void setUpReaders();

// Hands one input to the named reader (writing it where the game looks for that file, then
// calling the game's own operations on it). Returns "" when all went well, otherwise what was
// wrong: a broken promise of the reader that no sanitizer would notice, or an unknown name.
std::string feedReader(const std::string& name, const uint8_t* data, size_t size);
