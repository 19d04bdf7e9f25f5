// The process's start: the platform's start-up runs the module's entry.
#include "ConfigurateurTovin.h"

int main(int argc, char** argv) {
    return RunModule(argc, argv);
}
