#pragma once

#include <QString>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace ombrix {

// Between Qt's texts and locale identifiers and ICU's: both hold UTF-16, so texts pass without re-encoding.

// "fr-FR" and "fr_FR" name the same ICU locale.
inline icu::Locale icuLocale(const QString& identifier) {
    QString name = identifier;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return icu::Locale(name.toUtf8().constData());
}

inline icu::UnicodeString icuText(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

inline QString qtText(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace ombrix
