#include "platform/SwayWorkAreas.h"

#include "foundation/RecordCodec.h"
#include "platform/SystemLog.h"

#include <QLocalSocket>
#include <QtEndian>

namespace ombrix {

namespace {

// A message on sway's socket: this magic, the payload's length and the message's type (both 32 bits, in the
// machine's own byte order), then the payload.
constexpr std::string_view kMagic = "i3-ipc";
constexpr qsizetype kHeaderSize = qsizetype(kMagic.size()) + 8;
constexpr quint32 kGetWorkspaces = 1;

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

QByteArray question(quint32 type) {
    QByteArray message(kMagic.data(), qsizetype(kMagic.size()));
    const quint32 header[] = {0, type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    return message;
}

} // namespace

SwayWorkAreas& SwayWorkAreas::shared() {
    // Kept to the process's end, past the application object: a menu or a toast may still ask on the way out, and
    // a question still open then needs no event loop to be dropped.
    static SwayWorkAreas* const areas = new SwayWorkAreas(qEnvironmentVariable("SWAYSOCK"));
    return *areas;
}

SwayWorkAreas::SwayWorkAreas(QString socket, std::chrono::milliseconds within, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socket)), m_within(within) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("no answer within %1 ms").arg(m_within.count())); });
}

SwayWorkAreas::~SwayWorkAreas() = default;

void SwayWorkAreas::refresh() {
    if (m_socketPath.isEmpty() || m_socket)
        return;
    m_answer.clear();
    m_socket = std::make_unique<QLocalSocket>();
    QLocalSocket* socket = m_socket.get();
    connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(question(kGetWorkspaces)); });
    connect(socket, &QLocalSocket::readyRead, this, &SwayWorkAreas::onReadable);
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] { finish(socket->errorString()); });
    m_deadline.start(m_within);
    socket->connectToServer(m_socketPath);
}

void SwayWorkAreas::onReadable() {
    m_answer += m_socket->readAll();
    if (m_answer.size() < kHeaderSize)
        return;
    if (!m_answer.startsWith(QByteArray(kMagic.data(), qsizetype(kMagic.size())))) {
        finish(QStringLiteral("not an answer of sway's"));
        return;
    }
    const quint32 length = qFromUnaligned<quint32>(m_answer.constData() + kMagic.size());
    if (length > kAnswerAtMost) {
        finish(QStringLiteral("an answer of %1 bytes").arg(length));
        return;
    }
    if (m_answer.size() < kHeaderSize + qsizetype(length))
        return;
    const std::optional<QList<QRectF>> areas =
        read(std::string_view(m_answer.constData() + kHeaderSize, size_t(length)));
    if (!areas) {
        finish(QStringLiteral("an answer that cannot be read"));
        return;
    }
    const bool changes = *areas != m_areas;
    m_areas = *areas;
    finish(std::nullopt);
    if (changes)
        emit changed();
}

void SwayWorkAreas::finish(const std::optional<QString>& failure) {
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Not while one of its own signals is being handled.
        m_socket.release()->deleteLater();
    }
    m_answer.clear();
    // Once: a sway that does not answer leaves the bars' strips unknown, which the next question may mend.
    if (failure && !m_failureLogged) {
        m_failureLogged = true;
        SystemLog::write(QStringLiteral("ombrix: sway did not say where its bars are (") + *failure +
                         QStringLiteral("), so a menu may open under a bar"));
    }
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
