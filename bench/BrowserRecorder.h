#pragma once
// Linked into the start-up benchmark's programs: once the application object exists, the
// desktop's opening of an http address is answered by writing the moment (CLOCK_MONOTONIC, in
// nanoseconds) into the pipe named by TOVIN_BENCH_BROWSER_PIPE, instead of starting a browser.
// Offscreen, Qt has no desktop to hand the address to; this stands where that hand-over is.
#include <QObject>
#include <QUrl>

class TBrowserRecorder : public QObject {
    Q_OBJECT
  public:
    Q_INVOKABLE void Open(const QUrl& url);
};
