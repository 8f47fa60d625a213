#pragma once

#include <optional>
#include <string>

namespace ombrix {

// The executable a user starts (`bin/tallyport`): a small launcher that links the C library, the bus library and
// nothing of Qt. A launch while an instance runs asks it to open its popover and ends, having loaded only that much;
// any other launch loads the program (`lib/ombrix/libtallyport.so`, beside the launcher's folder) into this same
// process and hands it the arguments and the environment unchanged, so the program's executable, folder and process
// stay the launcher's.
class LaunchFront {
public:
    static int main(int argc, char** argv);

    // Whether the arguments start the application in the tray (and so first ask a running instance), as the
    // program's command line reads them (`CommandLine::mode`): no version, capture, screenshots or film mode.
    static bool asksForApplication(int argc, const char* const* argv);
    // The bundle identifier of an Info.json (`Bundle::identifier`): the last value of the key, when it is a text.
    static std::optional<std::string> bundleIdentifier(const std::string& infoPath);

    // The program's one entry, as the library exports it.
    static constexpr const char* kEntry = "ombrix_program_main";
    using Entry = int (*)(int argc, char** argv);
};

} // namespace ombrix
