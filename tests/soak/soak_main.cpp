// tumblewick-soak [PASSES [SEED]]: the soak as a program, in the current folder, which must hold
// the game's data. Prints what it covered; exits 1 on a fault or when the heap grew by more
// than a mebibyte between the end of the warm-up and the end.
#include <cstdio>
#include <cstdlib>

#include "soak.h"

int main(int argc, char** argv) {
    const long passes = argc > 1 ? std::atol(argv[1]) : 1000000;
    const uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const SoakReport report = runSoak(passes, seed);
    std::printf("%s", describeSoak(report).c_str());
    const long growth = report.heapAtWarmUp > 0 ? report.heapAtEnd - report.heapAtWarmUp : 0;  // 0: stopped in the warm-up
    if (growth > 1024 * 1024) std::printf("the heap grew by %ld bytes\n", growth);
    return report.fault.empty() && growth <= 1024 * 1024 ? 0 : 1;
}
