#pragma once

#include "accounts/moves/MoveRender.h"
#include "accounts/service/AccountsStoreRig.h"
#include "support/TextFits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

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

// One sheet per scheme and language holding every case, each under its caption; a second one as narrow as the
// popover's column with its scroll bar showing. Every text of both is drawn whole.
template <typename Case, typename Build>
void sheet(const QString& name, const QList<Case>& cases, Build build) {
    constexpr int kColumn = 388;
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const bool french : {false, true}) {
            for (const int width : {kColumn, kColumn - scrollBar}) {
                QList<std::shared_ptr<StoreRig>> rigs; // outlive the screens drawn on the canvas
                auto canvas = paper(scheme, width);
                for (const Case& one : cases) {
                    auto rig = std::make_shared<StoreRig>();
                    rigs << rig;
                    canvas->layout()->addWidget(caption(one.caption, scheme));
                    canvas->layout()->addWidget(build(*rig, one, french));
                }
                const QString shot = QStringLiteral("secondary/%1-%2-%3%4")
                                         .arg(name, schemeName(scheme), french ? "fr" : "en",
                                              width == kColumn ? QString() : QStringLiteral("-scrolled"));
                renderPng(*canvas, shot);
                const QList<CutText> cut = cutTexts(*canvas);
                EXPECT_TRUE(cut.isEmpty()) << shot.toStdString() << "\n" << describe(cut);
            }
        }
    }
}

} // namespace ombrix::test
