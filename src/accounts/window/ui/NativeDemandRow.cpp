/*
 * Builds one session row: a title line of running dot, name, priority shield and external mark,
 * the account line under it, then on the right either a percentage over a meter or a question
 * mark, and last either the action menu button or an unavailable text. The constructor creates and
 * lays out every widget once; setSession stores the session and its reading and only toggles
 * visibility, texts and tips from them. The menu is filled from m_reading and m_session at the
 * moment it opens, so the latest setSession decides its entries, and each triggered entry is
 * passed to m_chosen.
 */
#include "accounts/window/ui/NativeDemandRow.h"

#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace SessionLook = NativeWindowLook::Session;
using NativeWindowLook::textFont;

// The running session's green dot.
class RunningDot : public QWidget {
public:
    // Fixed to a square of SessionLook::dot on each side, so the ellipse drawn over the whole rect
    // is a circle.
    explicit RunningDot(QWidget* parent) : QWidget(parent) { setFixedSize(SessionLook::dot, SessionLook::dot); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(nativeColor(NativeTone::running, this));
        painter.drawEllipse(QRectF(rect()));
    }
};

// The tooltip is replaced only when it differs, leaving an unchanged one untouched, while the
// accessible name is always set so an icon that carries meaning without text is still announced.
void setDemandTip(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
    widget->setAccessibleName(tip);
}

} // namespace

NativeDemandRow::NativeDemandRow(Chosen chosen, QWidget* parent) : QWidget(parent), m_chosen(std::move(chosen)) {
    setMinimumHeight(SessionLook::minimumHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, SessionLook::vertical, 0, SessionLook::vertical);
    row->setSpacing(SessionLook::spacing);

    auto* left = new QVBoxLayout;
    left->setSpacing(SessionLook::columnSpacing);
    auto* title = new QHBoxLayout;
    title->setSpacing(SessionLook::columnSpacing);
    m_dot = new RunningDot(this);
    m_name = new NativeText(textFont(NativeWindowLook::body, QFont::DemiBold), NativeTone::primary, this);
    m_shield = new NativeSymbol(
        {QStringLiteral("shield.fill"), SessionLook::shieldSize, SymbolIcons::Weight::regular, NativeTone::secondary},
        this);
    m_external = new NativeSymbol({QStringLiteral("arrow.up.right.square"), SessionLook::externalSize,
                                   SymbolIcons::Weight::regular, NativeTone::secondary},
                                  this);
    title->addWidget(m_dot);
    title->addWidget(m_name);
    title->addWidget(m_shield);
    title->addWidget(m_external);
    title->addStretch(1);
    m_account = new NativeText(textFont(NativeWindowLook::small), NativeTone::secondary, this);
    left->addLayout(title);
    left->addWidget(m_account);
    row->addLayout(left, 1);

    // Percent and meter share one container so a single setVisible shows or hides both; its fixed
    // horizontal policy leaves the spare width to the left column, which has stretch 1.
    m_share = new QWidget(this);
    auto* share = new QVBoxLayout(m_share);
    share->setContentsMargins(0, 0, 0, 0);
    share->setSpacing(SessionLook::shareSpacing);
    m_percent = new NativeText(textFont(SessionLook::shareSize, QFont::Medium), NativeTone::primary, m_share);
    m_percent->setFigures(true);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_meter = new NativeMeter(0, std::nullopt, SessionLook::meterHeight, {}, m_share);
    // A fixed width gives every row's meter the same length, whatever its percent text.
    m_meter->setFixedWidth(SessionLook::meterWidth);
    share->addWidget(m_percent, 0, Qt::AlignRight);
    share->addWidget(m_meter, 0, Qt::AlignRight);
    m_share->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_unknownShare = new NativeSymbol({QStringLiteral("questionmark.circle"), SessionLook::unknownSize,
                                       SymbolIcons::Weight::regular, NativeTone::secondary},
                                      this);
    row->addWidget(m_share);
    row->addWidget(m_unknownShare);

    m_menu = new NativeMenuButton({QStringLiteral("ellipsis"), SessionLook::menuSize, SymbolIcons::Weight::semibold,
                                   NativeTone::primary, SessionLook::menuFrame},
                                  this);
    // Dividers in the reading become separators; every other item becomes an action in the order
    // the reading lists them.
    m_menu->setFill([this](QMenu& menu) {
        // The entries describe the session as the row holds it now; each carries that copy.
        const AccountDemandSessionView session = m_session;
        for (const NativeSessionReading::Item& item : m_reading.items) {
            if (item.action == NativeSessionReading::Item::Action::divider) {
                menu.addSeparator();
                continue;
            }
            // Names and labels come from the service: an ampersand in them is text, not a mnemonic.
            QAction* action = menu.addAction(QString(item.text).replace(u'&', QStringLiteral("&&")));
            // Item and session are captured by value, so a setSession arriving while the menu is
            // open does not change what the entry reports; an empty m_chosen is skipped rather
            // than called.
            connect(action, &QAction::triggered, this, [this, item, session] {
                if (m_chosen)
                    m_chosen(item, session);
            });
        }
    });
    connect(m_menu, &NativeMenuButton::menuClosed, this, &NativeDemandRow::menuClosed);
    m_unavailable = new NativeText(textFont(NativeWindowLook::small), NativeTone::secondary, this);
    m_unavailable->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_menu);
    row->addWidget(m_unavailable);
}

bool NativeDemandRow::menuOpen() const { return m_menu->menuOpen(); }

// Stores the session and reading first, because the menu's fill reads both later when it opens.
void NativeDemandRow::setSession(const AccountDemandSessionView& session, const NativeSessionReading& r, bool busy) {
    m_session = session;
    m_reading = r;
    if (toolTip() != r.tooltip)
        setToolTip(r.tooltip);
    m_dot->setVisible(r.running);
    setDemandTip(m_dot, r.runningLabel);
    setDemandTip(m_shield, r.priorityLabel);
    setDemandTip(m_external, r.externalLabel);
    setDemandTip(m_unknownShare, r.unknownShareLabel);
    m_name->setShown(r.name);
    m_shield->setVisible(r.priority);
    m_external->setVisible(r.external);
    m_account->setShown(r.accountLine);
    // Exactly one of the share group and the question mark is visible, chosen by whether the
    // reading has a share.
    m_share->setVisible(r.share.has_value());
    m_unknownShare->setVisible(!r.share);
    // Without a share the percent and meter keep their previous values but stay hidden.
    if (r.share) {
        m_percent->setShown(r.percent);
        m_meter->setValue(*r.share);
        m_meter->setAccessibleName(r.shareLabel);
    }
    // The menu and the unavailable text exclude each other by controllable; busy only disables the
    // menu, so it stays in place but cannot be opened.
    m_menu->setVisible(r.controllable);
    m_menu->setEnabled(!busy);
    setDemandTip(m_menu, r.menuTooltip);
    m_unavailable->setVisible(!r.controllable);
    m_unavailable->setShown(r.unavailable);
}

} // namespace ombrix
