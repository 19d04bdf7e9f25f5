#include "tools/tovin-standin/StandinOptions.h"

#include <stdexcept>

namespace {

// Leaves the index on the value, so that the caller's loop steps past it: with --host at 1, the
// value is read at 2 and the loop goes on at 3. An empty argument counts as a missing value.
std::string ValueOf(int& index, int argc, char** argv) {
    const std::string option = argv[index];
    if (index + 1 >= argc || std::string(argv[index + 1]).empty())
        throw std::invalid_argument(option + " needs a value");
    return argv[++index];
}

}  // namespace

// A repeated option overwrites the earlier one. --help does not end the parsing, so a wrong
// argument after it still throws.
StandinOptions ParseOptions(int argc, char** argv) {
    StandinOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--host")
            options.Host = ValueOf(i, argc, argv);
        else if (argument == "--settings")
            options.SettingsFile = ValueOf(i, argc, argv);
        else if (argument == "--quote")
            options.QuoteFile = ValueOf(i, argc, argv);
        else if (argument == "--log")
            options.Log = true;
        else if (argument == "--help" || argument == "-h")
            options.Help = true;
        else
            throw std::invalid_argument("unknown argument: " + argument);
    }
    return options;
}

std::string Usage() {
    return "Usage: tovin-standin [--host ADDRESS] [--settings FILE] [--quote FILE] [--log]\n"
           "\n"
           "Test tooling, not part of the module: stands in for the three peers of\n"
           "ConfigurateurTovin on one host, so that the module can be tried and tested\n"
           "without the real services.\n"
           "\n"
           "  9080  authentication service, /Auth.asmx: connectAutoWithAuthToken decrypts\n"
           "        the token, checks its timestamp and service account, and opens a session\n"
           "  9082  store-management service, /Vorlanex.asmx:\n"
           "        documentPrintDocumentByExternalCode returns the quote for an open session\n"
           "  9030  the configurator page, /Lumora/Lumora.html, which shows the project and\n"
           "        the query it received\n"
           "\n"
           "  --host ADDRESS   the address to listen on (default 127.0.0.1)\n"
           "  --settings FILE  the module's settings file (UTF-8), whose [Module] section\n"
           "                   gives the service account, the client number and the token's\n"
           "                   key and IV\n"
           "                   (default: the module's own lookup, CONFIGURATEUR_TOVIN_SETTINGS\n"
           "                   then configurateur-tovin/settings.ini in the XDG config folders)\n"
           "  --quote FILE     return this UTF-8 file as the quote (default: a sample quote)\n"
           "  --log            print one line for each request\n"
           "\n"
           "It prints a line starting with \"listening\" once all three are ready, and stops\n"
           "on SIGINT or SIGTERM.\n";
}
