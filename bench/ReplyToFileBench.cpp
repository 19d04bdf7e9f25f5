// The reply of a quote document carried to the exchange file, against writing as many bytes
// to a file from memory, as durably: the save syncs its data to the disk before it renames the
// file into place, so the copy does too.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "bench/QuoteReply.h"

namespace {

constexpr qsizetype kMegabyte = 1024 * 1024;

void BM_ReplyToExchangeFile(benchmark::State& state) {
    const QByteArray body = QuoteReply(state.range(0) * kMegabyte);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devis.txt"));
    for (auto _ : state) SaveQuote(ReadQuoteReply(body), path);
    state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_CopyToFile(benchmark::State& state) {
    const QByteArray body = QuoteReply(state.range(0) * kMegabyte);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copie.txt"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(body) != body.size() || !file.flush() || fdatasync(file.handle()) != 0) {
            state.SkipWithError("the copy could not be written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
    benchmark->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ReplyToExchangeFile)->Apply(Sizes);
BENCHMARK(BM_CopyToFile)->Apply(Sizes);
