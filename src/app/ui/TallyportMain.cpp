#include "app/ui/TallyportMain.h"

#include "app/CommandLine.h"
#include "app/ui/DesktopServices.h"
#include "app/ui/TallyportDelegate.h"
#include "foundation/LocalZone.h"
#include "foundation/NativeFlowError.h"
#include "lifecycle/DesktopUpdate.h"
#include "platform/Bundle.h"
#include "platform/FileWatch.h"
#include "platform/InstanceBus.h"
#include "platform/QuitSignals.h"
#include "platform/SystemLog.h"
#include "platform/WindowingSystem.h"
#include "tools/ui/KitFilm.h"
#include "tools/ui/NativeScreenshots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <exception>

namespace ombrix {

namespace {

constexpr int kIdleThreadExpiryMs = 2000;

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers that do not deduce an aggregate's template arguments (clang before 17).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

TallyportMain::Tools realTools() {
    TallyportMain::Tools tools;
    tools.runningVersion = [] { return DesktopUpdate::running(); };
    tools.postCapture = [](const QString& path) { InstanceBus::postCapture(Bundle::running().identifier(), path); };
    tools.screenshots = [](const QString& stateFile, const QString& output, const std::optional<QString>& appearance) {
        NativeScreenshots::run(stateFile, output, appearance);
    };
    tools.film = [](const QString& output) { return KitFilm::run(output); };
    tools.application = [] {
        // Qt spreads large image work over the shared pool's threads; in a tray program that mostly rests they
        // would idle for half a minute after each use, holding their stacks.
        QThreadPool::globalInstance()->setExpiryTimeout(kIdleThreadExpiryMs);
        // The day words read the zone once and again only when it changes.
        FileWatch::follow(QStringLiteral("/etc/localtime"), &LocalZone::changed);
        DesktopServices services;
        TallyportDelegate delegate(services.desktop());
        QObject::connect(&services.quitSignals(), &QuitSignals::requested, &delegate, &TallyportDelegate::requestQuit);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &delegate, &TallyportDelegate::applicationWillTerminate);
        delegate.applicationDidFinishLaunching();
        return QApplication::exec();
    };
    return tools;
}

} // namespace

int TallyportMain::run(const QStringList& arguments, const Tools& tools, QTextStream& out, QTextStream& err) {
    const auto fail = [&](const QString& description) {
        err << description << '\n';
        err.flush();
        return 1;
    };
    try {
        return std::visit(Overloaded{
                              [&](const CommandLine::Version&) {
                                  out << "ombrix " << tools.runningVersion() << '\n';
                                  out.flush();
                                  return 0;
                              },
                              [&](const CommandLine::Capture& capture) {
                                  tools.postCapture(capture.path);
                                  return 0;
                              },
                              [&](const CommandLine::Screenshots& shots) {
                                  tools.screenshots(shots.stateFile, shots.output, shots.appearance);
                                  return 0;
                              },
                              [&](const CommandLine::Film& film) {
                                  return tools.film(QFileInfo(film.output).absoluteFilePath()) ? 0 : 1;
                              },
                              [&](const CommandLine::Application&) {
                                  tools.application();
                                  return 0;
                              },
                          },
                          CommandLine::mode(arguments));
    } catch (const NativeFlowError& error) {
        return fail(error.localizedDescription());
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

int TallyportMain::main(int argc, char** argv) {
    // A write to an engine that just died must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Nothing the program says may wait for standard error to be read.
    SystemLog::takeQtMessages();

    const QStringList arguments = argumentsOf(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The version answers before any GUI object exists, so it works with no display at all.
    if (CommandLine::asksVersion(arguments))
        return run(arguments, realTools(), out, err);

    // A launch of the application has already asked a running instance to take it over (the launcher,
    // `LaunchFront`), and nobody did; the claim of the name at launch still decides between two launches at once.
    const bool toolMode = !std::holds_alternative<CommandLine::Application>(CommandLine::mode(arguments));
    WindowingSystem::choose(toolMode);
    QApplication application(argc, argv);
    // An accessory application: no window keeps it alive, the tray does.
    QApplication::setQuitOnLastWindowClosed(false);
    return run(arguments, realTools(), out, err);
}

} // namespace ombrix
