#pragma once

#include "accounts/moves/MoveRender.h"
#include "accounts/service/AccountsStoreRig.h"

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QStringList>

#include <memory>

// What the tests of the secondary screens share: the buttons a screen shows, and the sheets they are looked at on.
namespace ombrix::test {

// The object names of the named buttons that `widget` shows.
inline QStringList buttons(QWidget& widget) {
    QStringList names;
    for (auto* button : widget.findChildren<QAbstractButton*>())
        if (!button->objectName().isEmpty() && button->isVisibleTo(&widget))
            names << button->objectName();
    return names;
}

// One sheet per scheme and language holding every case, each under its caption.
template <typename Case, typename Build>
void sheet(const QString& name, const QList<Case>& cases, Build build) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const bool french : {false, true}) {
            QList<std::shared_ptr<StoreRig>> rigs; // outlive the screens drawn on the canvas
            auto canvas = paper(scheme);
            for (const Case& one : cases) {
                auto rig = std::make_shared<StoreRig>();
                rigs << rig;
                canvas->layout()->addWidget(caption(one.caption, scheme));
                canvas->layout()->addWidget(build(*rig, one, french));
            }
            renderPng(*canvas,
                      QStringLiteral("secondary/%1-%2-%3").arg(name, schemeName(scheme), french ? "fr" : "en"));
        }
    }
}

} // namespace ombrix::test
