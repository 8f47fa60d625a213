#pragma once

#include "watch/ServiceFrame.h"
#include "lifecycle/OnboardingFrame.h"
#include "tower/TowerFrame.h"
#include "watch/AgentsFrame.h"
#include "watch/WaitingFrame.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>
#include <variant>

namespace ombrix {

// A system notification that the engine asks the application to post.
struct NotificationFrame {
    QString title = QStringLiteral("ombrix");
    QString body;
    friend bool operator==(const NotificationFrame&, const NotificationFrame&) = default;
};

// One frame of the engine's standard output: a line "@@port@@" followed by one JSON object whose "kind" names it.
class BrainFrame {
public:
    struct Ready {
        QUrl url;        // the accounts service, its access token in the query
        QString address; // the same address exactly as the frame wrote it and as it was checked
    };
    struct Overdue {
        QList<WaitingSession> sessions;
    };
    using Payload = std::variant<Ready, TowerFrame, WaitingFrame, Overdue, AgentsFrame, NotificationFrame, ServiceFrame,
                                 OnboardingFrame>;

    static constexpr std::string_view marker = "@@port@@";

    // The frame a line carries; absent when the line is not a usable frame. Pure: it logs nothing.
    static std::optional<BrainFrame> decode(const QString& line);
    static std::optional<BrainFrame> decode(std::string_view utf8Line);
    static bool isMarked(const QString& line);

    // A `ready` address is accepted only as "http" on a loopback host, both as written.
    static bool isLoopbackServiceAddress(const QString& text);

    const Payload& payload() const { return m_payload; }

private:
    explicit BrainFrame(Payload payload) : m_payload(std::move(payload)) {}
    Payload m_payload;
};

} // namespace ombrix
