#include "accounts/service/ShellWords.h"

#include <algorithm>

namespace ombrix {

namespace {

bool isSafe(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    switch (u) {
    case u'_':
    case u'@':
    case u'.':
    case u'/':
    case u':':
    case u'+':
    case u'-':
        return true;
    default:
        return false;
    }
}

} // namespace

QString nativeShellWord(const QString& word) {
    if (!word.isEmpty() && std::all_of(word.begin(), word.end(), isSafe))
        return word;
    QString quoted = word;
    // A single quote cannot appear inside single quotes: close them, write an escaped quote, open them again.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace ombrix
