#include "watch/ui/ActivityWindow.h"

#include "accounts/service/AccountsStore.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeTabOrder.h"
#include "platform/Bundle.h"
#include "platform/FrameFit.h"
#include "platform/SettingsFile.h"
#include "platform/ui/FrameKeeper.h"
#include "watch/ActivityModel.h"
#include "watch/ui/ActivityView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace ombrix {

namespace {

// The top-level window: tells its owner before it closes and whenever it moves or changes size.
class ActivityFrame : public QWidget {
public:
    ActivityFrame(std::function<void()> willClose, std::function<void()> moved)
        : QWidget(nullptr, Qt::Window), m_willClose(std::move(willClose)), m_moved(std::move(moved)) {}

    void forget() {
        m_willClose = nullptr;
        m_moved = nullptr;
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (const auto willClose = std::exchange(m_willClose, nullptr))
            willClose();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        tellMoved();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        tellMoved();
    }

private:
    void tellMoved() {
        if (isVisible() && m_moved)
            m_moved();
    }

    std::function<void()> m_willClose;
    std::function<void()> m_moved;
};

} // namespace

ActivityWindow::ActivityWindow(const QString& settingsPath, QObject* parent)
    : QObject(parent), m_settings(SettingsFile::open(settingsPath)) {}

ActivityWindow::~ActivityWindow() {
    if (auto* window = static_cast<ActivityFrame*>(m_window.data())) {
        window->forget();
        delete window;
    }
    delete m_model;
}

void ActivityWindow::show(const Make& make) {
    if (m_window && m_model) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    std::unique_ptr<ActivityModel> made = make ? make() : nullptr;
    if (!made)
        return;
    ActivityModel* model = made.release();
    model->setParent(this);

    auto* window = new ActivityFrame([this] { windowWillClose(); }, [this] { remember(); });
    if (m_scheme)
        KitEnvironment::setScheme(window, *m_scheme);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ActivityView(model, true, window);
    layout->addWidget(view);
    // The title keeps the language of the moment the window was made.
    if (AccountsStore* store = model->store())
        window->setWindowTitle(store->text(QStringLiteral("Activité"), QStringLiteral("Activity")));
    window->setMinimumSize(kMinimumWidth, kMinimumHeight);
    QRect centred(QPoint(), QSize(kWidth, kHeight));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        centred.moveCenter(screen->availableGeometry().center());
    window->setGeometry(centred);
    restore(window);
    // Centred or where it was last, it fits the screen it opens on, title bar and foot included: a window taller
    // than the screen keeps its title bar on it, and the content scrolls in what is left.
    FrameKeeper::keep(*window, [](const QRect& content, const QMargins& frame, const QRect& available) {
        return FrameFit::content(content, frame, available, QSize(kMinimumWidth, kMinimumHeight));
    });

    // The keyboard starts on the first control as the window reads (the first session, else the stop button), not
    // where the controls stand in the order they were made.
    const QList<QWidget*> controls = NativeTabOrder::readingOrder(view);
    const auto first = std::find_if(controls.cbegin(), controls.cend(), [view](const QWidget* control) {
        return control->isVisibleTo(view) && control->isEnabled();
    });
    if (first != controls.cend())
        (*first)->setFocus(Qt::OtherFocusReason);

    m_window = window;
    m_model = model;
    m_view = view;
    window->show();
    window->raise();
    window->activateWindow();
}

void ActivityWindow::update(std::optional<AgentsFrame> frame) {
    if (m_model)
        m_model->setFrame(std::move(frame));
}

void ActivityWindow::windowWillClose() {
    // Both go once the close has run its course.
    if (m_window)
        m_window->deleteLater();
    if (m_model)
        m_model->deleteLater();
    m_window = nullptr;
    m_model = nullptr;
    m_view = nullptr;
}

void ActivityWindow::setScheme(ColorScheme scheme) {
    m_scheme = scheme;
    if (m_window)
        KitEnvironment::setScheme(m_window, scheme);
}

void ActivityWindow::remember() {
    if (!m_window)
        return;
    // Qt's own record of the frame: the window manager's decorations, the screen and a maximised state included.
    m_settings->setValue(kAutosaveName, m_window->saveGeometry());
}

void ActivityWindow::restore(QWidget* window) {
    // A record that cannot be read keeps the centred frame; one for a screen that is gone is moved onto a present
    // one.
    const QVariant kept = m_settings->value(kAutosaveName);
    if (kept.typeId() == QMetaType::QByteArray)
        window->restoreGeometry(kept.toByteArray());
}

} // namespace ombrix
