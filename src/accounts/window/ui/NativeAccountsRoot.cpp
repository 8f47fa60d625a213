#include "accounts/window/ui/NativeAccountsRoot.h"

#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAgentPage.h"
#include "accounts/window/ui/NativeAlertBox.h"
#include "accounts/window/ui/NativeHomePage.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/NativeContentHeight.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeReturnKey.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeTabOrder.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ombrix {

namespace {

namespace Look = NativeWindowLook;
using Look::textFont;
using Kind = AccountsRoute::Kind;

// The toolbar and the footer: the window colour with a hairline along one edge. The platform's bar material has
// no counterpart here (nothing blurs what lies behind a window), so the opaque colour stands for it.
class NativeBar : public QWidget {
public:
    NativeBar(bool ruleOnTop, QWidget* parent) : QWidget(parent), m_ruleOnTop(ruleOnTop) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), nativeColor(NativeTone::window, this));
        QColor ink = nativeColor(NativeTone::primary, this);
        ink.setAlphaF(float(ink.alphaF() * NativeRule::opacity));
        const qreal y = m_ruleOnTop ? 0 : height() - NativeRule::thickness;
        painter.fillRect(QRectF(0, y, width(), NativeRule::thickness), ink);
    }

private:
    bool m_ruleOnTop;
};

// The notice banner's tinted band.
class NativeBand : public QWidget {
public:
    using QWidget::QWidget;
    bool error = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor tint = nativeColor(error ? NativeTone::warning : NativeTone::primary, this);
        tint.setAlphaF(float(error ? Look::Banner::errorOpacity : Look::Banner::plainOpacity));
        painter.fillRect(rect(), tint);
    }
};

// The scrolling column: it tells when a layout pass has placed its content. It lays the window's opaque colour
// under its content itself, so that a scroll shifts what is drawn and paints only the strip it uncovers.
class NativeColumn : public QWidget {
public:
    explicit NativeColumn(std::function<void()> laidOut, QWidget* parent = nullptr)
        : QWidget(parent), m_laidOut(std::move(laidOut)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            m_laidOut();
        return handled;
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), nativeColor(NativeTone::window, this));
    }

private:
    std::function<void()> m_laidOut;
};

// The picture of the page that was left, fading out over the new one.
class NativeFade : public QWidget {
public:
    NativeFade(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

// A page that is one empty-state line, in the language of the moment.
class NativeTextPage : public NativePage {
public:
    NativeTextPage(std::function<QString()> text, QWidget* parent) : NativePage(parent), m_text(std::move(text)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_line = NativeAccountsRoot::makeEmpty(this);
        column->addWidget(m_line);
    }
    void reload() override {
        const QString text = m_text ? m_text() : QString();
        m_line->setVisible(!text.isEmpty());
        m_line->setShown(text);
    }

private:
    std::function<QString()> m_text;
    NativeText* m_line = nullptr;
};

QHBoxLayout* row(QWidget* host, int spacing, QMargins margins) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

void setTip(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
    if (widget->accessibleName() != tip)
        widget->setAccessibleName(tip);
}

QString identityOf(const AccountsStore& store, const AccountsRoute& route) {
    switch (route.kind()) {
    case Kind::home:
        return QStringLiteral("home");
    case Kind::agent:
        return QStringLiteral("agent/") + route.agentKind().value_or(QString());
    case Kind::account: {
        const QString id = route.accountId().value_or(QString());
        return (store.account(id) ? QStringLiteral("account/") : QStringLiteral("missing/")) + id;
    }
    case Kind::preferences:
        return QStringLiteral("preferences");
    case Kind::add:
    case Kind::computers:
    case Kind::fleet:
    case Kind::ready:
        return QStringLiteral("secondary");
    }
    return {};
}

} // namespace

NativeAccountsRoot::NativeAccountsRoot(AccountsStore* store, NativeAccountsSlots views, QWidget* parent)
    : QWidget(parent), m_store(store), m_slots(std::move(views)) {
    setFixedWidth(Look::width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFont(textFont(Look::body));
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    // Toolbar.
    m_toolbar = new NativeBar(false, this);
    m_toolbar->setFixedHeight(Look::Toolbar::height);
    QHBoxLayout* bar =
        row(m_toolbar, Look::Toolbar::spacing, QMargins(Look::Toolbar::padding, 0, Look::Toolbar::padding, 0));
    m_back = new NativeSymbolButton(
        {QStringLiteral("chevron.left"), Look::body, SymbolIcons::Weight::semibold, NativeTone::primary, QSize(25, 28)},
        m_toolbar);
    m_back->setObjectName(QStringLiteral("accounts-back"));
    connect(m_back, &QAbstractButton::clicked, this, &NativeAccountsRoot::goBack);
    m_title = new NativeText(textFont(Look::Toolbar::titleSize, QFont::DemiBold, Look::Toolbar::titleTracking),
                             NativeTone::primary, m_toolbar);
    m_spinnerSlot = new QWidget(m_toolbar);
    m_spinnerSlot->setFixedWidth(Look::Toolbar::spinnerWidth);
    row(m_spinnerSlot, 0, {})
        ->addWidget(new NativeSpinner(NativeSpinner::Size::small, m_spinnerSlot), 0, Qt::AlignCenter);
    m_refresh = new NativeSymbolButton({QStringLiteral("arrow.clockwise"), Look::body, SymbolIcons::Weight::regular,
                                        NativeTone::secondary, QSize(28, 28)},
                                       m_toolbar);
    connect(m_refresh, &QAbstractButton::clicked, this, &NativeAccountsRoot::askRefresh);
    m_options = new NativeMenuButton({QStringLiteral("ellipsis"), Look::Toolbar::titleSize, SymbolIcons::Weight::medium,
                                      NativeTone::primary, QSize(22, 28)},
                                     m_toolbar);
    m_options->setFill([this](QMenu& menu) { fillOptions(menu); });
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addSpacing(Look::Toolbar::leastGap - Look::Toolbar::spacing);
    bar->addWidget(m_spinnerSlot);
    bar->addWidget(m_refresh);
    bar->addWidget(m_options);
    body->addWidget(m_toolbar);

    const auto shortcut = [this](QKeySequence keys, std::function<void()> act) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, std::move(act));
        return key;
    };
    m_backKey = shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { goBack(); });
    m_settingsKey =
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { m_store->push(AccountsRoute::preferences()); });
    m_overviewKey = shortcut(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { m_store->push(AccountsRoute::home()); });

    // Loading and failure.
    m_loading = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loading);
    loading->setAlignment(Qt::AlignCenter);
    m_loadingForm = new QWidget(m_loading);
    auto* loadingColumn = new QVBoxLayout(m_loadingForm);
    loadingColumn->setSpacing(Look::Loading::spacing);
    loadingColumn->addWidget(new NativeSpinner(NativeSpinner::Size::small, m_loadingForm), 0, Qt::AlignHCenter);
    m_loadingText = new NativeText(textFont(Look::body), NativeTone::secondary, m_loadingForm);
    loadingColumn->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    m_failureForm = new QWidget(m_loading);
    auto* failureColumn = new QVBoxLayout(m_failureForm);
    failureColumn->setSpacing(Look::Loading::spacing);
    failureColumn->addWidget(new NativeSymbol({QStringLiteral("exclamationmark.circle"), Look::Loading::symbolSize,
                                               SymbolIcons::Weight::regular, NativeTone::warning},
                                              m_failureForm),
                             0, Qt::AlignHCenter);
    m_failureText =
        new NativeText(textFont(Look::Loading::failureSize, QFont::DemiBold), NativeTone::primary, m_failureForm);
    failureColumn->addWidget(m_failureText, 0, Qt::AlignHCenter);
    m_retry = new PillButton(
        QString(), true,
        [this] {
            if (!m_frame.retryEnabled)
                return;
            m_store->setNotice(std::nullopt);
            if (m_refreshFirst && m_refreshFirst())
                return;
            m_store->load();
        },
        m_failureForm);
    failureColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    loading->addWidget(m_loadingForm);
    loading->addWidget(m_failureForm);
    const auto retry = [this] {
        // Another button that holds the focus takes Return itself.
        if (QAbstractButton* focused = NativeReturnKey::focusedButton(this); focused && focused != m_retry)
            focused->click();
        else if (m_failureForm->isVisible() && m_retry->isEnabled())
            m_retry->click();
    };
    m_retryKey = shortcut(QKeySequence(Qt::Key_Return), retry);
    m_retryEnter = shortcut(QKeySequence(Qt::Key_Enter), retry);
    body->addWidget(m_loading, 1);

    // The scrolling column.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, which would hold the keyboard and show nothing: the keys that scroll (Page Up, Page
    // Down, the arrows) reach it from the page's controls.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new NativeColumn([this] {
        measured();
        keepInSight();
    });
    m_column->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(Look::Column::padding, Look::Column::top, Look::Column::padding, Look::Column::bottom);
    column->setSpacing(Look::Column::spacing);
    if (m_slots.moveFollowUp) {
        m_followUp = m_slots.moveFollowUp(*m_store);
        if (m_followUp) {
            m_followUp->setParent(m_column);
            column->addWidget(m_followUp);
        }
    }
    auto* host = new QWidget(m_column);
    m_pageHost = new QVBoxLayout(host);
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    column->addWidget(host);
    column->addStretch(1);
    if (m_slots.secondary) {
        m_secondary = m_slots.secondary(*m_store);
        if (m_secondary) {
            m_secondary->setParent(host);
            m_pageHost->addWidget(m_secondary);
            m_secondary->hide();
            connect(m_secondary, &NativePage::arrived, this, &NativeAccountsRoot::arrived);
            connect(m_secondary, &NativePage::placedKeyboard, this, &NativeAccountsRoot::reveal);
            connect(m_secondary, &NativePage::returnedKeyboard, this, &NativeAccountsRoot::takeKeyboardBack);
        }
    }
    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false); // the column paints the window colour itself
    body->addWidget(m_scroll, 1);
    m_fade = new NativeFade(
        [this](QPainter& painter) {
            if (!m_fadeOut)
                return;
            painter.setOpacity(std::clamp(m_fadeOut->valueAt(seconds()), 0.0, 1.0));
            painter.drawPixmap(0, 0, m_fadeFrom);
        },
        m_scroll);
    m_fade->hide();
    m_fadeClock.start();
    m_hiddenRest.setSingleShot(true);
    m_hiddenRest.setInterval(kHiddenRestMs);
    connect(&m_hiddenRest, &QTimer::timeout, this, [this] {
        if (m_stale && !isVisible())
            reload();
    });
    m_fadeFrames.setInterval(OmbTokens::Motion::frameMs);
    connect(&m_fadeFrames, &QTimer::timeout, this, [this] {
        if (!fading()) {
            m_fadeFrames.stop();
            m_fadeOut.reset();
            m_fadeFrom = QPixmap();
            m_fade->hide();
            return;
        }
        m_fade->update();
    });

    // Banner.
    auto* band = new NativeBand(this);
    m_banner = band;
    QHBoxLayout* banner =
        row(m_banner, Look::Banner::spacing,
            QMargins(Look::Banner::padding, Look::Banner::vertical, Look::Banner::padding, Look::Banner::vertical));
    banner->setAlignment(Qt::AlignTop);
    m_bannerSymbol = new NativeSymbol({QStringLiteral("checkmark.circle"), Look::body}, m_banner);
    m_bannerText = new NativeText(textFont(Look::body), NativeTone::primary, m_banner);
    m_bannerText->setMaxLines(0);
    m_dismiss =
        new NativeSymbolButton({QStringLiteral("xmark"), Look::small, SymbolIcons::Weight::regular,
                                NativeTone::secondary, QSize(Look::Banner::dismissSide, Look::Banner::dismissSide)},
                               m_banner);
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] { m_store->setNotice(std::nullopt); });
    banner->addWidget(m_bannerSymbol, 0, Qt::AlignTop);
    banner->addWidget(m_bannerText, 1, Qt::AlignTop);
    banner->addWidget(m_dismiss, 0, Qt::AlignTop);
    body->addWidget(m_banner);

    // Footer.
    m_footer = new NativeBar(true, this);
    m_footer->setFixedHeight(Look::Footer::height);
    QHBoxLayout* footer =
        row(m_footer, Look::Footer::spacing, QMargins(Look::Footer::padding, 0, Look::Footer::padding, 0));
    m_eye = new NativeSymbol({QStringLiteral("eye"), Look::body, SymbolIcons::Weight::regular, NativeTone::secondary},
                             m_footer);
    m_older = new QWidget(m_footer);
    QHBoxLayout* older = row(m_older, Look::Footer::spacing, {});
    older->addWidget(new NativeSymbol(
        {QStringLiteral("clock"), Look::small, SymbolIcons::Weight::regular, NativeTone::secondary}, m_older));
    m_olderText = new NativeText(textFont(Look::small), NativeTone::secondary, m_older);
    older->addWidget(m_olderText);
    footer->addWidget(m_eye);
    footer->addStretch(1);
    footer->addWidget(m_older);
    body->addWidget(m_footer);

    for (auto signal : {&AccountsStore::stateChanged, &AccountsStore::routeChanged, &AccountsStore::noticeChanged,
                        &AccountsStore::busyChanged, &AccountsStore::loadingChanged,
                        &AccountsStore::recentAccountIDChanged, &AccountsStore::moveOperationsChanged,
                        &AccountsStore::engineStoppedChanged})
        connect(m_store, signal, this, &NativeAccountsRoot::storeChanged);
    connect(m_store, &AccountsStore::resumeChanged, this, &NativeAccountsRoot::presentResume);
    m_scroll->viewport()->installEventFilter(this);
    // The user scrolls the view (wheel, bar, keys): it no longer follows the focused control.
    connect(m_scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_inSight = nullptr; });
    NativeReturnKey::install(this);
    reload();
}

NativeAccountsRoot::~NativeAccountsRoot() {
    // The pages go after this part of the window: one that ends a flow on its way out (a sign-in still open) makes
    // the store speak, and a root half gone must not hear it.
    m_store->disconnect(this);
    // Boxes and sheets belong to the window; they answer to a root that is gone no more.
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
    }
    if (m_renameSheet) {
        m_renameSheet->disconnect(this);
        m_renameSheet->close();
    }
    if (m_resumeSheet) {
        m_resumeSheet->disconnect(this);
        m_resumeSheet->close();
    }
}

double NativeAccountsRoot::now() const { return m_now ? m_now() : double(QDateTime::currentMSecsSinceEpoch()); }

void NativeAccountsRoot::setClock(std::function<double()> now) { m_now = std::move(now); }

int NativeAccountsRoot::tallest() const {
    if (m_tallest > 0)
        return m_tallest;
    const QScreen* shown = screen();
    return shown ? shown->availableGeometry().height() : 0;
}

void NativeAccountsRoot::setAnimationClock(std::function<double()> seconds) { m_seconds = std::move(seconds); }

double NativeAccountsRoot::seconds() const {
    return m_seconds ? m_seconds() : double(m_fadeClock.nsecsElapsed()) / 1e9;
}

QString NativeAccountsRoot::sessionName(const AccountDemandSessionView& session) const {
    return NativeConfirmations::sessionName(m_store->presentation(), session);
}

NativeAlert NativeAccountsRoot::makeAlert(const NativeConfirm& action) const {
    return NativeConfirmations::makeAlert(m_store->presentation(), m_store->state(), action);
}

void NativeAccountsRoot::confirm(const NativeConfirm& action) { NativeConfirmations::confirm(*m_store, action); }

void NativeAccountsRoot::askRefresh() {
    if (m_refreshFirst && m_refreshFirst())
        return;
    if (auto confirmation = NativeConfirmations::askRefresh(*m_store))
        presentAlert(std::move(*confirmation));
}

void NativeAccountsRoot::ask(NativeConfirm action) { presentAlert(NativeConfirmation(std::move(action))); }

void NativeAccountsRoot::presentAlert(NativeConfirmation confirmation) {
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
    }
    const QUuid id = confirmation.id;
    QMessageBox* box = NativeAlertBox::create(makeAlert(confirmation.action), window());
    m_confirmation = std::move(confirmation);
    m_alert = box;
    connect(box, &QDialog::finished, this, [this, box, id] {
        if (!m_confirmation || m_confirmation->id != id)
            return;
        const NativeConfirm action = m_confirmation->action;
        const bool yes = NativeAlertBox::confirmed(*box);
        m_confirmation.reset();
        if (yes)
            confirm(action);
    });
    box->open();
}

void NativeAccountsRoot::setRenaming(std::optional<NativeRename> renaming) {
    if (m_renameSheet) {
        m_renameSheet->disconnect(this);
        m_renameSheet->close();
    }
    m_renaming = std::move(renaming);
    if (!m_renaming)
        return;
    QDialog* sheet = m_slots.renameSheet ? m_slots.renameSheet(*m_store, m_renaming->account, window()) : nullptr;
    if (!sheet) {
        m_renaming.reset(); // nothing is shown, so nothing waits to be dismissed
        return;
    }
    const QString id = m_renaming->id();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_renameSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, id] {
        if (m_renaming && m_renaming->id() == id)
            m_renaming.reset();
    });
    sheet->open();
}

void NativeAccountsRoot::presentResume() {
    const std::shared_ptr<NativeResumeRequest> request = m_store->resume();
    if (request == m_resumeRequest && (m_resumeSheet || !request))
        return;
    if (m_resumeSheet) {
        m_resumeSheet->disconnect(this);
        m_resumeSheet->close();
    }
    m_resumeRequest = request;
    if (!request || !m_slots.resumeSheet)
        return;
    QDialog* sheet = m_slots.resumeSheet(*m_store, request, window());
    if (!sheet)
        return;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_resumeSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, request] {
        m_resumeRequest.reset();
        if (m_store->resume() == request)
            m_store->setResume(nullptr);
    });
    sheet->open();
}

NativeText* NativeAccountsRoot::makeEmpty(QWidget* parent) {
    auto* line = new NativeText(textFont(Look::small), NativeTone::secondary, parent);
    line->setMaxLines(0);
    line->setContentsMargins(0, Look::Column::emptyPadding, 0, Look::Column::emptyPadding);
    return line;
}

QMessageBox* NativeAccountsRoot::alert() const { return m_alert; }

QAbstractButton* NativeAccountsRoot::backButton() const { return m_back; }

QAbstractButton* NativeAccountsRoot::refreshButton() const { return m_refresh; }

QAbstractButton* NativeAccountsRoot::dismissButton() const { return m_dismiss; }

void NativeAccountsRoot::storeChanged() {
    if (!isVisible()) {
        m_stale = true; // nothing is laid out for a closed popover
        if (m_keepCurrent)
            m_hiddenRest.start();
        return;
    }
    if (m_reloadQueued)
        return;
    // Several fields change together (busy, then the page, then the notice): one reload takes them all.
    m_reloadQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_reloadQueued)
                reload();
        },
        Qt::QueuedConnection);
}

void NativeAccountsRoot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_hiddenRest.stop();
    if (m_stale)
        reload();
    else if (m_store->state() && !m_store->contentHeight())
        measured(); // brought up to the store while hidden, where nothing is measured
    // A control given the keyboard while hidden was placed by a layout that left out what had not shown yet.
    keepInSight();
}

void NativeAccountsRoot::keepCurrentWhileHidden() {
    m_keepCurrent = true;
    if (m_stale && !isVisible())
        reload();
}

void NativeAccountsRoot::reload() {
    m_reloadQueued = false;
    m_stale = false;
    const AccountsRoute routeLeft = m_route;
    m_route = m_store->route();
    m_scheme = int(KitEnvironment::scheme(this));
    const QPointer<QWidget> focused = focusedControl();
    const bool held = window()->focusWidget() == this;
    const bool thrown = std::exchange(m_keyboardThrown, false);
    const QString left = m_identity;
    const bool backByKey = std::exchange(m_backByKey, false);
    // Where the keyboard was on the page being left, for a way back to it.
    const Place cameFrom = focused && m_column->isAncestorOf(focused) ? Place::of(focused) : Place{};
    // Another page, or another screen of the secondary view (which made it as the route changed, before this).
    const bool pageChanges = m_store->state() && (identityOf(*m_store, m_route) != left ||
                                                  (left == u"secondary" && !(routeLeft == m_route)));
    // The window holds the keyboard while the pages change: a control that goes would hand it to the next one in the
    // chain, which is the banner's Dismiss below the column when a notice shows.
    if (pageChanges && focused)
        setFocus(Qt::OtherFocusReason);
    m_frame = NativeFrameReading::of(*m_store, now());
    applyFrame();
    applyPage();
    NativeTabOrder::arrange(this);
    if (m_identity != left)
        m_cameFrom.insert(left, cameFrom);
    if (pageChanges) {
        const Place place = m_identity != left ? m_cameFrom.value(m_identity) : Place{};
        if (backByKey && !place.className.isEmpty()) {
            // Back by the keyboard: the keyboard goes to the control that opened the page it leaves, once it is made.
            m_place = nullptr;
            m_placeClass = place.className;
            m_placeName = place.name;
            m_placePage = m_identity;
            setFocus(Qt::OtherFocusReason);
        } else if (focused && !thrown && keepsKeyboard(focused)) {
            // A control of the toolbar that stays (Back that leads on back, Refresh) keeps it.
            focused->setFocus(Qt::OtherFocusReason);
        } else if (focused || held || thrown) {
            // The page opened takes the keyboard on its first control, whatever stands below it.
            if (QWidget* first = firstControl())
                holdPlace(first);
        }
    } else if (focused && !focused->isEnabled() && !window()->focusWidget()) {
        // A control disabled along with the rest of its card loses the focus without a word to the window.
        holdPlace(focused);
    }
    m_keyboardThrown = false;
    m_placeLookedAgain = false;
    returnToPlace();
    // Asked after every reload: the widgets it made are shown by their layouts on the next turn, and a height asked
    // for before that would be short of them; and a route change clears the store's height even when the column keeps
    // its layout (the same page opened again).
    measured();
}

void NativeAccountsRoot::applyFrame() {
    const NativeFrameReading& f = m_frame;
    m_back->setVisible(f.back);
    setTip(m_back, f.backLabel);
    m_backKey->setEnabled(f.back);
    m_title->setShown(f.title);
    m_spinnerSlot->setVisible(f.spinner);
    m_refresh->setVisible(f.actions);
    m_refresh->setEnabled(f.refreshEnabled);
    if (m_refresh->toolTip() != f.refreshTooltip)
        m_refresh->setToolTip(f.refreshTooltip);
    m_options->setVisible(f.actions);
    setTip(m_options, f.optionsLabel);
    bool overview = false;
    for (const auto& option : f.options)
        overview = overview || (option.route && *option.route == AccountsRoute::home());
    m_settingsKey->setEnabled(f.actions);
    m_overviewKey->setEnabled(f.actions && overview);

    m_loading->setVisible(f.body != NativeFrameReading::Body::content);
    m_scroll->setVisible(f.body == NativeFrameReading::Body::content);
    m_loadingForm->setVisible(f.body == NativeFrameReading::Body::loading);
    m_failureForm->setVisible(f.body == NativeFrameReading::Body::failure);
    m_loadingText->setShown(f.loadingText);
    m_failureText->setShown(f.failureText);
    m_failureText->setTip(f.failureTooltip);
    m_failureText->setAccessibleDescription(f.failureTooltip);
    if (m_retry->text() != f.retryText) {
        m_retry->setText(f.retryText);
        m_retry->updateGeometry();
    }
    m_retry->setEnabled(f.retryEnabled);
    m_retryKey->setEnabled(f.body == NativeFrameReading::Body::failure);
    m_retryEnter->setEnabled(f.body == NativeFrameReading::Body::failure);

    m_banner->setVisible(f.banner.has_value());
    if (f.banner) {
        static_cast<NativeBand*>(m_banner)->error = f.banner->error;
        m_bannerSymbol->setSymbol(f.banner->error ? QStringLiteral("exclamationmark.circle")
                                                  : QStringLiteral("checkmark.circle"));
        m_bannerSymbol->setTone(f.banner->error ? NativeTone::warning : NativeTone::secondary);
        m_bannerText->setShown(f.banner->text);
        m_banner->update();
    }
    setTip(m_dismiss, f.dismissLabel);

    m_eye->setSymbol(f.eyeSymbol);
    setTip(m_eye, f.eyeLabel);
    m_older->setVisible(f.olderReading.has_value());
    m_olderText->setShown(f.olderReading.value_or(QString()));
    setTip(m_older, f.olderReadingTooltip);
    if (m_followUp)
        m_followUp->setVisible(!m_store->moveOperations().isEmpty());
}

void NativeAccountsRoot::applyPage() {
    if (!m_store->state()) {
        // Before the first page state nothing is built; a page made now would only be thrown away.
        return;
    }
    const AccountsRoute route = m_store->route();
    const QString identity = identityOf(*m_store, route);
    if (identity != m_identity) {
        if (!m_identity.isEmpty() && m_store->routeAnimated() && !KitEnvironment::reduceMotion(this) && isVisible())
            startFade();
        if (m_page) {
            m_page->hide();
            m_page->deleteLater(); // after the event that got here, which may come from one of its own widgets
            m_page = nullptr;
        }
        m_identity = identity;
        if (identity == u"secondary" && m_secondary) {
            m_secondary->show();
        } else {
            if (m_secondary)
                m_secondary->hide();
            m_page = makePage(route, identity);
            m_page->setParent(m_pageHost->parentWidget());
            m_pageHost->addWidget(m_page);
            m_page->show();
        }
        m_scroll->verticalScrollBar()->setValue(0);
    }
    if (m_page)
        m_page->reload();
}

NativePage* NativeAccountsRoot::makePage(const AccountsRoute& route, const QString& identity) {
    switch (route.kind()) {
    case Kind::home:
        return new NativeHomePage(*this);
    case Kind::agent:
        return new NativeAgentPage(*this, route.agentKind().value_or(QString()));
    case Kind::account:
        if (identity.startsWith(u"missing/")) {
            return new NativeTextPage(
                [this] {
                    return m_store->text(QStringLiteral("Ce compte n’est plus présent."),
                                         QStringLiteral("This account is no longer present."));
                },
                nullptr);
        }
        if (m_slots.accountPage)
            if (NativePage* page = m_slots.accountPage(*this, route.accountId().value_or(QString())))
                return page;
        break;
    case Kind::preferences:
        if (m_slots.preferences)
            if (NativePage* page = m_slots.preferences(*this))
                return page;
        break;
    case Kind::add:
    case Kind::computers:
    case Kind::fleet:
    case Kind::ready:
        break;
    }
    // A screen whose view is not part of this build yet: its title over an empty page.
    return new NativeTextPage({}, nullptr);
}

void NativeAccountsRoot::startFade() {
    QWidget* viewport = m_scroll->viewport();
    m_fadeFrom = viewport->grab();
    m_fade->setGeometry(viewport->geometry());
    m_fadeOut = ToastAnimation::springing(Look::routeSpring, 1, 0, seconds());
    m_fade->show();
    m_fade->raise();
    m_fadeFrames.start();
}

bool NativeAccountsRoot::fading() const { return m_fadeOut && m_fadeOut->runningAt(seconds()); }

bool NativeAccountsRoot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_fade->setGeometry(m_scroll->viewport()->geometry());
    return QWidget::eventFilter(watched, event);
}

QWidget* NativeAccountsRoot::focusedControl() const {
    QWidget* focused = window()->focusWidget();
    return focused && focused != this && isAncestorOf(focused) ? focused : nullptr;
}

bool NativeAccountsRoot::keepsKeyboard(const QWidget* control) const {
    return !m_pageHost->parentWidget()->isAncestorOf(control) && !m_banner->isAncestorOf(control) &&
           control->isVisibleTo(this) && control->isEnabled();
}

QWidget* NativeAccountsRoot::firstControl() {
    // Hidden by its owner, it or a widget around it; one just made shows once its layout shows it.
    const auto shown = [](const QWidget* control, const QWidget* top) {
        for (const QWidget* w = control; w && w != top; w = w->parentWidget())
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                return false;
        return true;
    };
    QWidget* page = m_identity == u"secondary" ? m_secondary : m_page;
    for (QWidget* control : NativeTabOrder::readingOrder(page))
        if (control->isEnabled() && shown(control, page))
            return control;
    // A page without a control of its own (a line that says the account went): the window's first, not the banner's.
    for (QWidget* control : NativeTabOrder::readingOrder(this))
        if (control->isEnabled() && shown(control, this) && !m_banner->isAncestorOf(control))
            return control;
    return nullptr;
}

NativeAccountsRoot::Place NativeAccountsRoot::Place::of(const QWidget* control) {
    return {QString::fromLatin1(control->metaObject()->className()), control->accessibleName()};
}

void NativeAccountsRoot::goBack() {
    m_backByKey = NativeFocusRing::keyboardInUse();
    m_store->back();
}

void NativeAccountsRoot::holdPlace(QWidget* control) {
    m_place = control;
    const Place place = Place::of(control);
    m_placeClass = place.className;
    m_placeName = place.name;
    m_placePage = m_identity;
    // The window itself holds the keyboard meanwhile: no control is lit, and a window that comes back to the front
    // gives it to no other control.
    setFocus(Qt::OtherFocusReason);
}

void NativeAccountsRoot::returnToPlace() {
    if (m_placeClass.isEmpty())
        return;
    if (window()->focusWidget() != this || m_placePage != m_identity) {
        m_placeClass.clear(); // the user went on, or the page went
        return;
    }
    // Hidden by its owner, as a control that goes is; one just made is hidden only until its layout shows it.
    const auto gone = [](const QWidget* w) {
        return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    };
    QWidget* control = m_place;
    if (!control || gone(control)) {
        // Made again by the reload (a card's rows): the control of the same kind and the same name.
        control = nullptr;
        for (QWidget* candidate : NativeTabOrder::readingOrder(this))
            if (!gone(candidate) && candidate->accessibleName() == m_placeName &&
                m_placeClass == candidate->metaObject()->className()) {
                control = candidate;
                break;
            }
        if (!control) {
            m_placeClass.clear();
            return;
        }
        m_place = control;
    }
    if (!control->isEnabled())
        return; // still busy: the place waits
    if (!control->isVisibleTo(this)) {
        // Shown by its layout on the next turn of the event loop: looked at once more then, else at the next reload.
        if (!std::exchange(m_placeLookedAgain, true))
            QMetaObject::invokeMethod(this, &NativeAccountsRoot::returnToPlace, Qt::QueuedConnection);
        return;
    }
    m_placeClass.clear();
    control->setFocus(Qt::OtherFocusReason);
    reveal(control);
}

bool NativeAccountsRoot::focusNextPrevChild(bool next) {
    QWidget* from = focusedControl();
    if (from && !from->isEnabled()) {
        // The control that holds the keyboard is being disabled (an action runs): rather than hand the keyboard to
        // whatever control is still enabled, maybe far down the page, the window keeps the place and gives the
        // keyboard back to that control once it is enabled again.
        holdPlace(from);
        return true;
    }
    // The control that holds the keyboard is being hidden, its page or its screen with it maybe: Qt hands the keyboard
    // to the next control in the chain, and the reload that follows a change of page gives it to the new page.
    if (from && !from->isVisible())
        m_keyboardThrown = true;
    // Controls made since (rows built as they are reached, a banner, a card) take their place first.
    NativeTabOrder::arrange(this);
    if (m_page && from)
        m_page->prepareFocusStep(from, next);
    NativeTabOrder::arrange(this);
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // Whatever the move came from, the control it reached in the column is scrolled into sight.
    if (QWidget* to = QApplication::focusWidget())
        reveal(to);
    return true;
}

void NativeAccountsRoot::reveal(QWidget* control) {
    if (!m_column->isAncestorOf(control))
        return;
    m_inSight = control;
    keepInSight();
}

void NativeAccountsRoot::takeKeyboardBack() {
    // With no control on the page, the window's first: Back.
    if (QWidget* first = firstControl())
        first->setFocus(Qt::OtherFocusReason);
}

void NativeAccountsRoot::keepInSight() {
    QWidget* control = m_inSight;
    if (!control || m_revealing)
        return;
    if (window()->focusWidget() != control) {
        m_inSight = nullptr;
        return;
    }
    const QScopedValueRollback revealing(m_revealing, true);
    // A name whose wrap changed, or rows just shown, move the control once laid out: it is placed where it ends up.
    layOutColumn();
    const QPoint at = control->mapTo(m_column, QPoint(0, 0));
    QRect area(at, control->size());
    if (const NativeFocusRing* ring = NativeFocusRing::of(control))
        area |= ring->outline().bounds.toAlignedRect().translated(at);
    // What stands beside the control on its line comes into sight with it: the account's name beside its menu.
    if (QWidget* line = control->parentWidget(); line && line != m_column)
        if (const auto* box = qobject_cast<const QBoxLayout*>(line->layout());
            box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft))
            area |= QRect(line->mapTo(m_column, QPoint(0, 0)), line->size());
    area.adjust(0, -kRevealMargin, 0, kRevealMargin);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int shown = m_scroll->viewport()->height();
    int top = bar->value();
    if (area.bottom() + 1 > top + shown)
        top = area.bottom() + 1 - shown;
    // Taller than the view: its top shows.
    if (area.top() < top)
        top = area.top();
    bar->setValue(top);
}

void NativeAccountsRoot::layOutColumn() {
    // From the innermost widgets out, so that each lays out with the sizes of what it holds; then the column in the
    // scrolling area, which sets the column's height and the scroll range.
    const QList<QWidget*> widgets = m_column->findChildren<QWidget*>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it)
        if (QLayout* layout = (*it)->layout(); layout && !(*it)->isHidden())
            layout->activate();
    m_column->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}

double NativeAccountsRoot::contentHeight() const {
    const QLayout* layout = m_column->layout();
    const int width = m_column->width() > 0 ? m_column->width() : Look::width;
    if (layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return layout->totalSizeHint().height();
}

void NativeAccountsRoot::measured() {
    if (!isVisible() || !m_store->state())
        return;
    // Measured on a later turn than the one that asked, after what that turn queued: the widgets a reload made are
    // shown by then. Only the last asking measures, after all the others' turns.
    const quint64 asked = ++m_measureAsked;
    QMetaObject::invokeMethod(
        this,
        [this, asked] {
            // Qt makes a hidden window look shown for a moment while it lays it out for a drawing nobody sees: what
            // was asked then is not measured.
            if (asked == m_measureAsked && isVisible())
                handOverHeight();
        },
        Qt::QueuedConnection);
}

void NativeAccountsRoot::handOverHeight(bool evenAwaiting) {
    if (!m_store->state() || m_stale || (awaiting() && !evenAwaiting))
        return;
    // Hidden, the layouts of what was made since the last pass wait for the window to show: laid out now, so that
    // the height is the page's as it will show.
    if (!isVisible())
        layOutColumn();
    const NativeContentMeasurement<AccountsRoute> measurement{m_route, contentHeight()};
    m_store->measureContent(measurement.height, measurement.route);
}

bool NativeAccountsRoot::awaiting() const {
    return m_secondary && m_identity == u"secondary" && m_secondary->awaiting();
}

void NativeAccountsRoot::prefetch() {
    if (awaiting())
        m_secondary->prefetch();
}

void NativeAccountsRoot::reopen() {
    if (!isVisible() && identityOf(*m_store, m_store->route()) == u"secondary")
        m_store->reopen();
}

void NativeAccountsRoot::dropPrefetch() {
    if (m_secondary)
        m_secondary->dropPrefetch();
}

void NativeAccountsRoot::fillOptions(QMenu& menu) {
    for (const NativeFrameReading::Option& option : m_frame.options) {
        if (option.divider) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QIcon(QPixmap::fromImage(SymbolIcons::image(
                                             option.symbol, Look::body, nativeColor(NativeTone::primary, this),
                                             SymbolIcons::Weight::regular, devicePixelRatioF()))),
                                         option.text);
        if (!option.shortcut.isEmpty()) {
            // Shown in the menu; the window's own shortcut answers the keys.
            action->setShortcut(option.shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        const AccountsRoute route = *option.route;
        connect(action, &QAction::triggered, this, [this, route] {
            if (route == AccountsRoute::add())
                m_store->addAccount();
            else
                m_store->push(route);
        });
    }
}

void NativeAccountsRoot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), nativeColor(NativeTone::window, this));
    // A change of appearance reaches the window as a repaint; what was coloured for the old one is told again.
    if (m_scheme != int(KitEnvironment::scheme(this)))
        storeChanged();
}

} // namespace ombrix
