// The module's program: the platform's start-up runs the module's entry.
#include "app/ModuleEntry.h"

int main(int argc, char** argv) {
    return RunModule(argc, argv);
}
