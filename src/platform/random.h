// Random numbers, the same sequence in every run.
#pragma once

// Uniform in [0, 1), from a fixed seed: every run draws the same sequence.
double randomUnit();
// A whole number 0 .. n - 1, as floor(randomUnit() x n).
int randomBelow(int n);
