#pragma once
// The stand-in's command line.
#include <string>

struct StandinOptions {
    std::string Host = "127.0.0.1";
    std::string SettingsFile;  // empty: the module's own lookup of its settings file
    std::string QuoteFile;     // empty: the sample quote
    bool Log = false;
    bool Help = false;
};

// Throws std::invalid_argument naming an unknown option, a missing value or a stray argument.
StandinOptions ParseOptions(int argc, char** argv);

std::string Usage();
