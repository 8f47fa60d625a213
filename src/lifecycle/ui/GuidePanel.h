#pragma once

#include "lifecycle/GuidePlacement.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace ombrix {

class GuideCard;

// A small floating card that walks the user through a step in the desktop's settings program: while that program
// owns the active window, the card hangs just under the window and follows it; as soon as another window is active,
// the card leaves the screen. It never takes the focus. It follows only while shown, every 0.25 s.
class GuidePanel : public QObject {
    Q_OBJECT
public:
    using Source = std::function<std::optional<GuideFrontWindow>()>;
    using Program = std::function<QString(qint64 pid)>;
    using Screens = std::function<QList<GuidePlacement::Screen>()>;

    // The settings program followed unless another is named.
    static inline const QString kSettingsProgram = QStringLiteral("gnome-control-center");
    static constexpr int kFollowMs = 250;

    // `source` reads the window system's active window; without one (no X11) the card never shows. `program` names
    // a process (its /proc comm by default); `screens` lists the screens (the application's by default).
    explicit GuidePanel(GuideCard* card, Source source = {}, QString settingsProgram = kSettingsProgram,
                        QObject* parent = nullptr);
    ~GuidePanel() override;

    void setProgram(Program program) { m_program = std::move(program); }
    void setScreens(Screens screens) { m_screens = std::move(screens); }

    void show();
    void hide();
    bool isShown() const;

    // The placement rule, lower-left coordinates.
    static QPointF origin(const QRectF& under, const QSizeF& size, const QRectF& screen) {
        return GuidePlacement::origin(under, size, screen);
    }

    QWidget* panel() const { return m_panel.get(); }
    // One tick of the follow timer; public so that a tick can be watched.
    void follow();

private:
    std::unique_ptr<QWidget> m_panel;
    Source m_source;
    QString m_settingsProgram;
    Program m_program = &GuidePlacement::processName;
    Screens m_screens;
    QTimer* m_timer = nullptr;
};

} // namespace ombrix
