#include "app/front/LaunchFront.h"

#include "platform/front/BusHandOver.h"
#include "platform/front/StandardDescriptors.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ombrix {

namespace {

// The folder of the running executable, as the program finds its bundle (`Bundle::running`).
std::string executableFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string exe(path, size_t(length));
    return exe.substr(0, exe.rfind('/'));
}

bool has(int argc, const char* const* argv, const char* flag) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    }
    return false;
}

// Whether `flag` occurs with an argument after its first occurrence, which is the flag's value.
bool hasValue(int argc, const char* const* argv, const char* flag) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            return i + 1 < argc;
    }
    return false;
}

int runProgram(const std::string& library, int argc, char** argv) {
    // Bound lazily, as the dynamic linker binds an executable's own calls.
    void* program = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto entry = program ? reinterpret_cast<LaunchFront::Entry>(::dlsym(program, LaunchFront::kEntry)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "tallyport: %s\n", ::dlerror());
        return 1;
    }
    // The library stays loaded until the process ends: its objects live as long as the program.
    return entry(argc, argv);
}

} // namespace

bool LaunchFront::asksForApplication(int argc, const char* const* argv) {
    return !has(argc, argv, "--version") && !hasValue(argc, argv, "--capture-view") &&
           !(hasValue(argc, argv, "--render-state") && hasValue(argc, argv, "--output")) &&
           !hasValue(argc, argv, "--film-kit");
}

std::optional<std::string> LaunchFront::bundleIdentifier(const std::string& infoPath) {
    std::ifstream file(infoPath, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Of a key given twice the last value counts, text or not.
    const nlohmann::json info =
        nlohmann::json::parse(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), nullptr, false);
    if (!info.is_object())
        return std::nullopt;
    const auto found = info.find("CFBundleIdentifier");
    if (found == info.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

int LaunchFront::main(int argc, char** argv) {
    StandardDescriptors::fillClosed();
    const std::string folder = executableFolder();
    // Nobody answering is no proof that nobody runs: two launches at once both find the name free, and the
    // program's claim at launch decides between them.
    if (asksForApplication(argc, argv) &&
        BusHandOver::ask(bundleIdentifier(folder + "/../share/ombrix/Info.json").value_or(std::string())) ==
            BusHandOver::Answer::asked)
        return 0;
    return runProgram(folder + "/../lib/ombrix/libtallyport.so", argc, argv);
}

} // namespace ombrix
