/*
 * Splits a written URL into scheme, user info, host, port, path, query and fragment, and reads
 * percent-escaped query items. `read` first refuses text with any character outside printable
 * ASCII URL characters. It then takes the parts off from left to right: the scheme up to the first
 * colon, a required "//", and the authority up to the first "/", "?" or "#". The fragment is split
 * off before the query, so a "?" after "#" stays in the fragment. `firstQueryValue` decodes both
 * names and values of the stored query with `percentDecoded`.
 */
#include "foundation/WrittenAddress.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace ombrix {

namespace {

constexpr int kLargestPort = 65535;

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isUrlCharacter(QChar c) {
    // Space, control characters, DEL and every non-ASCII character fail here, so the whole text is
    // refused before any part is split.
    if (c.unicode() > 0x7e || c.unicode() <= 0x20)
        return false;
    return isAsciiLetter(c) || isAsciiDigit(c) || QStringView(u"-._~:/?#[]@!$&'()*+,;=%").contains(c);
}

bool isScheme(QStringView text) {
    if (text.isEmpty() || !isAsciiLetter(text[0]))
        return false;
    for (const QChar c : text)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    return true;
}

} // namespace

std::optional<WrittenAddress> WrittenAddress::read(const QString& text) {
    for (const QChar c : text)
        if (!isUrlCharacter(c))
            return std::nullopt;

    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || !isScheme(QStringView(text).left(colon)))
        return std::nullopt;
    QStringView rest = QStringView(text).mid(colon + 1);
    if (!rest.startsWith(u"//"))
        return std::nullopt; // no authority, so no host
    rest = rest.mid(2);

    WrittenAddress address;
    address.scheme = text.left(colon);

    qsizetype authorityEnd = 0;
    while (authorityEnd < rest.size() && !QStringView(u"/?#").contains(rest[authorityEnd]))
        ++authorityEnd;
    QStringView authority = rest.left(authorityEnd);
    rest = rest.mid(authorityEnd);

    // The last "@" ends the user info, so any earlier "@" stays inside it.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        address.userInfo = authority.left(at).toString();
        authority = authority.mid(at + 1);
    }
    QStringView afterHost;
    // A bracketed host keeps its brackets and may hold colons: "[::1]:80" gives host "[::1]" and
    // port "80", and text after "]" that is not a port is refused.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        address.host = authority.left(close + 1).toString();
        afterHost = authority.mid(close + 1);
    } else {
        const qsizetype portColon = authority.indexOf(u':');
        address.host = (portColon < 0 ? authority : authority.left(portColon)).toString();
        // afterHost keeps the colon, and an empty port, as in "h:/", is accepted and stored as an
        // empty port.
        afterHost = portColon < 0 ? QStringView() : authority.mid(portColon);
    }
    if (!afterHost.isEmpty()) {
        if (afterHost[0] != u':')
            return std::nullopt;
        const QStringView port = afterHost.mid(1);
        for (const QChar c : port)
            if (!isAsciiDigit(c))
                return std::nullopt;
        // Leading zeros may make it long without making it large.
        if (!port.isEmpty() && port.toLongLong() > kLargestPort)
            return std::nullopt;
        address.port = port.toString();
    }

    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        address.fragment = rest.mid(hash + 1).toString();
        rest = rest.left(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        address.query = rest.mid(question + 1).toString();
        rest = rest.left(question);
    }
    address.path = rest.toString();
    return address;
}

std::optional<QString> WrittenAddress::firstQueryValue(QStringView name) const {
    if (!query)
        return std::nullopt;
    for (const QStringView item : QStringView(*query).split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const auto itemName = percentDecoded(equals < 0 ? item : item.left(equals));
        // A name that does not decode ends the whole search with no value, even when a later item
        // carries the name sought.
        if (!itemName)
            return std::nullopt;
        if (*itemName != name)
            continue;
        // Only the first item of that name counts, even when a later one would read.
        if (equals < 0)
            return std::nullopt;
        return percentDecoded(item.mid(equals + 1));
    }
    return std::nullopt;
}

std::optional<QString> WrittenAddress::percentDecoded(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plain = 0; // where the text between escapes starts
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        // An escape needs two hex digits: a "%" within the last two characters, as in "a%4",
        // refuses the text.
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        bytes.append(text.mid(plain, i - plain).toUtf8());
        // Each escape adds one raw byte, so "caf%C3%A9" gives the bytes of "café", while a lone
        // "%FF" fails the UTF-8 check below.
        bytes.append(char(text.mid(i + 1, 2).toInt(nullptr, 16)));
        i += 2;
        plain = i + 1;
    }
    bytes.append(text.mid(plain).toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace ombrix
