#include "BenchApplication.h"

#include <QApplication>

namespace ombrix::bench {

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "ombrix_benchmarks";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: benchmarks keep widgets in statics that must not outlive it.
    static auto* application = new QApplication(argc, argv);
    (void)application;
}

} // namespace ombrix::bench
