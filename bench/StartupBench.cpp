// From the start of a program to its first hand-over of an address to the desktop: the module,
// configured and on a project, against a bare Qt dialog of its size. Both run offscreen with
// the browser recorder (BrowserRecorder.h) in the place of the desktop; what the desktop then
// takes to start a browser is counted in neither.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// The longest wait for one launch, in milliseconds; after 30 seconds it counts as failed.
constexpr int kWaitMs = 30000;

// Has to use the same clock and unit as the browser recorder, since Launch subtracts this start
// from the moment the other process wrote. CLOCK_MONOTONIC is common to the processes of one
// machine.
long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Owns the temporary directory with the pipe and both ini files, and the environment given to the
// launched programs. Ready must be checked before Launch, and the rig must outlive its launches,
// because the directory goes with it.
class TStartupRig {
  public:
    TStartupRig() {
        // The chain stops at the first step that fails and leaves the rig not ready. The
        // configuration needs version 1 and a project UID: without them the dialog closes before
        // it opens an address.
        FReady = FDir.isValid() && mkfifo(Path("browser.pipe").c_str(), 0600) == 0 &&
                 WriteText(FDir.filePath(QStringLiteral("settings.ini")),
                           "[Module]\nServiceHost=127.0.0.1\nServicePassword=bench\n"
                           "TokenKey=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n"
                           "TokenIV=AAAAAAAAAAAAAAAAAAAAAA==\n") &&
                 WriteText(FDir.filePath(QStringLiteral("config.ini")),
                           "[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=BENCH-0001\r\n");
        // Inherited values of these two are dropped, because with duplicate entries it would be
        // unclear which one the program finds.
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
                entry.rfind("CONFIGURATEUR_TOVIN_SETTINGS=", 0) == 0)
                continue;
            FEnvironment.push_back(entry);
        }
        FEnvironment.push_back("QT_QPA_PLATFORM=offscreen");
        FEnvironment.push_back("CONFIGURATEUR_TOVIN_SETTINGS=" + Path("settings.ini"));
        FEnvironment.push_back("TOVIN_BENCH_BROWSER_PIPE=" + Path("browser.pipe"));
    }

    bool Ready() const { return FReady; }
    std::string Path(const char* name) const { return FDir.filePath(name).toStdString(); }

    // Seconds from the spawn of the program to its hand-over of an address; negative on failure.
    double Launch(const std::vector<std::string>& arguments) {
        // The second, writing end keeps the pipe from reading as closed before the program
        // writes.
        const int reader = open(Path("browser.pipe").c_str(), O_RDONLY | O_NONBLOCK);
        // The reader must be opened first: a non-blocking open for writing fails while nobody
        // reads the pipe.
        const int keeper = open(Path("browser.pipe").c_str(), O_WRONLY | O_NONBLOCK);
        std::vector<char*> argv;
        // The arrays only point into arguments and FEnvironment, which stay unchanged until the
        // spawn. Each ends with a null pointer, as posix_spawn requires.
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : FEnvironment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        double seconds = -1;
        pid_t child = -1;
        // Taken just before the spawn, so that creating the process and loading its libraries
        // count.
        const long long start = MonotonicNs();
        if (reader >= 0 && keeper >= 0 &&
            posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0) {
            pollfd wait{reader, POLLIN, 0};
            char line[64] = {};
            // The buffer is zeroed and its last byte is never filled, so atoll finds an end. A
            // start of 5000000000 and a line of 5250000000 give 0.25 seconds.
            if (poll(&wait, 1, kWaitMs) == 1 && read(reader, line, sizeof line - 1) > 0)
                seconds = double(std::atoll(line) - start) / 1e9;
            // The dialog stays open after the hand-over, so the program is killed, and reaped
            // before the next launch. This must stay inside the branch of a successful spawn:
            // child is -1 otherwise, and kill would then signal every process it may.
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (reader >= 0) close(reader);
        if (keeper >= 0) close(keeper);
        return seconds;
    }

  private:
    QTemporaryDir FDir;
    bool FReady = false;
    std::vector<std::string> FEnvironment;
};

void RunStartups(benchmark::State& state, const std::vector<std::string>& arguments) {
    TStartupRig rig;
    if (!rig.Ready()) {
        state.SkipWithError("the start-up rig could not be set up");
        return;
    }
    std::vector<std::string> withPaths;
    // A leading @ stands for the rig's directory, so @config.ini becomes the full path of that
    // file. Arguments must not be empty, since front is read unchecked.
    for (const std::string& argument : arguments)
        withPaths.push_back(argument.front() == '@' ? rig.Path(argument.c_str() + 1) : argument);
    for (auto _ : state) {
        const double seconds = rig.Launch(withPaths);
        if (seconds < 0) {
            state.SkipWithError("the program did not hand an address to the desktop");
            return;
        }
        // With manual timing only this value counts, so killing the program and closing the pipe
        // stay out of the figure.
        state.SetIterationTime(seconds);
    }
}

void BM_StartModule(benchmark::State& state) {
    // The order is the module's own: exchange file first, configuration second.
    RunStartups(state, {TOVIN_MODULE_PROGRAM, "@devis.txt", "@config.ini"});
}

void BM_StartBareDialog(benchmark::State& state) {
    RunStartups(state, {TOVIN_BARE_DIALOG});
}

void BM_StartTextDialog(benchmark::State& state) {
    RunStartups(state, {TOVIN_TEXT_DIALOG});
}

void Startup(benchmark::internal::Benchmark* benchmark) {
    // Twenty launches in each of three repetitions make 60 per program. The repetitions are what
    // yields the median that the ratios are built on.
    benchmark->UseManualTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
    benchmark->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_StartModule)->Apply(Startup);
BENCHMARK(BM_StartBareDialog)->Apply(Startup);
BENCHMARK(BM_StartTextDialog)->Apply(Startup);
