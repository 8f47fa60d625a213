#include "tools/ui/KitFilm.h"

#include "foundation/NativeFlowError.h"
#include "tools/KitFilmRecord.h"
#include "tools/KitFilmToast.h"
#include "tools/ui/KitFilmOnboarding.h"
#include "tools/ui/KitFilmPress.h"
#include "tools/ui/KitFilmStage.h"

#include <QDir>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ombrix::KitFilm {

namespace {

void makeFolder(const QString& output) {
    std::error_code error;
    const std::filesystem::path path(output.toStdString());
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw NativeFlowError(QStringLiteral("%1: %2").arg(output, QString::fromStdString(error.message())));
}

} // namespace

bool run(const QString& output) {
    makeFolder(output);
    const QDir folder(output);

    const ToastFilming toast = filmToast(filmedToast());
    saveStrip(toast.cells, folder.filePath(QStringLiteral("kit-film-toast.png")), toast.cell);
    QList<Film> films = toastFilms(toast);
    // The pill and the welcome's motions are filmed in real time: a machine too busy to sample them about 60 times
    // a second shows it in their count of frames and their longest gap.
    films << press(FilmClock::real());
    films << OnboardingFilm::films(FilmClock::real());

    QStringList lines;
    bool passed = true;
    for (const Film& film : films) {
        const Film::Report report = film.report();
        lines << report.line;
        passed = passed && report.ok;
    }
    const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
    writeFile(folder.filePath(QStringLiteral("film.txt")), text);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return passed;
}

} // namespace ombrix::KitFilm
