#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

namespace ombrix {

// The records of a StatusNotifier item (org.kde.StatusNotifierItem) as they travel on the bus.

// One size of an icon: (iiay), its pixels as ARGB32 in network byte order, row after row.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static StatusNotifierPixmap of(const QImage& image);
    friend bool operator==(const StatusNotifierPixmap&, const StatusNotifierPixmap&) = default;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// What the host shows on hover: (sa(iiay)ss), an icon by name or pixmaps, a title and a longer text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

// Makes the records above known to the bus library; safe to call more than once.
void registerStatusNotifierWire();

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip);

} // namespace ombrix

Q_DECLARE_METATYPE(ombrix::StatusNotifierPixmap)
Q_DECLARE_METATYPE(ombrix::StatusNotifierToolTip)
