#pragma once

#include "accounts/service/AccountsStore.h"
#include "watch/ActivityModel.h"
#include "watch/ActivityPage.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace ombrix {

class ActivityColumns;
class ActivityHead;
class ActivityLeftovers;
class ActivityProjectCard;
class ActivityText;
class PillButton;

// The activity window's content: the head with the memory gauge, the projects with their sessions, what ended
// sessions left running, and the foot with the reading time and the stop button. It draws its model's page, built
// afresh at every render; a render runs whenever the model's frame or the store (language, masking, busy flag)
// changes, and touches only the pieces whose content changed, so scrolling, hover and a pressed row survive it.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize size{540, 660};
    static constexpr double memoryColumn = 76;
    static constexpr double cpuColumn = 56;
    static constexpr int kMinimumWidth = 460;
    static constexpr int kMinimumHeight = 420;
    // The head's room above the title. The window keeps the window manager's title bar, which lies above the
    // content rather than over it, so the head needs no room for it: the top matches the side margins.
    static constexpr double kHeadTop = 24;
    static constexpr double kGaugeWidth = 160;

    // `scrolls` false lays the content out at its full length (for renders outside a window).
    explicit ActivityView(ActivityModel* model, bool scrolls = true, QWidget* parent = nullptr);
    ~ActivityView() override;

    // Brings what is shown up to the model's page at this moment.
    void render();

    // Read by tests and renders.
    const ActivityPage& shown() const { return m_shown->page; }
    ActivityHead* head() const { return m_head; }
    ActivityText* note() const { return m_note; }
    ActivityColumns* columns() const { return m_columns; }
    QList<ActivityProjectCard*> cards() const;
    ActivityLeftovers* leftovers() const { return m_leftovers; }
    ActivityText* read() const { return m_read; }
    PillButton* stop() const { return m_stop; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // How often a render found something to change.
    int changes() const { return m_changes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Shown {
        ActivityPage page;
        bool french = false;
        bool busy = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void apply(const Shown& shown);

    QPointer<ActivityModel> m_model;
    QPointer<AccountsStore> m_store;
    std::optional<Shown> m_shown;
    int m_changes = 0;

    ActivityHead* m_head = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_content = nullptr;
    ActivityText* m_note = nullptr;
    ActivityColumns* m_columns = nullptr;
    std::vector<ActivityProjectCard*> m_cards;
    ActivityLeftovers* m_leftovers = nullptr;
    ActivityText* m_read = nullptr;
    PillButton* m_stop = nullptr;
};

} // namespace ombrix
