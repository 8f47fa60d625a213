/*
 * Runs fillClosed on the standard descriptors first, then returns TallyportMain::main's status.
 */
#include "app/ui/TallyportMain.h"
#include "platform/StandardDescriptors.h"

int main(int argc, char** argv) {
    ombrix::StandardDescriptors::fillClosed();
    return ombrix::TallyportMain::main(argc, argv);
}
