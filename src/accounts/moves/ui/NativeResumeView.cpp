/*
 * Presents a modal sheet for moving a conversation to another computer, driven by a resume flow
 * the sheet creates and parents. The constructor builds a fixed frame, with a header holding the
 * title and close button, a rule, and a scroll area with the conversation title, a body column, a
 * loading row and an error message, then routes the flow's and store's change signals to refresh.
 * refresh asks the flow which content to show (progress, plan, picker or nothing) and rebuilds the
 * body only when the kind or its reading differs from what is shown. Opening is deferred: open
 * begins the flow, waits up to a set interval for its first answer, and maps the sheet only while
 * its parent window is visible, following that window's hide and show events. The sheet's height
 * is fitted through the flow to the column's measured height.
 */
#include "accounts/moves/ui/NativeResumeView.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/ui/NativeMoveProgressView.h"
#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsSlots.h"
#include "design/Brand.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/LayoutEmptying.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativePicker.h"
#include "design/ui/NativePressStyle.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeReturnKey.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeSymbolView.h"
#include "design/ui/NativeText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace ombrix {

namespace {

constexpr int kCloseSide = 28;
constexpr int kDetailsInset = 10;
constexpr int kDetailsSpacing = 12;
constexpr int kDestinationInset = 4;
// Used below as the spacing between the destination's title and subtitle.
constexpr int kDestinationLines = 5;

// A text that wraps to the width it is given, in a tone that follows the scheme.
NativeText* wrapped(const QString& text, const QFont& font, NativeTone tone, QWidget* parent) {
    auto* label = new NativeText(font, tone, parent);
    label->setMaxLines(0);
    label->setShown(text);
    return label;
}

// Builds a column widget without margins and hands back its layout through the out-parameter, so
// callers can place the widget and fill it afterwards.
QWidget* stack(QWidget* parent, int spacing, QVBoxLayout** layout) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    *layout = column;
    return widget;
}

// One linked computer of the picker: its name, and a chevron when it can take the conversation.
class MachineRow : public QAbstractButton {
public:
    MachineRow(NativeMachinePickerReading::Row row, QString unavailable, QWidget* parent)
        : QAbstractButton(parent), m_row(std::move(row)), m_unavailable(std::move(unavailable)) {
        setFont(Brand::body(NativeResumeView::machineSize, QFont::Medium));
        setText(m_row.shown);
        // A disabled row still paints, at half opacity, but emits no clicks.
        setEnabled(m_row.enabled);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        new NativePressStyle(this);
        new NativeFocusRing(this, OmbTokens::Radius::key);
    }

    const NativeMachinePickerReading::Row& row() const { return m_row; }

    QSize sizeHint() const override {
        const int line = std::max(NativeResumeView::machineSymbol, QFontMetrics(font()).height());
        // The width is the panel's full width; the height is the taller of the symbol and a text
        // line, plus rowInset above and below.
        return {NativeResumeView::width, line + 2 * NativeResumeView::rowInset};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(this));
        const QRectF content = QRectF(rect()).adjusted(0, NativeResumeView::rowInset, 0, -NativeResumeView::rowInset);
        const qreal side = NativeResumeView::machineSymbol;
        const QRectF icon(content.left(), content.center().y() - side / 2, side, side);
        SymbolIcons::paint(painter, icon, QStringLiteral("desktopcomputer"), tokens.text2.color());
        const QFontMetricsF metrics(font());
        QRectF trailing;
        // An online computer ends with a chevron at 80% of the text height; any other ends with
        // the unavailable text, in the control font and secondary colour.
        if (m_row.online) {
            const qreal chevron = metrics.height() * 0.8;
            trailing = QRectF(content.right() - chevron, content.center().y() - chevron / 2, chevron, chevron);
            SymbolIcons::paint(painter, trailing, QStringLiteral("chevron.right"), tokens.text3.color());
        } else {
            const QFont small = Brand::body(OmbTokens::TextSize::control);
            const qreal w = QFontMetricsF(small).horizontalAdvance(m_unavailable);
            trailing = QRectF(content.right() - w, content.top(), w, content.height());
            painter.setFont(small);
            painter.setPen(tokens.text2.color());
            painter.drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, m_unavailable);
        }
        const qreal left = icon.right() + NativeResumeView::rowSpacing;
        // The name takes the room between the icon and the trailing part, less rowSpacing, clamped
        // to zero and elided to fit.
        const QRectF name(left, content.top(),
                          std::max<qreal>(0, trailing.left() - NativeResumeView::rowSpacing - left), content.height());
        painter.setFont(font());
        painter.setPen(tokens.text.color());
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_row.shown, Qt::ElideRight, name.width()));
    }

private:
    NativeMachinePickerReading::Row m_row;
    QString m_unavailable;
};

// The computer a move goes to: a large symbol beside its name and what carries the conversation there.
QWidget* destinationRow(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, kDestinationInset, 0, kDestinationInset);
    layout->setSpacing(NativeResumeView::destinationSpacing);
    layout->addWidget(new NativeSymbol({QStringLiteral("desktopcomputer"), qreal(NativeResumeView::destinationSymbol),
                                        SymbolIcons::Weight::regular, NativeTone::secondary},
                                       row),
                      0, Qt::AlignVCenter);
    QVBoxLayout* lines = nullptr;
    // kDestinationLines serves as the spacing between the two lines of text.
    auto* text = stack(row, kDestinationLines, &lines);
    lines->addWidget(
        wrapped(title, Brand::body(NativeResumeView::destinationSize, QFont::DemiBold), NativeTone::primary, text));
    lines->addWidget(wrapped(subtitle, Brand::body(), NativeTone::secondary, text));
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

NativeResumeView::NativeResumeView(AccountsStore& store, NativeResumeRequest request,
                                   std::function<void(double)> measured, QWidget* parent)
    : NativeSheet(store.text(QStringLiteral("Reprendre ailleurs"), QStringLiteral("Resume elsewhere")), parent),
      m_store(&store) {
    // The flow is made first because the panel's height comes from it; parenting it to the view
    // ties its lifetime to the sheet.
    m_flow = new NativeResumeFlow(store, std::move(request), std::move(measured));
    m_flow->setParent(this);
    setFixedSize(width, int(m_flow->panelHeight()));
    setFont(Brand::body());

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(headerInset, 0, headerInset, 0);
    auto* heading = new NativeText(Brand::body(headerTitleSize, QFont::DemiBold), NativeTone::primary, header);
    heading->setShown(windowTitle());
    headerRow->addWidget(heading, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    auto* close =
        new NativeSymbolButton({QStringLiteral("xmark"), OmbTokens::TextSize::control, SymbolIcons::Weight::regular,
                                NativeTone::secondary, QSize(kCloseSide, kCloseSide)},
                               header);
    close->setToolTip(store.text(QStringLiteral("Fermer"), QStringLiteral("Close")));
    new NativePressStyle(close);
    // Closing goes through the flow; the dialog itself ends on the flow's dismissRequested signal,
    // connected below.
    connect(close, &QAbstractButton::clicked, this, [this] { m_flow->close(); });
    headerRow->addWidget(close, 0, Qt::AlignVCenter);
    frame->addWidget(header);
    frame->addWidget(new NativeRule(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard goes from control to control; a stop on the column itself would show nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setMinimumHeight(0);
    m_scroll->viewport()->setAutoFillBackground(false); // the panel's own background shows through
    // The column is handed to the scroll area below, which takes it over as its widget.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(columnInset, columnInset, columnInset, columnInset);
    column->setSpacing(columnSpacing);
    m_title = new NativeText(Brand::body(titleSize, QFont::DemiBold, titleTracking), NativeTone::primary, m_column);
    m_title->setMaxLines(0);
    m_title->setShown(store.display(m_flow->request().title));
    column->addWidget(m_title);
    m_body = stack(m_column, columnSpacing, &m_bodyLayout);
    column->addWidget(m_body);

    m_loadingRow = new QWidget(m_column);
    auto* loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new NativeSpinner(NativeSpinner::Size::small, m_loadingRow), 0, Qt::AlignVCenter);
    m_loadingText = new NativeText(Brand::body(), NativeTone::secondary, m_loadingRow);
    loading->addWidget(m_loadingText, 1, Qt::AlignVCenter);
    column->addWidget(m_loadingRow);
    m_error = new NativeFlowMessage(QString(), true, m_column);
    column->addWidget(m_error);
    // Room left below the content goes to a stretch: a top alignment would lay the column out at its size hint,
    // which is measured at no particular width and leaves wrapped text a line short when the scroll bar narrows it.
    column->addStretch(1);
    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false); // the scroll area fills its widget; the panel's colour shows through
    // The filter fits the panel's height again whenever the column's layout asks for an update or
    // the column is resized.
    m_column->installEventFilter(this);
    frame->addWidget(m_scroll, 1);

    NativeReturnKey::install(this);
    connect(m_flow, &NativeResumeFlow::changed, this, &NativeResumeView::refresh);
    // Flow and store changes both go through refresh, which redraws only what differs from what is
    // shown.
    connect(m_flow, &NativeResumeFlow::dismissRequested, this, [this] { done(QDialog::Rejected); });
    connect(&store, &AccountsStore::stateChanged, this, &NativeResumeView::refresh);
    connect(&store, &AccountsStore::moveOperationsChanged, this, &NativeResumeView::refresh);
    refresh();
}

// Cancels a pending wait, so its sleep does not go on after the view is gone.
NativeResumeView::~NativeResumeView() { stopWaiting(); }

void NativeResumeView::keyPressEvent(QKeyEvent* event) {
    // Escape without modifiers takes the same path as the close button, through the flow, instead
    // of the base class's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_flow->close();
        event->accept();
        return;
    }
    NativeSheet::keyPressEvent(event);
}

void NativeResumeView::open() {
    // m_opening makes a second open while one is pending do nothing.
    if (m_opening || isVisible())
        return;
    m_opening = true;
    if (QWidget* over = parentWidget()) {
        // The parent is watched so a pending open can follow its window's hide and show events in
        // eventFilter.
        over->removeEventFilter(this);
        over->installEventFilter(this);
        // Over a closed window the modal panel would stand alone, holding input for a window nobody sees.
        if (!over->isVisible())
            return;
    }
    startOpening();
}

void NativeResumeView::startOpening() {
    // The flow begins here, and m_begunEarly tells showEvent not to begin it a second time.
    m_flow->begin();
    m_begunEarly = true;
    const auto clock = m_store ? m_store->clock() : nullptr;
    // With no answer pending, or no clock to time a wait, the sheet opens at once.
    if (!m_flow->awaiting() || !clock) {
        openNow();
        return;
    }
    // `refresh` opens it as soon as the answer comes.
    m_answerWait = CancelToken::create();
    // The coroutine is started without being awaited; it runs up to its sleep and resumes when the
    // sleep ends.
    waitForAnswer(*m_answerWait);
}

QCoro::Task<> NativeResumeView::waitForAnswer(CancelToken cancel) {
    // A guarded pointer is kept because the view may be deleted while the sleep is pending.
    const QPointer<NativeResumeView> self(this);
    const auto clock = m_store->clock();
    // openNow runs only when the sleep's result is true and the view still exists.
    const bool passed = co_await clock->sleep(NativePage::kAnswerWait, cancel);
    if (self && passed)
        self->openNow();
}

void NativeResumeView::stopWaiting() {
    // std::exchange empties the member before the cancel, so no wait is recorded from the moment
    // it stops and a second call does nothing.
    if (const std::optional<CancelToken> wait = std::exchange(m_answerWait, std::nullopt))
        wait->cancel();
}

void NativeResumeView::openNow() {
    stopWaiting();
    // Reached from the timer, from refresh and from startOpening; it maps the sheet only while an
    // open is pending, the sheet is hidden, and the parent window, if there is one, is visible.
    if (!m_opening || isVisible() || (parentWidget() && !parentWidget()->isVisible()))
        return;
    m_opening = false;
    // Fitted to what it holds before it maps.
    measure();
    NativeSheet::open();
}

void NativeResumeView::showEvent(QShowEvent* event) {
    NativeSheet::showEvent(event);
    // If open already began the flow, the flag is cleared and begin is skipped; any other show
    // begins the flow here.
    if (!std::exchange(m_begunEarly, false))
        m_flow->begin();
}

void NativeResumeView::hideEvent(QHideEvent* event) {
    // The start-up belongs to the panel on screen; a move or a control's request goes on.
    m_flow->stop();
    NativeSheet::hideEvent(event);
}

bool NativeResumeView::eventFilter(QObject* watched, QEvent* event) {
    // Layout requests and resizes of the column fit the panel's height to its content again.
    if (watched == m_column && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        measure();
    // Parent events matter only while an open is pending and the sheet is not yet shown.
    if (watched == parentWidget() && m_opening && !isVisible()) {
        if (event->type() == QEvent::Hide && (m_answerWait || m_begunEarly)) {
            // The window closed while the panel waited to open over it: the panel waits for the window, and what it
            // asked is asked again then rather than shown long after.
            stopWaiting();
            m_flow->stop();
            m_begunEarly = false;
        } else if (event->type() == QEvent::Show) {
            // Sent before the window maps: the panel follows once it has.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The conditions are checked again when the queued call runs, since they may
                    // change in between; a wait already running is left alone.
                    if (m_opening && !isVisible() && !m_answerWait && parentWidget() && parentWidget()->isVisible())
                        startOpening();
                },
                Qt::QueuedConnection);
        }
    }
    return NativeSheet::eventFilter(watched, event);
}

void NativeResumeView::measure() {
    // Not shown yet, the column is as wide as the panel: its scroll bar shows only past the panel's tallest.
    const int w = isVisible() && m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width;
    QLayout* column = m_column->layout();
    // A height-for-width layout is measured at that width, so wrapped text gets its real line
    // count; other layouts use their size hint.
    const double height = column->hasHeightForWidth() ? column->totalHeightForWidth(w) : column->sizeHint().height();
    // The flow turns the content height into the panel height, which the sheet adopts only when it
    // differs from its current one.
    m_flow->fitHeight(height);
    if (this->height() != int(m_flow->panelHeight()))
        setFixedHeight(int(m_flow->panelHeight()));
}

void NativeResumeView::refresh() {
    if (!m_store)
        return;
    AccountsStore& store = *m_store;
    // The title is set on every refresh because the store's display text may differ after a state
    // change.
    m_title->setShown(store.display(m_flow->request().title));

    const auto content = m_flow->content();
    if (content == NativeResumeFlow::Content::progress) {
        // Progress is rebuilt only on a switch to it or to another operation; afterwards the
        // progress view follows its own operation.
        if (m_shownContent != content || m_shownOperation != m_flow->operation())
            showProgress();
        // m_moveButtons is set here, by showProgress in this refresh or in an earlier one that
        // showed this same operation.
        m_moveButtons->setVisible(m_flow->offersMoveButtons());
    } else if (content == NativeResumeFlow::Content::plan) {
        // Plan and picker compare whole readings, so any change in what they show rebuilds them.
        auto reading = NativeMovePlanReading::of(*m_flow, store);
        if (m_shownContent != content || m_shownPlan != reading)
            showPlan(reading);
    } else if (content == NativeResumeFlow::Content::picker) {
        auto reading = NativeMachinePickerReading::of(*m_flow, store);
        if (m_shownContent != content || m_shownPicker != reading)
            showPicker(reading);
    } else if (m_shownContent != content) {
        // Any other content empties the body once, when it first arrives.
        clearBody();
    }
    m_shownContent = content;
    // Readings of kinds not shown are dropped, so a return to one of them always rebuilds it.
    if (content != NativeResumeFlow::Content::plan)
        m_shownPlan.reset();
    if (content != NativeResumeFlow::Content::picker)
        m_shownPicker.reset();
    if (content != NativeResumeFlow::Content::progress)
        m_shownOperation.reset();
    m_body->setVisible(content != NativeResumeFlow::Content::nothing);

    m_loadingText->setShown(
        store.text(QStringLiteral("Préparation du transfert…"), QStringLiteral("Preparing the move…")));
    m_loadingRow->setVisible(m_flow->loading());
    // The error is the display text of the flow's error, or none.
    const auto error = m_flow->error() ? std::optional(store.display(*m_flow->error())) : std::nullopt;
    // The message text is set only when it changes.
    if (error != m_shownError) {
        m_shownError = error;
        m_error->setText(error.value_or(QString()));
    }
    m_error->setVisible(error.has_value());
    // An answer that comes while the open wait runs opens the sheet at once instead of at the end
    // of the wait.
    if (m_answerWait && !m_flow->awaiting())
        openNow();
}

void NativeResumeView::clearBody() {
    emptyLayout(*m_bodyLayout);
    // Cleared along with the layout, so no pointer to the old buttons is kept.
    m_moveButtons = nullptr;
}

void NativeResumeView::showProgress() {
    clearBody();
    AccountsStore& store = *m_store;
    // The operation is recorded so refresh can tell whether a later progress content concerns the
    // same move.
    m_shownOperation = m_flow->operation();
    m_bodyLayout->addWidget(new NativeMoveProgressView(store, m_shownOperation, m_body));
    QVBoxLayout* buttons = nullptr;
    // The buttons sit in their own stack so refresh can show or hide them together.
    m_moveButtons = stack(m_body, columnSpacing, &buttons);
    auto* close =
        new NativeProminentButton(store.text(QStringLiteral("Fermer"), QStringLiteral("Close")), m_moveButtons);
    connect(close, &QAbstractButton::clicked, this, [this] { m_flow->close(); });
    buttons->addWidget(close, 0, Qt::AlignLeft);
    auto* another = new NativeLinkButton(
        store.text(QStringLiteral("Autre déplacement"), QStringLiteral("Another move")), m_moveButtons);
    connect(another, &QAbstractButton::clicked, this, [this] { m_flow->anotherMove(); });
    buttons->addWidget(another, 0, Qt::AlignLeft);
    m_bodyLayout->addWidget(m_moveButtons);
}

void NativeResumeView::showPicker(const NativeMachinePickerReading& reading) {
    clearBody();
    m_shownPicker = reading;
    QVBoxLayout* list = nullptr;
    auto* picker = stack(m_body, pickerSpacing, &list);
    list->addWidget(wrapped(reading.heading, Brand::body(headingSize, QFont::Medium), NativeTone::primary, picker));
    if (reading.empty)
        list->addWidget(new NativeFlowMessage(*reading.empty, false, picker));
    for (const auto& row : reading.rows) {
        auto* button = new MachineRow(row, reading.unavailable, picker);
        // Each row captures its computer's name, and a click hands that name to the flow.
        connect(button, &QAbstractButton::clicked, this, [this, name = row.name] { m_flow->choose(name); });
        list->addWidget(button);
    }
    auto* refresh = new NativeLinkButton(reading.refresh, picker);
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_flow->refresh(); });
    list->addWidget(refresh, 0, Qt::AlignLeft);
    m_bodyLayout->addWidget(picker);
}

void NativeResumeView::showPlan(const NativeMovePlanReading& r) {
    clearBody();
    m_shownPlan = r;
    QVBoxLayout* block = nullptr;
    auto* plan = stack(m_body, columnSpacing, &block);
    using Layout = NativeResumeFlow::PlanLayout;
    switch (r.layout) {
    case Layout::refused: {
        auto* title = new QWidget(plan);
        auto* row = new QHBoxLayout(title);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new NativeSymbol(
            {QStringLiteral("exclamationmark.circle"), headingSize, SymbolIcons::Weight::semibold, NativeTone::primary},
            title));
        row->addWidget(wrapped(r.refusedTitle, Brand::body(headingSize, QFont::DemiBold), NativeTone::primary, title),
                       1);
        block->addWidget(title);
        // The reason for the refusal is shown as an error message under its title.
        block->addWidget(new NativeFlowMessage(r.refusedWhy, true, plan));
        if (r.connectAccount) {
            auto* connectButton = new NativeProminentButton(*r.connectAccount, plan);
            connect(connectButton, &QAbstractButton::clicked, this, [this] { m_flow->connectAccount(); });
            block->addWidget(connectButton, 0, Qt::AlignLeft);
        }
        break;
    }
    case Layout::back: {
        block->addWidget(destinationRow(r.destination, r.destinationDetail, plan));
        if (r.liveNote)
            block->addWidget(new NativeFlowMessage(*r.liveNote, false, plan));
        auto* bring = new NativeProminentButton(r.bringBack, plan);
        connect(bring, &QAbstractButton::clicked, this, [this] { m_flow->execute(); });
        block->addWidget(bring, 0, Qt::AlignLeft);
        break;
    }
    case Layout::forward: {
        block->addWidget(destinationRow(r.destination, r.destinationDetail, plan));
        if (r.handOffNote)
            block->addWidget(new NativeFlowMessage(*r.handOffNote, false, plan));
        for (const QString& refusal : r.refusals)
            block->addWidget(new NativeFlowMessage(refusal, true, plan));
        for (const QString& leave : r.leaves)
            block->addWidget(new NativeFlowMessage(leave, false, plan));
        // The main action may be shown disabled, as the reading decides, rather than left out.
        auto* action = new NativeProminentButton(r.action, NativeProminentButton::Size::large, plan);
        action->setEnabled(r.actionEnabled);
        connect(action, &QAbstractButton::clicked, this, [this] { m_flow->execute(); });
        block->addWidget(action, 0, Qt::AlignLeft);

        QVBoxLayout* lines = nullptr;
        // details and agentBox start without parents; each becomes the content of a disclosure
        // below.
        auto* details = stack(nullptr, kDetailsSpacing, &lines);
        lines->setContentsMargins(0, kDetailsInset, 0, 0);
        const QFont small = Brand::body(detailsSize);
        if (r.detailsWhy)
            lines->addWidget(new NativeFlowMessage(*r.detailsWhy, false, details));
        // The transcript and files lines are optional and share one style; any that is absent is
        // skipped.
        for (const auto& line : {r.transcript, r.files})
            if (line)
                lines->addWidget(wrapped(*line, small, NativeTone::primary, details));
        if (r.workspace)
            lines->addWidget(new NativeFlowMessage(*r.workspace, false, details));
        if (r.json) {
            auto* json = new QLabel(details);
            json->setTextFormat(Qt::PlainText);
            // The JSON uses the system's fixed-width font at the details size, as plain, wrapped
            // text the mouse can select.
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(int(detailsSize));
            json->setFont(mono);
            json->setText(*r.json);
            json->setWordWrap(true);
            json->setTextInteractionFlags(Qt::TextSelectableByMouse);
            lines->addWidget(json);
        }
        // Every message added above gets the smaller details font, so the group's text matches.
        for (auto* message : details->findChildren<NativeFlowMessage*>())
            message->setFont(small);
        auto* group = new NativeDisclosure(r.detailsTitle, details, plan);
        // The open state lives in the view and survives each rebuild of the plan.
        group->setExpanded(m_detailsOpen);
        connect(group, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_detailsOpen = open; });
        block->addWidget(group);

        if (r.changeAgent) {
            QVBoxLayout* pickerLines = nullptr;
            auto* agentBox = stack(nullptr, kDetailsSpacing, &pickerLines);
            pickerLines->setContentsMargins(0, kDetailsInset, 0, 0);
            auto* row = new QWidget(agentBox);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            NativeText* agentTitle = wrapped(r.agentTitle, Brand::body(), NativeTone::primary, row);
            rowLayout->addWidget(agentTitle);
            auto* agents = new NativePicker(row);
            agentTitle->setBuddy(agents); // what the picker is for, told to assistive technologies
            {
                // Signals are blocked while the list is filled and the current agent is selected.
                const QSignalBlocker quiet(agents);
                for (const auto& agent : r.agents)
                    agents->addItem(agent.name, agent.kind);
                // findData returns -1 when the selected kind is not in the list, which leaves the
                // picker with no selection.
                agents->setCurrentIndex(agents->findData(r.selectedAgent));
            }
            // Only the user's own choice plans again; filling the list does not.
            connect(agents, &QComboBox::activated, this,
                    [this, agents](int index) { m_flow->chooseAgent(agents->itemData(index).toString()); });
            rowLayout->addWidget(agents, 1);
            pickerLines->addWidget(row);
            auto* agentGroup = new NativeDisclosure(*r.changeAgent, agentBox, plan);
            agentGroup->setExpanded(m_agentOpen);
            connect(agentGroup, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_agentOpen = open; });
            block->addWidget(agentGroup);
        }
        break;
    }
    case Layout::none:
        break;
    }
    // Another computer takes precedence over trying again; a plan shows at most one of the two.
    if (r.anotherComputer) {
        auto* another = new NativeLinkButton(*r.anotherComputer, plan);
        connect(another, &QAbstractButton::clicked, this, [this] { m_flow->anotherComputer(); });
        block->addWidget(another, 0, Qt::AlignLeft);
    } else if (r.tryAgain) {
        auto* again = new NativeProminentButton(*r.tryAgain, plan);
        again->setEnabled(r.tryAgainEnabled);
        connect(again, &QAbstractButton::clicked, this, [this] { m_flow->tryAgain(); });
        block->addWidget(again, 0, Qt::AlignLeft);
    }
    // The plan replaces the body only once it is complete.
    m_bodyLayout->addWidget(plan);
}

} // namespace ombrix
