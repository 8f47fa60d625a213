#include "tools/ui/KitGallery.h"

#include "design/OmbTokens.h"
#include "design/ui/NativePalette.h"
#include "foundation/NativeFlowError.h"
#include "platform/ColorScheme.h"
#include "tools/KitFrame.h"
#include "tools/KitWords.h"
#include "tools/NativeShotOutput.h"
#include "tools/ui/KitBrandSheet.h"
#include "tools/ui/KitButtonsSheet.h"
#include "tools/ui/KitHero.h"
#include "tools/ui/KitMenuSheet.h"
#include "tools/ui/KitStepsSheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace ombrix {

namespace {

// Far off any screen, for a window system that would place it anyway.
constexpr int kAway = -5000;
constexpr int kSheetWidth = 420;

QString exportFailed() { return QStringLiteral("Kit view export failed"); }

int fittingHeight(QLayout& layout, int width) {
    const int least = layout.totalMinimumSize().height();
    // The height for this width, not the size hint: a hint ignores the width and cuts wrapped text short.
    if (layout.hasHeightForWidth())
        return std::max(layout.totalHeightForWidth(width), least);
    return std::max(layout.totalSizeHint().height(), least);
}

// Answers the time it took, in milliseconds.
double settleFor(std::chrono::milliseconds settle) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(settle, &loop, &QEventLoop::quit);
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e6;
}

QImage pictureOf(QWidget& window, const KitFrame& frame) {
    QImage image(frame.pixels(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw NativeFlowError(exportFailed());
    image.setDevicePixelRatio(KitFrame::kScale);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compressed as lightly as the other renders: the same pixels, encoded several times faster.
QByteArray encoded(const QImage& image) {
    QByteArray data = NativeShotOutput::png(image);
    if (data.isEmpty())
        throw NativeFlowError(exportFailed());
    return data;
}

void write(const QString& file, const QByteArray& data) {
    // Written beside the file and moved over it at the end, so a reader never finds half a picture.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw NativeFlowError(out.errorString());
    if (out.write(data) != data.size() || !out.commit())
        throw NativeFlowError(out.errorString());
}

template <typename View>
std::unique_ptr<QWidget> make(KitWords words) {
    return std::make_unique<View>(words);
}

} // namespace

const QList<KitGallery::Entry>& KitGallery::entries() {
    static const QList<Entry> all{
        {QStringLiteral("kit-hero"), int(OmbTokens::Window::welcomeWidth), &make<KitHero>},
        {QStringLiteral("kit-brand"), kSheetWidth, &make<KitBrandSheet>},
        {QStringLiteral("kit-buttons"), kSheetWidth, &make<KitButtonsSheet>},
        {QStringLiteral("kit-steps"), kSheetWidth, &make<KitStepsSheet>},
        {QStringLiteral("kit-menu"), kSheetWidth, &make<KitMenuSheet>},
    };
    return all;
}

QString KitGallery::suffix(bool dark) { return dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"); }

void KitGallery::draw(std::unique_ptr<QWidget> view, int width, bool dark, const QString& file,
                      std::chrono::milliseconds settle) {
    QElapsedTimer clock;
    clock.start();
    double settled = 0;
    const KitFrame size = picture(std::move(view), width, dark, file, settle, &settled);
    NativeShotOutput::line(QStringLiteral("render ") + QFileInfo(file).fileName() + QLatin1Char(' ') + size.text() +
                           QLatin1Char(' ') + NativeShotOutput::sizeText(size.pixels()));
    NativeShotOutput::timing(file, double(clock.nsecsElapsed()) / 1e6, settled);
}

KitFrame KitGallery::picture(std::unique_ptr<QWidget> view, int width, bool dark, const QString& file,
                             std::chrono::milliseconds settle) {
    return picture(std::move(view), width, dark, file, settle, nullptr);
}

KitFrame KitGallery::picture(std::unique_ptr<QWidget> view, int width, bool dark, const QString& file,
                             std::chrono::milliseconds settle, double* settled) {
    NativeShotOutput::check();
    if (!view)
        throw NativeFlowError(exportFailed());
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Drawn, laid out and painted like a shown window, but never put on a display.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.move(kAway, kAway);
    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    // Widgets that read their palette (menu rows take their text and selection from it) follow the scheme too.
    NativePalette::apply(&window, scheme);
    const auto closed = qScopeGuard([&window] {
        window.hide();
        window.close();
    });
    auto* frame = new QVBoxLayout(&window);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(view.release());
    frame->activate();

    const auto size = KitFrame::of(width, fittingHeight(*frame, width));
    if (!size)
        throw NativeFlowError(exportFailed());
    window.setFixedSize(size->width, size->height);
    window.show();
    frame->activate();
    const double waited = settleFor(settle);
    if (settled)
        *settled = waited;

    // Encoded and written while the next picture settles, when the run has a queue for it.
    NativeShotOutput::later([file, image = pictureOf(window, *size)] { write(file, encoded(image)); });
    return *size;
}

void KitGallery::render(const QString& output, bool french, bool dark, std::chrono::milliseconds settle) {
    const KitWords words{french};
    const QDir folder(output);
    for (const Entry& entry : entries())
        draw(entry.make(words), entry.width, dark, folder.filePath(entry.name + suffix(dark)), settle);
}

} // namespace ombrix
