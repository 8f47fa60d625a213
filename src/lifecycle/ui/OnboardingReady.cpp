/*
 * Builds the welcome's checklist page from an OnboardingReadyReading of the model: four StepRows,
 * a candy bar under the service row, a link and a continue pill. Every action lambda holds a
 * QPointer to the model, so a click after the model is gone does nothing. The constructor builds
 * the widgets once. refresh, run on the model's changed signal and on the store's stateChanged,
 * takes a fresh reading and rewrites the same widgets. It then refits the row heights and lets
 * followReturn move the focus to whichever button now takes Return.
 */
#include "lifecycle/ui/OnboardingReady.h"

#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/CandyBar.h"
#include "design/ui/PillButton.h"
#include "design/ui/StepRow.h"
#include "lifecycle/OnboardingModel.h"
#include "lifecycle/ui/WelcomePage.h"
#include "lifecycle/ui/WelcomeText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ombrix {

namespace {

// One gap for both the outer column and the rows layout, so heading, rows and buttons are spaced
// alike.
constexpr int kReadySpacing = int(OmbTokens::Space::s24);
// Lines the candy bar up under the row's texts: the icon tile and the gap after it.
constexpr int kBarIndent = int(OmbTokens::Space::s32 + OmbTokens::Space::s12);

// The tooltip is not passed here; the row only gets it from apply when the constructor's closing
// refresh runs.
StepRow* rowFrom(const OnboardingReadyRow& row, std::function<void()> action, QWidget* parent) {
    return new StepRow(row.symbol, row.title, row.why, row.status, row.next, row.button, std::move(action), parent);
}

// Only the texts are rewritten; the row's symbol stays the one given at construction.
void apply(StepRow* view, const OnboardingReadyRow& row) {
    view->setTitle(row.title);
    view->setWhy(row.why);
    view->setStatus(row.status);
    view->setNext(row.next);
    view->setButton(row.button);
    view->setToolTip(row.tooltip);
}

} // namespace

OnboardingReady::OnboardingReady(OnboardingModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    // This reading serves construction only; refresh takes a new one each time.
    const OnboardingReadyReading reading(*model);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kReadySpacing);

    const WelcomeHeading heading = WelcomeHeading::add(column, reading.title, reading.text, this);
    m_title = heading.title;
    m_text = heading.text;

    // The rows, link and pill keep these lambdas, and the model may be destroyed before the page,
    // so each lambda checks the pointer first.
    const QPointer<OnboardingModel> guarded(model);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(kReadySpacing);
    m_accounts = rowFrom(
        reading.accounts,
        [guarded] {
            if (guarded)
                guarded->open(AccountsRoute::add());
        },
        this);
    rows->addWidget(m_accounts);

    // A tighter gap than kReadySpacing, so the bar sits close under the service row it belongs to.
    auto* serviceGroup = new QVBoxLayout;
    serviceGroup->setSpacing(int(OmbTokens::Space::s8));
    m_service = rowFrom(
        reading.service,
        [guarded] {
            if (guarded)
                guarded->startDaemon();
        },
        this);
    serviceGroup->addWidget(m_service);
    // The bar's row is shown only while the reading reports the service starting (see refresh).
    m_barRow = new QWidget(this);
    auto* barBox = new QHBoxLayout(m_barRow);
    barBox->setContentsMargins(kBarIndent, 0, 0, 0);
    m_bar = new CandyBar(std::nullopt, std::nullopt, m_barRow);
    barBox->addWidget(m_bar);
    serviceGroup->addWidget(m_barRow);
    rows->addLayout(serviceGroup);

    m_command = rowFrom(
        reading.command,
        [guarded] {
            if (guarded)
                guarded->installCommand();
        },
        this);
    rows->addWidget(m_command);
    m_other = rowFrom(
        reading.otherComputer,
        [guarded] {
            if (guarded)
                guarded->open(AccountsRoute::computers());
        },
        this);
    rows->addWidget(m_other);
    column->addLayout(rows);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, int(OmbTokens::Space::s8));
    // With no addLink in the reading the link gets an empty text, and refresh hides it.
    m_link = new WelcomeLink(
        reading.addLink.value_or(QString()),
        [guarded] {
            if (guarded)
                guarded->open(AccountsRoute::add());
        },
        this);
    buttons->addWidget(m_link);
    buttons->addStretch(1);
    m_continue = new PillButton(
        reading.continueTitle, reading.continueProminent,
        [guarded] {
            if (guarded)
                guarded->go(OnboardingModel::Step::tryIt);
        },
        this);
    buttons->addWidget(m_continue);
    column->addLayout(buttons);
    // Return clicks the continue pill, but only while refresh has enabled this.
    m_return = std::make_unique<WelcomeReturn>(this, [this] { m_continue->click(); });

    connect(model, &OnboardingModel::changed, this, &OnboardingReady::refresh);
    if (AccountsStore* store = model->store())
        connect(store, &AccountsStore::stateChanged, this, &OnboardingReady::refresh);
    // Sets everything construction left out (tooltips, bar and link visibility, Return owner) and
    // fits the rows.
    refresh();
}

OnboardingReady::~OnboardingReady() = default;

// Reflects the enabled state that refresh last gave m_return.
bool OnboardingReady::continueTakesReturn() const { return m_return->enabled(); }

QAbstractButton* OnboardingReady::returnButton() const {
    // Rows are checked top to bottom and the first whose returnTriggers is true gives its pill.
    // Only when none does can the continue pill take Return, and only if it is enabled. Otherwise
    // the result is null.
    for (StepRow* row : {m_accounts, m_service, m_command, m_other}) {
        if (row->returnTriggers())
            return row->pill();
    }
    return continueTakesReturn() ? m_continue : nullptr;
}

void OnboardingReady::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRows();
}

// Each row keeps the height its wrapped texts need at the page's width: the column may not squeeze them.
void OnboardingReady::fitRows() {
    // Before the first layout the width is 0, and a height for that width is of no use.
    if (width() <= 0)
        return;
    for (StepRow* row : {m_accounts, m_service, m_command, m_other})
        row->setMinimumHeight(row->heightForWidth(width()));
}

void OnboardingReady::refresh() {
    if (!m_model)
        return;
    // Taken before any text or the Return owner changes, so followReturn can tell whether the
    // focus sat on the old owner.
    QAbstractButton* const before = returnButton();
    // Held in a QPointer, so it reads null if the focused widget is destroyed while the page is
    // rewritten.
    const QPointer<QWidget> held = window()->focusWidget();
    const OnboardingReadyReading reading(*m_model);
    m_title->setText(Brand::title(reading.title).text);
    m_text->setText(reading.text);
    apply(m_accounts, reading.accounts);
    apply(m_service, reading.service);
    m_barRow->setVisible(reading.serviceStarting);
    apply(m_command, reading.command);
    apply(m_other, reading.otherComputer);
    // updateGeometry on the link and the pill lets the buttons row re-measure them after their
    // texts change.
    m_link->setVisible(reading.addLink.has_value());
    m_link->setText(reading.addLink.value_or(QString()));
    m_link->updateGeometry();
    m_continue->setText(reading.continueTitle);
    m_continue->setProminent(reading.continueProminent);
    m_continue->updateGeometry();
    // Continue takes Return only when the reading names it the owner. While a row owns it, this
    // stays off, so returnButton gives that row's pill.
    m_return->setEnabled(reading.returnOwner() == OnboardingReadyReading::ReturnOwner::continuing);
    // New texts can wrap to more or fewer lines, so the minimum heights are recomputed at the
    // current width.
    fitRows();
    followReturn(before, held);
}

void OnboardingReady::followReturn(QAbstractButton* before, QWidget* held) {
    // The page that is being made gets its focus from the window it goes into.
    if (!isVisible())
        return;
    // The focus counts as resting when there is none, or it is still on the old Return owner, or
    // on a non-button. It also counts as resting when it sits outside this page or on a control
    // now hidden in it. A button the user moved to elsewhere keeps the focus.
    const bool resting = !held || held == before || !qobject_cast<QAbstractButton*>(held) || !isAncestorOf(held) ||
                         !held->isVisibleTo(this);
    if (!resting)
        return;
    QAbstractButton* now = returnButton();
    // With no button taking Return, the page itself holds the focus.
    QWidget* target = now ? static_cast<QWidget*>(now) : this;
    if (held != target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace ombrix
