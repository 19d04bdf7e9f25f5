/*
 * Runs this program again as a child and reads two numbers from its output: the reply's size, then
 * the growth of the peak while that reply was read and saved. The order of the two is the contract
 * between the child's printf and the parent's fscanf. A process's peak never falls, which is why
 * each measurement needs a fresh one.
 */
#include "bench/PeakMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QTemporaryDir>

#include "bench/QuoteReply.h"

namespace {

double MaxResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

std::string OwnProgram() {
    char path[4096];
    // readlink writes no terminating null, so the returned length alone marks the end of the path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

}  // namespace

int RunPeakMemoryChild(int megabytes) {
    QTemporaryDir dir;
    // Must be taken before the reply is built, or the body's memory would already be part of the
    // baseline.
    const double start = MaxResidentBytes();
    UnicodeString reply;
    qsizetype replyBytes = 0;
    {
        // The reply's bytes are counted: the transport holds them while they are read, and
        // lets them go when the call returns.
        const QByteArray body = QuoteReply(qsizetype(megabytes) * 1024 * 1024);
        replyBytes = body.size();
        reply = ReadQuoteReply(body);
    }
    SaveQuote(reply, dir.filePath(QStringLiteral("devis.txt")));
    std::printf("%.0f %.0f\n", double(replyBytes), MaxResidentBytes() - start);
    return 0;
}

std::optional<PeakMemory> MeasurePeakMemory(int megabytes) {
    const std::string command = OwnProgram() + " " + kPeakMemoryFlag + std::to_string(megabytes);
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return std::nullopt;
    PeakMemory result;
    const int read = std::fscanf(child, "%lf %lf", &result.ReplyBytes, &result.PeakGrowthBytes);
    // pclose stands first so that it runs whatever was read, and the child is always reaped.
    if (pclose(child) != 0 || read != 2) return std::nullopt;
    return result;
}
