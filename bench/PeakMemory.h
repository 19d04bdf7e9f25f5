#pragma once
// Peak memory of carrying one reply to the exchange file, measured in a process of its own so
// that nothing else the benchmarks did counts.
#include <optional>

// Runs in the child: builds a reply of megabytes MB, saves it, prints the growth of the peak
// resident size over the start of the process, in bytes. Returns the process status.
int RunPeakMemoryChild(int megabytes);

struct PeakMemory {
    double ReplyBytes = 0;
    double PeakGrowthBytes = 0;
};

// Starts this program again in child mode; nullopt when the child failed.
std::optional<PeakMemory> MeasurePeakMemory(int megabytes);

inline const char* const kPeakMemoryFlag = "--peak-memory-child=";
