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

#if defined(OMBRIX_TEST_WIDGETS) || defined(OMBRIX_TEST_GUI)
#include <QFontDatabase>
#include <QFontInfo>

#include <cstdio>

// The test entries name the fonts they draw with (see tests/CMakeLists.txt): a run whose interface font is another
// than the one named, a font missing or a set-up not read, would measure other texts than its checks were written
// for, and is refused rather than passed.
static bool seesTheNamedFonts() {
    const QString named = qEnvironmentVariable("OMBRIX_TEST_SANS");
    if (named.isEmpty())
        return true;
    const QString found = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    if (found == named)
        return true;
    std::fprintf(stderr, "The tests' fonts: the interface font is %s where %s is named (FONTCONFIG_FILE=%s)\n",
                 qPrintable(found), qPrintable(named), qgetenv("FONTCONFIG_FILE").constData());
    return false;
}
#endif

int main(int argc, char** argv) {
#if defined(OMBRIX_TEST_WIDGETS) || defined(OMBRIX_TEST_GUI)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication application(argc, argv);
#if defined(OMBRIX_TEST_WIDGETS) || defined(OMBRIX_TEST_GUI)
    if (!seesTheNamedFonts())
        return 1;
#endif
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
