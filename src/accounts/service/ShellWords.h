#pragma once

#include <QString>

namespace ombrix {

// The word written so that a POSIX shell reads it back as one unchanged word: a non-empty word made only of ASCII
// letters, digits and `_@./:+-` stays bare; any other word is wrapped in single quotes, an inner single quote
// written as '\''.
QString nativeShellWord(const QString& word);

} // namespace ombrix
