#pragma once

#include <QList>
#include <QString>

namespace ombrix {

// Where e-mail addresses stand in a text. An address is a local part of letters, digits and the address punctuation
// `.!#$%&'*+/=?^_`{|}~-`, "@", dot-ended labels of letters, digits and hyphens, and a last label of at least two
// letters; combining marks and format characters count as part of the local part or label they touch, so what reads
// as one address is found whole. The addresses are the leftmost, longest ones, none overlapping, taken from the
// start of the text onwards.
// The time taken is in proportion to the text's length whatever its shape: the texts come from outside.
class EmailAddresses {
public:
    // UTF-16 positions: the address is `text.sliced(start, end - start)`.
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    static QList<Span> spans(const QString& text);
};

} // namespace ombrix
