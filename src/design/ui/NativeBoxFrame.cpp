#include "design/ui/NativeBoxFrame.h"

#include "design/ui/NativeSheet.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>

#include <cmath>

namespace ombrix {

void NativeBoxFrame::frame(QMessageBox* box, const QString& title) {
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (box->parentWidget()) {
        NativeSheet::hang(box, title);
        // With no title bar, the first line is the title.
        if (text) {
            QFont bold = text->font();
            bold.setBold(true);
            text->setFont(bold);
        }
        return;
    }
    box->setWindowTitle(title);
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The box takes the least width of its lines each time it shows (a width set on the box itself is overruled):
    // its first line carries the title's.
    if (text)
        text->setMinimumWidth(leastWidth(title));
}

int NativeBoxFrame::leastWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(int(std::ceil(QFontInfo(font).pixelSize() * kTitleFontScale)));
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(title))) + kTitleBarRoom;
}

} // namespace ombrix
