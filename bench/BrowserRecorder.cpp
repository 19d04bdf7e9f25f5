/*
 * Installs the http handler through Qt's start-up hook, so linking this code in is enough and the
 * programs make no call of their own.
 */
#include "bench/BrowserRecorder.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDesktopServices>

void TBrowserRecorder::Open(const QUrl& /*url*/) {
    // The clock is read first, so that opening the pipe does not count.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* pipe = std::getenv("TOVIN_BENCH_BROWSER_PIPE");
    // Without O_NONBLOCK, opening a pipe that has no reader would hang the program.
    const int fd = pipe ? open(pipe, O_WRONLY | O_NONBLOCK) : -1;
    if (fd < 0) return;
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
    if (write(fd, line, size_t(length)) != length)
        std::fputs("browser pipe: short write\n", stderr);
    close(fd);
}

namespace {

void InstallBrowserRecorder() {
    auto* recorder = new TBrowserRecorder;
    recorder->moveToThread(QCoreApplication::instance()->thread());
    // Qt calls the method by this name, so Open must stay invokable.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), recorder, "Open");
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallBrowserRecorder)
