/*
 * Hands the arguments to the launcher and returns its exit status.
 */
#include "app/front/LaunchFront.h"

int main(int argc, char** argv) { return ombrix::LaunchFront::main(argc, argv); }
