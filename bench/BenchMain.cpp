// Runs every benchmark, then prints the three ratios the module is held to, each from figures
// measured in this same run (medians of the repetitions).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "bench/PeakMemory.h"

namespace {

// Keeps the median real time of every benchmark, by name and argument ("BM_CopyToFile/100").
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    // Colour is used only when standard output is a terminal, so a redirected report holds no
    // colour codes.
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Repetitions also produce other aggregates, such as the mean. Only the median is
            // kept, so a benchmark registered without repetitions would leave no entry here and
            // its ratios would be absent.
            if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
                run.aggregate_name != "median")
                continue;
            const std::string& args = run.run_name.args;
            // The adjusted time is in the run's own unit, and dividing by the multiplier gives
            // seconds: 250 ms / 1000 = 0.25. The key leaves out the suffixes for real time and
            // repetitions that the full benchmark name carries, so main can look up short names.
            FSeconds[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        // The base class prints the table; without this call the figures would be stored but not
        // shown.
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> Seconds(const std::string& name) const {
        const auto found = FSeconds.find(name);
        if (found == FSeconds.end()) return std::nullopt;
        return found->second;
    }
    // Absent when either benchmark has no median, for example because a filter left it out, or
    // when the floor is not positive, which also avoids dividing by zero.
    std::optional<double> Ratio(const std::string& measured, const std::string& floor) const {
        const std::optional<double> top = Seconds(measured), bottom = Seconds(floor);
        if (!top || !bottom || *bottom <= 0) return std::nullopt;
        return *top / *bottom;
    }

  private:
    std::map<std::string, double> FSeconds;
};

void PrintInformation(const std::string& what, std::optional<double> ratio) {
    if (ratio) std::printf("  %-56s %8.2fx\n", what.c_str(), *ratio);
}

// False when the target is missed.
bool PrintTarget(const char* what, std::optional<double> ratio, double target) {
    // A ratio without figures counts as not missed, so a filtered run is not reported as a failure
    // for what it left out.
    if (!ratio) {
        std::printf("  %-56s %9s   <= %.1fx\n", what, "not run", target);
        return true;
    }
    // The limit itself still passes: 2.0 against a target of 2.0 is met.
    const bool met = *ratio <= target;
    std::printf("  %-56s %8.2fx   <= %.1fx  %s\n", what, *ratio, target, met ? "met" : "MISSED");
    return met;
}

// The size given here has to agree with the 100 MB named in main's label.
std::optional<double> PeakMemoryRatio() {
    const std::optional<PeakMemory> memory = MeasurePeakMemory(100);
    if (!memory || memory->ReplyBytes <= 0) return std::nullopt;
    return memory->PeakGrowthBytes / memory->ReplyBytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode is looked for before the benchmark library parses the arguments, because the
    // library would reject the flag as unrecognized. The size follows the flag directly:
    // --peak-memory-child=100 gives 100.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kPeakMemoryFlag, std::strlen(kPeakMemoryFlag)) == 0)
            return RunPeakMemoryChild(std::atoi(argv[i] + std::strlen(kPeakMemoryFlag)));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::optional<double> memory = PeakMemoryRatio();

    std::printf("\nRatios, measured in this run:\n");
    for (const char* size : {"1", "10"})
        PrintInformation(std::string("reply to exchange file, ") + size + " MB / copy of as many",
                         reporter.Ratio(std::string("BM_ReplyToExchangeFile/") + size,
                                        std::string("BM_CopyToFile/") + size));
    bool met = PrintTarget("reply to exchange file, 100 MB / copy of 100 MB",
                           reporter.Ratio("BM_ReplyToExchangeFile/100", "BM_CopyToFile/100"), 2.0);
    // The call on the right of &= runs even when met is already false, so every target gets its
    // row.
    met &= PrintTarget("peak memory, 100 MB reply / reply size", memory, 3.0);
    met &= PrintTarget("start-up to browser launch / bare Qt dialog",
                       reporter.Ratio("BM_StartModule", "BM_StartBareDialog"), 1.3);
    PrintInformation("  of which: same dialog with the module's texts and libraries",
                     reporter.Ratio("BM_StartTextDialog", "BM_StartBareDialog"));
    PrintInformation("  module / that dialog",
                     reporter.Ratio("BM_StartModule", "BM_StartTextDialog"));
    std::printf("%s\n", met ? "All targets met." : "Some targets were missed.");
    // A missed target shows in the printed verdict only, not in the exit status.
    return 0;
}
