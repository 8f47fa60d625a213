#include "accounts/service/HttpAnswerReader.h"

#include <algorithm>
#include <limits>

namespace ombrix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The comma-separated elements of every header of this name, trimmed, empty ones dropped.
QList<QByteArray> elements(const QList<std::pair<QByteArray, QByteArray>>& headers, QByteArrayView name) {
    QList<QByteArray> found;
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& element : value.split(',')) {
            const QByteArray trimmed = element.trimmed();
            if (!trimmed.isEmpty())
                found.append(trimmed);
        }
    }
    return found;
}

bool containsToken(const QList<QByteArray>& tokens, QByteArrayView token) {
    return std::any_of(tokens.cbegin(), tokens.cend(),
                       [token](const QByteArray& t) { return t.compare(token, Qt::CaseInsensitive) == 0; });
}

// A decimal length; a number too large for 64 bits reads as the largest, which every cap refuses.
std::optional<qint64> decimalLength(const QByteArray& text) {
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), isDigit))
        return std::nullopt;
    if (text.size() > 18)
        return std::numeric_limits<qint64>::max();
    return text.toLongLong();
}

} // namespace

HttpAnswerReader::HttpAnswerReader(qsizetype maxBodyBytes) : m_maxBodyBytes(maxBodyBytes) {}

qsizetype HttpAnswerReader::feed(QByteArrayView bytes) {
    qsizetype used = 0;
    if (!bytes.isEmpty() && !isDone())
        m_started = true;
    while (used < bytes.size() && !isDone()) {
        switch (m_part) {
        case Part::LengthBody:
        case Part::ChunkData: {
            const qsizetype taken = qsizetype(std::min<qint64>(m_remaining, bytes.size() - used));
            appendBody(bytes.sliced(used, taken));
            used += taken;
            m_remaining -= taken;
            if (m_remaining > 0 || isDone())
                break;
            if (m_part == Part::LengthBody) {
                finish(Stage::Complete);
            } else {
                m_part = Part::ChunkEnd;
                m_lineBudget = 2;
            }
            break;
        }
        case Part::CloseBody:
            appendBody(bytes.sliced(used));
            used = bytes.size();
            break;
        default:
            if (gatherLine(bytes, used))
                takeLine();
            break;
        }
    }
    return used;
}

void HttpAnswerReader::end() {
    if (isDone())
        return;
    if (m_part == Part::CloseBody)
        finish(Stage::Complete);
    else
        finish(Stage::Failed, Fault::CutShort);
}

bool HttpAnswerReader::gatherLine(QByteArrayView bytes, qsizetype& used) {
    const qsizetype newline = bytes.indexOf('\n', used);
    const qsizetype length = (newline < 0 ? bytes.size() : newline + 1) - used;
    // A line that does not end within its bound is refused before it is held: a peer that never ends its head
    // cannot grow it.
    if (length > m_lineBudget) {
        finish(Stage::Failed, Fault::Malformed);
        return false;
    }
    m_line += bytes.sliced(used, length);
    m_lineBudget -= length;
    used += length;
    return newline >= 0;
}

void HttpAnswerReader::takeLine() {
    m_line.chop(1);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    switch (m_part) {
    case Part::StatusLine:
        readStatusLine();
        break;
    case Part::HeaderLine:
        readHeaderLine();
        break;
    case Part::ChunkSize:
        readChunkSize();
        break;
    case Part::ChunkEnd:
        if (!m_line.isEmpty()) {
            finish(Stage::Failed, Fault::Malformed);
            break;
        }
        m_part = Part::ChunkSize;
        m_lineBudget = kMaxHeadBytes;
        break;
    case Part::Trailer:
        // Trailers carry nothing the client reads; they only have to end.
        if (m_line.isEmpty())
            finish(Stage::Complete);
        break;
    default:
        break;
    }
    m_line.clear();
}

void HttpAnswerReader::readStatusLine() {
    // HTTP/1.x SSS[ reason]
    const QByteArray& line = m_line;
    const bool shaped = line.startsWith("HTTP/1.") && line.size() >= 12 && isDigit(line[7]) && line[8] == ' ' &&
                        isDigit(line[9]) && isDigit(line[10]) && isDigit(line[11]) &&
                        (line.size() == 12 || line[12] == ' ');
    const int status = shaped ? line.mid(9, 3).toInt() : 0;
    if (status < 100) {
        finish(Stage::Failed, Fault::Malformed);
        return;
    }
    m_minorVersion = line[7] - '0';
    m_status = status;
    m_part = Part::HeaderLine;
}

void HttpAnswerReader::readHeaderLine() {
    if (m_line.isEmpty()) {
        startBody();
        return;
    }
    const qsizetype colon = m_line.indexOf(':');
    const QByteArray name = m_line.left(std::max<qsizetype>(colon, 0));
    // A line folded onto the one before, or a name with spaces in it, is not a header.
    if (name.isEmpty() || name.contains(' ') || name.contains('\t')) {
        finish(Stage::Failed, Fault::Malformed);
        return;
    }
    m_headers.append({name, m_line.mid(colon + 1).trimmed()});
}

void HttpAnswerReader::startBody() {
    const int status = *m_status;
    if (status == 101) { // nothing here asks to switch protocols
        finish(Stage::Failed, Fault::Malformed);
        return;
    }
    if (status < 200) { // an interim answer: the real one follows
        m_status.reset();
        m_headers.clear();
        m_part = Part::StatusLine;
        m_lineBudget = kMaxHeadBytes;
        return;
    }
    m_stage = Stage::Body;
    const QList<QByteArray> connection = elements(m_headers, "Connection");
    const bool keepAlive =
        m_minorVersion >= 1 ? !containsToken(connection, "close") : containsToken(connection, "keep-alive");
    const QList<QByteArray> codings = elements(m_headers, "Transfer-Encoding");
    const QList<QByteArray> lengths = elements(m_headers, "Content-Length");

    if (status == 204 || status == 304) {
        m_keepsConnection = keepAlive;
        finish(Stage::Complete);
        return;
    }
    if (!codings.isEmpty()) {
        // Chunks frame the body only as the last coding; a length beside them is ignored, and the connection, which
        // a peer sending both may have framed otherwise, is not used again.
        if (codings.last().compare("chunked", Qt::CaseInsensitive) == 0) {
            m_part = Part::ChunkSize;
            m_lineBudget = kMaxHeadBytes;
            m_keepsConnection = keepAlive && lengths.isEmpty();
        } else {
            m_part = Part::CloseBody;
        }
        return;
    }
    if (lengths.isEmpty()) {
        m_part = Part::CloseBody;
        return;
    }
    std::optional<qint64> length;
    for (const QByteArray& text : lengths) {
        const auto value = decimalLength(text);
        if (!value || (length && *length != *value)) {
            finish(Stage::Failed, Fault::Malformed);
            return;
        }
        length = value;
    }
    m_keepsConnection = keepAlive;
    if (*length > m_maxBodyBytes) {
        finish(Stage::TooLarge);
        return;
    }
    m_remaining = *length;
    m_part = Part::LengthBody;
    if (m_remaining == 0)
        finish(Stage::Complete);
}

void HttpAnswerReader::readChunkSize() {
    // size[ ; extensions]: the extensions mean nothing here and are only bounded, with the line.
    const qsizetype semicolon = m_line.indexOf(';');
    QByteArray digits = (semicolon < 0 ? m_line : m_line.left(semicolon)).trimmed();
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit)) {
        finish(Stage::Failed, Fault::Malformed);
        return;
    }
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    // Fifteen hexadecimal digits still fit in 64 bits; more are past any cap.
    const qint64 size = digits.size() > 15 ? std::numeric_limits<qint64>::max() : digits.toLongLong(nullptr, 16);
    if (size == 0) {
        m_part = Part::Trailer;
        m_lineBudget = kMaxHeadBytes;
    } else if (size > m_maxBodyBytes - m_body.size()) {
        finish(Stage::TooLarge);
    } else {
        m_remaining = size;
        m_part = Part::ChunkData;
    }
}

void HttpAnswerReader::appendBody(QByteArrayView bytes) {
    if (bytes.size() > m_maxBodyBytes - m_body.size()) {
        finish(Stage::TooLarge);
        return;
    }
    m_body += bytes;
}

void HttpAnswerReader::finish(Stage stage, Fault fault) {
    m_stage = stage;
    m_fault = fault;
    m_part = Part::Over;
    m_line = QByteArray();
    if (stage != Stage::Complete)
        m_body = QByteArray();
}

} // namespace ombrix
