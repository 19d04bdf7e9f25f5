// The module's program as the start-up benchmark runs it: the same entry, with the browser
// recorder linked in.
#include "ConfigurateurTovin.h"

int main(int argc, char** argv) {
    return RunModule(argc, argv);
}
