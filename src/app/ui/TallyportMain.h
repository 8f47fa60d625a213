#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;

namespace ombrix {

// The program's entry: one short command-line mode that ends the process, or the menu-bar application.
class TallyportMain {
public:
    // What the modes call; the real ones by default, stand-ins in tests.
    struct Tools {
        std::function<QString()> runningVersion;
        std::function<void(const QString& path)> postCapture;
        std::function<void(const QString& stateFile, const QString& output, const std::optional<QString>& appearance)>
            screenshots;
        std::function<bool(const QString& output)> film;
        std::function<int()> application;
    };

    static int main(int argc, char** argv);

    // Runs the mode the arguments ask for once an application object exists (except for the version, which needs
    // none) and answers the exit status.
    static int run(const QStringList& arguments, const Tools& tools, QTextStream& out, QTextStream& err);
};

} // namespace ombrix
