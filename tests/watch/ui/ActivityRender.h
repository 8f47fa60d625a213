#pragma once

#include "../ActivityRig.h"
#include "design/ui/KitEnvironment.h"
#include "support/TestSupport.h"
#include "watch/ActivityModel.h"
#include "watch/ui/ActivityView.h"

#include <QCoreApplication>
#include <QImage>

#include <memory>

namespace ombrix::test {

// A model on a test store at the tests' moment, with its callbacks counted.
struct ViewRig {
    ActivityStore store;
    double now = kActivityNow;
    QList<qint32> opened;
    int goodbyes = 0;
    std::unique_ptr<ActivityModel> model;

    explicit ViewRig(std::optional<AgentsFrame> frame, const QString& locale = QStringLiteral("en_US"))
        : store(locale) {
        model = std::make_unique<ActivityModel>(
            store.rig.store.get(), std::move(frame), [this](qint32 pid) { opened << pid; }, [this] { ++goodbyes; },
            [this] { return now; });
    }
};

// Lays the view out at `width` and its content's full height, shown off screen.
inline void layOut(ActivityView& view, ColorScheme scheme, int width = ActivityView::size.width()) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    KitEnvironment::setScheme(&view, scheme);
    view.show();
    QCoreApplication::processEvents();
    view.resize(width, view.heightForWidth(width));
    QCoreApplication::processEvents();
}

// The view at twice its size; saved under the test output when `name` is given.
inline QImage picture(QWidget& view, const QString& name = {}) {
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    view.render(&image);
    if (!name.isEmpty())
        image.save(outputPath(QStringLiteral("activity/%1.png").arg(name)));
    return image;
}

} // namespace ombrix::test
