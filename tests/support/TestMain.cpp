#include <gmock/gmock.h>

// Each test binary gets the application object its area needs and no more: areas without widgets run under a bare
// QCoreApplication, so a rule that quietly leans on a display or a widget fails there; the platform's stand-ins read
// screens and the palette, which need a QGuiApplication; widget areas get a QApplication on the offscreen platform.
#if defined(OMBRIX_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(OMBRIX_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
#if defined(OMBRIX_TEST_WIDGETS) || defined(OMBRIX_TEST_GUI)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
