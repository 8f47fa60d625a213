#include "app/ui/TallyportMain.h"

// The program's one exported symbol: the launcher (`LaunchFront`) loads this library and enters here, in its own
// process, once no running instance took the launch over. Everything else in the library stays private to it.
extern "C" __attribute__((visibility("default"))) int ombrix_program_main(int argc, char** argv) {
    return ombrix::TallyportMain::main(argc, argv);
}
