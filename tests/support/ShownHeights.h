#pragma once

#include "support/HeightChanges.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QWidget>

namespace ombrix::test {

// The heights a window is seen at once it shows, installed as its event filter: at its showing, then each one it is
// resized to while shown.
struct ShownHeights : QObject {
    QList<int> seen;
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && window->isVisible()))
            seen << window->height();
        return false;
    }
};

} // namespace ombrix::test
