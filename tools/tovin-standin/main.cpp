// tovin-standin: the module's peers on a loopback host, for trying and testing the module.
#include <pthread.h>
#include <signal.h>

#include <QFile>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/runtime/Exception.h"
#include "settings/ModuleSettings.h"
#include "tools/tovin-standin/QuoteDocument.h"
#include "tools/tovin-standin/ServiceAccount.h"
#include "tools/tovin-standin/StandinOptions.h"
#include "tools/tovin-standin/TovinServices.h"

namespace {

ServiceAccount LoadAccount(const StandinOptions& options) {
    if (!options.SettingsFile.empty()) return ReadServiceAccount(options.SettingsFile);
    const UnicodeString path = SettingsFilePath();
    if (path.isEmpty())
        throw std::runtime_error(
            "no settings file: give --settings FILE or set CONFIGURATEUR_TOVIN_SETTINGS");
    return ReadServiceAccount(QFile::encodeName(path).toStdString());
}

// One line per request; the query is left out, as it carries the token.
void LogRequest(const RecordedRequest& request) {
    // Shared by all calls and held for the whole line, so that requests arriving together do not
    // mix their output.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::cout << request.Method << " " << request.Header("Host") << request.Path;
    if (!request.Operation.empty()) std::cout << " " << request.Operation;
    std::cout << std::endl;
}

// Blocked in every thread, the services' included, so that the main thread alone takes them.
sigset_t StopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

int Run(const StandinOptions& options) {
    const ServiceAccount account = LoadAccount(options);
    std::optional<std::string> quote;
    if (!options.QuoteFile.empty()) quote = QuoteFromFile(options.QuoteFile);
    const sigset_t stopSignals = StopSignals();
    TovinServices services(options.Host, account, quote);
    if (options.Log) services.Observe(LogRequest);
    std::cout << "listening " << services.Addresses() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}

}  // namespace

// Exit status 0 means help or a normal stop, 2 a wrong command line, 1 another failure.
// std::invalid_argument must be caught before std::exception, its base, or it would end in 1
// without the usage text.
int main(int argc, char** argv) {
    try {
        const StandinOptions options = ParseOptions(argc, argv);
        if (options.Help) {
            std::cout << Usage();
            return 0;
        }
        return Run(options);
    } catch (const std::invalid_argument& error) {
        std::cerr << "tovin-standin: " << error.what() << "\n\n" << Usage();
        return 2;
    } catch (const Exception& error) {
        std::cerr << "tovin-standin: " << error.Message().toStdString() << std::endl;
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "tovin-standin: " << error.what() << std::endl;
        return 1;
    }
}
