// The game's four sound effects, loaded at start-up from "wav\N.mp3".
#pragma once

constexpr int SoundBankSize = 11;
enum SampleIndex : int { SampleGain = 0, SampleHurt = 1, SampleRush = 2, SampleTremor = 3 };
extern int SoundBank[SoundBankSize];

// Starts the sound layer (44100 Hz, 8 channels) and loads samples 0..3 in order.
void loadSoundBank();
void playSample(int index);
