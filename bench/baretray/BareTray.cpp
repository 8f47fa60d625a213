// The yardstick of the idle-memory benchmark: the least a Qt tray program holds. An application object, a tray
// icon and a menu with one action, nothing else. bench/idle-memory.sh runs it beside tallyport.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap face(22, 22);
    face.fill(Qt::darkGray);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    QSystemTrayIcon icon{QIcon(face)};
    icon.setContextMenu(&menu);
    QObject::connect(&icon, &QSystemTrayIcon::activated, &menu, [&](QSystemTrayIcon::ActivationReason reason) {
        // A left click opens the menu too, as tallyport's does.
        if (reason == QSystemTrayIcon::Trigger)
            menu.popup(QCursor::pos());
    });
    icon.show();
    return application.exec();
}
