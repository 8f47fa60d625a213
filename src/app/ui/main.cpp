#include "app/ui/TallyportMain.h"

int main(int argc, char** argv) { return ombrix::TallyportMain::main(argc, argv); }
