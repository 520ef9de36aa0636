/*
 * Fills a table of sound handles once, then plays them by index.
 */
#include "platform/sound_bank.h"

#include "platform/sound.h"

#include <string>


int SoundBank[SoundBankSize];

void loadSoundBank() {
    for (int& handle : SoundBank) handle = 0;
    soundInit(44100, 8, 0);
    for (int i = 0; i < 4; ++i) SoundBank[i] = soundLoadSample("wav\\" + std::to_string(i) + ".mp3");
}

void playSample(int index) {
    // Indexes 4 to 10 pass this check but hold 0, which plays nothing.
    if (index >= 0 && index < SoundBankSize) soundPlay(SoundBank[index]);
}
