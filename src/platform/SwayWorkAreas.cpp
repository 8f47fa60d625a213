#include "platform/SwayWorkAreas.h"

#include "foundation/RecordCodec.h"
#include "platform/SystemLog.h"

namespace ombrix {

namespace {

struct SwayRect {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;
    OMBRIX_RECORD(SwayRect, x, y, width, height)
};

struct SwayWorkspace {
    bool visible = false;
    SwayRect rect;
    OMBRIX_RECORD(SwayWorkspace, visible, rect)
};

} // namespace

SwayWorkAreas& SwayWorkAreas::shared() {
    // Kept to the process's end, past the application object: a menu or a toast may still ask on the way out, and
    // a question still open then needs no event loop to be dropped.
    static SwayWorkAreas* const areas = new SwayWorkAreas(qEnvironmentVariable("SWAYSOCK"));
    return *areas;
}

SwayWorkAreas::SwayWorkAreas(QString socket, std::chrono::milliseconds within, QObject* parent)
    : QObject(parent), m_sway(std::move(socket), within) {
    connect(&m_sway, &SwayIpc::answered, this, &SwayWorkAreas::take);
    connect(&m_sway, &SwayIpc::failed, this, &SwayWorkAreas::fail);
}

void SwayWorkAreas::refresh() { m_sway.send(SwayIpc::Type::getWorkspaces); }

void SwayWorkAreas::take(const QByteArray& answer) {
    const std::optional<QList<QRectF>> areas = read(std::string_view(answer.constData(), size_t(answer.size())));
    if (!areas) {
        fail(QStringLiteral("an answer that cannot be read"));
        return;
    }
    if (*areas == m_areas)
        return;
    m_areas = *areas;
    emit changed();
}

void SwayWorkAreas::fail(const QString& why) {
    // Once: a sway that does not answer leaves the bars' strips unknown, which the next question may mend.
    if (m_failureLogged)
        return;
    m_failureLogged = true;
    SystemLog::write(QStringLiteral("ombrix: sway did not say where its bars are (") + why +
                     QStringLiteral("), so a menu may open under a bar"));
}

std::optional<QRectF> SwayWorkAreas::availableIn(const QRectF& frame) const {
    for (const QRectF& area : m_areas) {
        if (frame.contains(area))
            return area;
    }
    return std::nullopt;
}

std::optional<QList<QRectF>> SwayWorkAreas::read(std::string_view answer) {
    const std::optional<QList<SwayWorkspace>> workspaces = codec::decode<QList<SwayWorkspace>>(answer);
    if (!workspaces)
        return std::nullopt;
    QList<QRectF> areas;
    for (const SwayWorkspace& workspace : *workspaces) {
        const QRectF area(double(workspace.rect.x), double(workspace.rect.y), double(workspace.rect.width),
                          double(workspace.rect.height));
        if (workspace.visible && !area.isEmpty())
            areas.append(area);
    }
    return areas;
}

} // namespace ombrix
