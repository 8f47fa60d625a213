#pragma once

#include "platform/Bundle.h"
#include "platform/ColorScheme.h"
#include "watch/ActivityModel.h"
#include "watch/AgentsFrame.h"
#include "watch/ui/ActivityView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace ombrix {

// The activity window and its model while the window is open: one ordinary resizable window at a time, with the
// window manager's own title bar. The application owns one for its whole run. Its size and position are kept in the
// user defaults under "OmbrixActivity" whenever it is moved or resized, and the next window takes them back.
class ActivityWindow : public QObject {
    Q_OBJECT
public:
    using Make = std::function<std::unique_ptr<ActivityModel>()>;

    static constexpr int kWidth = 540;
    static constexpr int kHeight = 660;
    static constexpr int kMinimumWidth = 460;
    static constexpr int kMinimumHeight = 420;
    static inline const QString kAutosaveName = QStringLiteral("OmbrixActivity");

    // `settingsPath`: the INI file that keeps the window's frame; the user defaults unless a test gives its own.
    explicit ActivityWindow(const QString& settingsPath = Bundle::defaultsPath(), QObject* parent = nullptr);
    ~ActivityWindow() override;

    // Brings the open window forward, or builds the window around the model `make` gives (called only then).
    void show(const Make& make);
    // Hands a new reading (or none, when the engine stopped) to the open window; without one, nothing happens and
    // nothing is kept: a window opened later gets its frame through `make`.
    void update(std::optional<AgentsFrame> frame);
    // The window is closing: window and model both go.
    void windowWillClose();

    // The appearance of the window, now and later.
    void setScheme(ColorScheme scheme);

    QWidget* window() const { return m_window; }
    ActivityModel* model() const { return m_model; }
    ActivityView* view() const { return m_view; }

private:
    void remember();
    void restore(QWidget* window);

    std::unique_ptr<QSettings> m_settings;
    QPointer<QWidget> m_window;
    QPointer<ActivityModel> m_model;
    QPointer<ActivityView> m_view;
    std::optional<ColorScheme> m_scheme;
};

} // namespace ombrix
