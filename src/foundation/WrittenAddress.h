#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace ombrix {

// An absolute URL read into its parts exactly as written. QUrl lower-cases the scheme and host and rewrites some
// hosts ("127.1" becomes "127.0.0.1"), so an address that must be judged as written is read here, and QUrl only
// carries it afterwards.
struct WrittenAddress {
    QString scheme;
    std::optional<QString> userInfo; // present, even empty, when the authority holds "@"
    QString host;                    // an IPv6 host keeps its brackets; may be empty
    std::optional<QString> port;     // the digits after the host's colon; present, maybe empty, when there is one
    QString path;
    std::optional<QString> query; // after "?", up to "#"
    std::optional<QString> fragment;

    // Absent when the text is not "scheme://authority..." in URL characters (printable ASCII without space, quote,
    // angle brackets, braces, backslash, caret, back quote or bar), or when its authority cannot be read: an open
    // bracket, something other than a port after the host, or a port above 65535.
    static std::optional<WrittenAddress> read(const QString& text);

    // The value of the first query item whose name, percent-decoded, is `name`, itself percent-decoded. Absent when
    // there is no such item, when it has no "=", or when it or a name before it holds a broken escape or bytes
    // that are not UTF-8.
    std::optional<QString> firstQueryValue(QStringView name) const;

    // The text with its percent escapes decoded; absent when an escape is broken or the bytes are not UTF-8.
    static std::optional<QString> percentDecoded(QStringView text);
};

} // namespace ombrix
