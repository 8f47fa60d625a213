#include "watch/ui/ActivityView.h"

#include "accounts/service/AccountsStore.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeReturnKey.h"
#include "design/ui/NativeTabOrder.h"
#include "design/ui/PillButton.h"
#include "watch/ActivityModel.h"
#include "watch/ui/ActivityBlocks.h"
#include "watch/ui/ActivityPaint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ombrix {

namespace {

using namespace OmbTokens;

// Holds the content block: transparent, so the view's paper shows through.
QWidget* transparentBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setAutoFillBackground(false);
    return block;
}

} // namespace

ActivityView::ActivityView(ActivityModel* model, bool scrolls, QWidget* parent)
    : QWidget(parent), m_model(model), m_store(model ? model->store() : nullptr) {
    setMinimumWidth(kMinimumWidth);
    if (scrolls)
        setMinimumHeight(kMinimumHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_head = new ActivityHead(kHeadTop, this);
    root->addWidget(m_head);
    root->addWidget(new ActivityRule(0, this));

    QWidget* content = transparentBlock(this);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(int(Space::s24), int(Space::s24), int(Space::s24), int(Space::s24));
    m_content->setSpacing(int(Space::s12));
    m_note = new ActivityText(ActivityPaint::body(TextSize::control), &OmbPalette::text2, true, {}, content);
    m_columns = new ActivityColumns(content);
    m_leftovers = new ActivityLeftovers(content);
    m_content->addWidget(m_note);
    m_content->addWidget(m_columns);
    m_content->addWidget(m_leftovers);
    // The content keeps to the top when the window is taller than it.
    m_content->addStretch(1);
    if (scrolls) {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The keyboard goes from control to control; a stop on the scrolling column itself would show nothing.
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setAutoFillBackground(false);
        m_scroll->setWidget(content);
        // The scroll area fills what it holds with the style's window colour; the paper is to show through.
        content->setAutoFillBackground(false);
        root->addWidget(m_scroll, 1);
    } else {
        root->addWidget(content, 1);
    }

    root->addWidget(new ActivityRule(0, this));
    auto* foot = new QWidget(this);
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(int(Space::s24), int(Space::s16), int(Space::s24), int(Space::s16));
    footRow->setSpacing(int(Space::s12));
    // The reading time takes a second line rather than lose its end beside a wide button.
    m_read = new ActivityText(ActivityPaint::body(TextSize::note), &OmbPalette::text3, true, {}, foot);
    m_stop = new PillButton(QString(), true, [this] {
        if (m_model)
            m_model->sayGoodbye();
    });
    m_stop->setParent(foot);
    footRow->addWidget(m_read, 1, Qt::AlignVCenter);
    footRow->addWidget(m_stop, 0, Qt::AlignVCenter);
    root->addWidget(foot);

    // Return on a session row opens its terminal, as Space and a click do.
    NativeReturnKey::install(this);

    if (m_model)
        connect(m_model, &ActivityModel::frameChanged, this, &ActivityView::render);
    if (m_store) {
        connect(m_store, &AccountsStore::stateChanged, this, &ActivityView::render);
        connect(m_store, &AccountsStore::busyChanged, this, &ActivityView::render);
    }
    render();
}

ActivityView::~ActivityView() = default;

QList<ActivityProjectCard*> ActivityView::cards() const { return {m_cards.begin(), m_cards.end()}; }

void ActivityView::render() {
    Shown shown;
    if (m_model && m_store) {
        shown.page = m_model->page();
        shown.french = m_store->french();
        shown.busy = m_store->busy();
    }
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    ++m_changes;
    apply(shown);
}

void ActivityView::apply(const Shown& shown) {
    const ActivityPage& page = shown.page;
    const auto say = [&shown](const char* french, const char* english) {
        return QString::fromUtf8(shown.french ? french : english);
    };

    m_head->set({say("Activité", "Activity"), page.count, page.memory, page.share});

    m_note->setShown(page.note);
    m_columns->setVisible(!page.note);
    m_columns->setMemoryLabel(say("Mémoire", "Memory"));

    const QString hint = say("Ouvrir son terminal", "Open its terminal");
    const QString detached = say("détaché", "detached");
    const QPointer<ActivityModel> model = m_model;
    const SessionRow::Open open = [model](qint32 pid) {
        if (model)
            model->open(pid);
    };
    const auto count = size_t(page.projects.size());
    while (m_cards.size() > count) {
        delete m_cards.back();
        m_cards.pop_back();
    }
    for (size_t i = 0; i < count; ++i) {
        if (i == m_cards.size()) {
            auto* card = new ActivityProjectCard(m_leftovers->parentWidget());
            // After the note, the column header and the cards before it.
            m_content->insertWidget(2 + int(i), card);
            m_cards.push_back(card);
        }
        m_cards[i]->set(page.projects[qsizetype(i)], hint, detached, open);
    }

    // Without a note the section stands even when nothing is left; with one, only when something is.
    m_leftovers->setVisible(!page.note || !page.items.isEmpty());
    m_leftovers->set(page);

    m_read->setShown(page.read);
    m_stop->setVisible(page.stop.has_value());
    if (page.stop && m_stop->text() != *page.stop)
        m_stop->setText(*page.stop);
    m_stop->setEnabled(!shown.busy);
    const QString tip =
        say("Arrêter ce que des sessions finies ont laissé tourner", "Stop what ended sessions left running");
    if (m_stop->toolTip() != tip)
        m_stop->setToolTip(tip);
    // Rows made with a later frame take their place in the keyboard's path by where they stand: the sessions from
    // the top down, then the stop button below them. The window opens with the keyboard on the first of them.
    NativeTabOrder::arrange(this);
}

bool ActivityView::focusNextPrevChild(bool next) {
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // A session that Tab reaches is scrolled into sight, also one reached from outside the column (from the stop
    // button, round the end), which the scroll area would not follow.
    if (QWidget* to = QApplication::focusWidget(); m_scroll && to && m_scroll->widget()->isAncestorOf(to))
        m_scroll->ensureWidgetVisible(to);
    return true;
}

void ActivityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ActivityPaint::palette(this).paper.color());
}

} // namespace ombrix
