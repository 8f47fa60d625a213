#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace ombrix {

// Reads one HTTP/1.x answer from the bytes of a connection as they arrive: its status, its headers and its body,
// framed by Content-Length, by chunks or by the connection's end. What it holds stays bounded whatever the peer
// sends: the head (and a chunk's size line, and the trailers) to kMaxHeadBytes, the body to the cap it is given.
class HttpAnswerReader {
public:
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    enum class Stage {
        Head,     // the status line and headers are still coming
        Body,     // the head is read; the body is still coming
        Complete, // the whole answer is read
        TooLarge, // the body runs past the cap: the status stands, the body is dropped
        Failed,   // see fault()
    };
    enum class Fault {
        None,
        Malformed, // not an HTTP/1.x answer, or a head or chunk line past its bound
        CutShort,  // the connection ended before the answer did
    };

    explicit HttpAnswerReader(qsizetype maxBodyBytes);

    // Takes the bytes that belong to this answer and returns how many it took: fewer than given once the answer is
    // done, the rest belonging to no answer that was asked for.
    qsizetype feed(QByteArrayView bytes);
    // The connection ended: a body that runs until the end is complete, anything else unfinished is cut short.
    void end();

    Stage stage() const { return m_stage; }
    bool isDone() const { return m_stage >= Stage::Complete; }
    Fault fault() const { return m_fault; }
    // Whether any byte of an answer came.
    bool hasStarted() const { return m_started; }
    std::optional<int> status() const { return m_status; }
    // The answer's headers as sent; names keep their case.
    const QList<std::pair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    QByteArray takeBody() { return std::exchange(m_body, QByteArray()); }
    // Whether the connection may carry another exchange once this answer is complete.
    bool keepsConnection() const { return m_stage == Stage::Complete && m_keepsConnection; }

private:
    enum class Part { StatusLine, HeaderLine, LengthBody, CloseBody, ChunkSize, ChunkData, ChunkEnd, Trailer, Over };

    bool gatherLine(QByteArrayView bytes, qsizetype& used);
    void takeLine();
    void readStatusLine();
    void readHeaderLine();
    void startBody();
    void readChunkSize();
    void appendBody(QByteArrayView bytes);
    void finish(Stage stage, Fault fault = Fault::None);

    const qsizetype m_maxBodyBytes;
    Stage m_stage = Stage::Head;
    Fault m_fault = Fault::None;
    Part m_part = Part::StatusLine;
    bool m_started = false;
    QByteArray m_line;
    qsizetype m_lineBudget = kMaxHeadBytes; // bytes the current head, chunk line or trailers may still take
    std::optional<int> m_status;
    int m_minorVersion = 1;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    qint64 m_remaining = 0; // bytes left in the body or the current chunk
    bool m_keepsConnection = false;
    QByteArray m_body;
};

} // namespace ombrix
