/*
 * Supplies the records tests with one fixture page state and a plain wording to check texts
 * against. The page is read from page-state.json and decoded to AccountsPageState. kFixtureAt is
 * the fixed reading moment, with minute and hour spans in milliseconds. fixturePage stops the run
 * with qFatal when the fixture does not decode, and fixtureRow does so when an id has no row.
 * Tests can therefore use the returned values and references without checking them.
 */
#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/records/AccountsWording.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <cmath>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ombrix::test {

// The moment the fixture page was read.
inline constexpr double kFixtureAt = 1765700000000.0;
inline constexpr double kMinute = 60'000;
inline constexpr double kHour = 60 * kMinute;

inline codec::Json fixturePageJson() {
    const QByteArray text = readFixture(QStringLiteral("page-state.json"));
    return *codec::parseDocument(std::string_view(text.constData(), size_t(text.size())));
}

inline AccountsPageState fixturePage() {
    auto page = codec::fromJson<AccountsPageState>(fixturePageJson());
    if (!page)
        qFatal("the fixture page state does not read");
    return *page;
}

// Plain stand-ins for the locale's formatting, so that expected texts stay readable; `hidden` masks addresses.
inline AccountsWording wording(bool french, bool hidden = false) {
    AccountsWording w;
    w.french = french;
    w.display = [hidden](const QString& text) {
        if (!hidden)
            return text;
        // Static, so the pattern is compiled once and shared by every wording made with hidden
        // set.
        static const QRegularExpression address(QStringLiteral(R"([\w.+-]+@[\w-]+(\.[\w-]+)+)"));
        QString masked = text;
        return masked.replace(address, QStringLiteral("•••@•••"));
    };
    // The moment shows as T plus its millisecond count cut toward zero, so the same input always
    // gives the same text.
    w.time = [](double at) { return QStringLiteral("T%1").arg(qint64(at)); };
    w.number = [](double value) { return QString::number(value, 'f', 0); };
    // lround rounds half away from zero, so a share of 0.125 gives 12.5 and shows as "13 %".
    w.percent = [](double share) { return QString::number(std::lround(share * 100)) + QStringLiteral(" %"); };
    w.duration = [](double until, double now) {
        // Rounds the remaining minutes up, so 90000 ms left gives 1.5 and shows "2 min". A
        // deadline 30000 ms past gives -0.5, which ceil turns into 0, and shows "0 min".
        return QStringLiteral("%1 min").arg(qint64(std::ceil((until - now) / 60000)));
    };
    return w;
}

inline const AccountView& fixtureRow(const AccountsPageState& page, const QString& id) {
    const auto* row = page.view.account(id);
    if (!row)
        qFatal("no fixture row %s", qPrintable(id));
    return *row;
}

} // namespace ombrix::test
