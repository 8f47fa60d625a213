/*
 * Answers the accounts views' questions from a page state it borrows, and falls back on the system
 * locale's identifier when there is no state. E-mail masking first finds address spans with
 * EmailAddresses. It then rebuilds each address it can parse from the characters the user sees,
 * counted by grapheme, and copies the other text unchanged. wording() gathers the language, the
 * masking and the locale formatting into closures that copy their values, and the records compose
 * their own captions with it.
 */
#include "accounts/service/AccountsPresentation.h"

#include "accounts/service/EmailAddresses.h"
#include "design/NativeFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace ombrix {

namespace {

// Characters as the user sees them, not UTF-16 units: a letter outside the basic plane counts once.
// The first `count` of them.
QString leadingCharacters(const QString& text, qsizetype count) {
    // A zero or negative count yields an empty string.
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Each toNextBoundary steps one grapheme; it returns -1 past the end, so a text shorter than
    // `count` comes back whole.
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

std::optional<QString> maskedAddress(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    // An address with nothing before the '@' or nothing after it ("@x.org", "bob@") has no masked
    // form, and the caller leaves it as written.
    if (at <= 0 || at == address.size() - 1)
        return std::nullopt;
    const QString local = address.left(at);
    // A domain made only of dots gives no label, so the address also stays unmasked.
    const QStringList labels = address.mid(at + 1).split(u'.', Qt::SkipEmptyParts);
    if (labels.isEmpty())
        return std::nullopt;
    const qsizetype keep = std::min<qsizetype>(std::max<qsizetype>(characterCount(local) - 1, 0), 2);
    return leadingCharacters(local, keep) + QStringLiteral("••••@••••.") + labels.last();
}

} // namespace

AccountsPresentation::AccountsPresentation(const std::optional<AccountsPageState>& state, QString systemLocale)
    : m_state(state), m_systemLocale(std::move(systemLocale)) {}

QString AccountsPresentation::systemLocaleIdentifier() { return QLocale::system().name(); }

bool AccountsPresentation::french() const {
    // The page's locale is lower-cased before the test; the system's identifier is taken as it is.
    if (m_state)
        return m_state->french();
    // The test is case-sensitive: "fr_FR" and "fr_CA" count as French, "FR_fr" does not.
    return m_systemLocale.startsWith(QStringLiteral("fr"));
}

QString AccountsPresentation::locale() const { return m_state ? m_state->locale : m_systemLocale; }

bool AccountsPresentation::hidden() const { return m_state && m_state->hidden(); }

QString AccountsPresentation::display(const QString& text) const { return hidden() ? maskAddresses(text) : text; }

QString AccountsPresentation::maskAddresses(const QString& text) {
    QString masked;
    masked.reserve(text.size());
    // `copied` is where the unwritten part of `text` begins. Text between masked addresses,
    // unparsable spans included, is appended as it stands.
    qsizetype copied = 0;
    for (const EmailAddresses::Span& span : EmailAddresses::spans(text)) {
        if (const auto replacement = maskedAddress(text.sliced(span.start, span.end - span.start))) {
            masked += QStringView(text).sliced(copied, span.start - copied);
            masked += *replacement;
            copied = span.end;
        }
    }
    // The rest after the last masked address, or the whole text when none was masked.
    masked += QStringView(text).sliced(copied);
    return masked;
}

QList<AccountView> AccountsPresentation::rows() const {
    return m_state ? m_state->view.primaryRows() : QList<AccountView>{};
}

QList<QString> AccountsPresentation::kinds() const { return m_state ? m_state->view.kinds() : QList<QString>{}; }

QList<AccountView> AccountsPresentation::rows(const QString& kind) const {
    return m_state ? m_state->view.rowsFor(kind) : QList<AccountView>{};
}

QList<AccountDemandSessionView> AccountsPresentation::demand(const QString& kind) const {
    return m_state ? m_state->view.demandFor(kind) : QList<AccountDemandSessionView>{};
}

std::optional<AccountView> AccountsPresentation::account(const QString& id) const {
    if (!m_state)
        return std::nullopt;
    if (const AccountView* row = m_state->view.account(id))
        return *row;
    return std::nullopt;
}

QString AccountsPresentation::name(const AccountView& account) const { return account.displayName(wording(0)); }

QString AccountsPresentation::provider(const QString& kind) {
    if (kind == u"claude")
        return QStringLiteral("Claude");
    if (kind == u"codex")
        return QStringLiteral("Codex");
    // Word by word: the first character of each word upper-case, the others lower-case.
    QString named;
    named.reserve(kind.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < kind.size();) {
        // A surrogate pair is taken as one character so that case mapping sees the whole letter; a
        // lone high surrogate at the end goes alone.
        const qsizetype width = kind[i].isHighSurrogate() && i + 1 < kind.size() ? 2 : 1;
        const QString character = kind.mid(i, width);
        const bool space = kind[i].isSpace();
        // Only whitespace starts a new word: "open ai" becomes "Open Ai", while "CODEX-beta"
        // becomes "Codex-beta" because the hyphen is no word break.
        named += space ? character : (wordStart ? character.toUpper() : character.toLower());
        wordStart = space;
        i += width;
    }
    return named;
}

QString AccountsPresentation::project(const QString& path) const { return display(lastPathComponent(path)); }

AccountsWording AccountsPresentation::wording(double now) const {
    AccountsWording w;
    w.french = french();
    // The masking flag is copied now and the static masker needs no instance, so the closure never
    // reads the borrowed state after wording() returns.
    w.display = [hidden = hidden()](const QString& text) { return hidden ? maskAddresses(text) : text; };
    const QString locale = this->locale();
    // `now`, in epoch milliseconds, becomes the reference moment that each time is told against.
    w.time = [locale, now](double at) {
        return NativeFormat::time(at, locale, QDateTime::fromMSecsSinceEpoch(qint64(now)));
    };
    w.number = [locale](double value) { return NativeFormat::number(value, locale); };
    w.percent = [locale](double share) { return NativeFormat::percent(share, locale); };
    // Durations get only the language flag, not the locale.
    w.duration = [french = w.french](double until, double from) { return NativeFormat::duration(until, from, french); };
    return w;
}

std::optional<AccountsGesture> AccountsPresentation::gesture(const QString& kind) const {
    return AccountsGesture::find(m_state, kind);
}

QString AccountsPresentation::title(const AgentAdvice& advice) const { return advice.title(wording(0)); }

std::optional<QString> AccountsPresentation::benefit(const AgentAdvice& advice, double now) const {
    if (!m_state)
        return std::nullopt;
    return advice.gainLine(m_state->view.at, now, wording(now));
}

QString AccountsPresentation::status(const AccountView& account, double now) const {
    return account.status(now).caption(wording(now));
}

} // namespace ombrix
