#pragma once

namespace ombrix::StandardDescriptors {

// Opens the null device on each of the descriptors 0, 1 and 2 that is not open. A program started with one of them
// closed hands its number to the next thing it opens (an event descriptor, the bus's socket), and whatever it writes
// to standard output or error then lands there. Called first thing in the launcher, before anything opens a
// descriptor.
void fillClosed();

} // namespace ombrix::StandardDescriptors
