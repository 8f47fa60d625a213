#include "tower/TowerStatusGlyph.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// The icon the tray shows, pixel for pixel, against pictures kept in tests/fixtures/tower-icons: one strip per
// scheme and scale, the glyphs of the table side by side. The pictures were drawn by the first renderer, which
// scanned every pixel's whole neighbourhood for its halo; whatever draws the icon now must draw the same pixels.
// With OMBRIX_RECORD_ICONS=1 the test writes the strips instead of comparing (for a change meant to alter them).

const double kIconAt = double(QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch());
constexpr double kIconMinute = 60'000;

TowerAgent iconAgent(const QString& tone) {
    return TowerAgent{"claude", "Ember", tone, std::nullopt, std::nullopt, 2, 1, 1};
}

TowerFrame iconFrame(const QString& tone, std::optional<double> clock = {}, double at = kIconAt) {
    return TowerFrame{at, tone, QStringLiteral("claude"), clock, {iconAgent(tone)}};
}

WaitingFrame iconAsking(int count) {
    WaitingFrame w;
    w.at = kIconAt;
    w.daemon = true;
    for (int i = 0; i < count; ++i) {
        WaitingSession s;
        s.id = s.session = QStringLiteral("s%1").arg(i);
        s.label = QStringLiteral("Ember");
        s.where = QStringLiteral("larch");
        s.reason = QStringLiteral("question");
        w.sessions << s;
    }
    return w;
}

struct IconGlyph {
    const char* name;
    std::optional<TowerFrame> frame;
    WaitingFrame waiting;
};

const std::vector<IconGlyph>& iconGlyphs() {
    static const std::vector<IconGlyph> table{
        {"no frame", std::nullopt, WaitingFrame::none},
        {"calm", iconFrame("calm"), WaitingFrame::none},
        {"soon with a clock", iconFrame("soon", kIconAt + 90 * kIconMinute), WaitingFrame::none},
        {"out", iconFrame("out"), WaitingFrame::none},
        {"unknown, dimmed", iconFrame("soon", kIconAt + 90 * kIconMinute, kIconAt - 31 * kIconMinute), WaitingFrame::none},
        {"one asks", iconFrame("calm"), iconAsking(1)},
        {"twelve ask", iconFrame("out"), iconAsking(12)},
        {"a hundred ask: no room for the count", iconFrame("calm"), iconAsking(100)},
    };
    return table;
}

QImage iconOf(const IconGlyph& glyph, ColorScheme scheme, double scale) {
    return TowerStatusGlyph::of(glyph.frame, glyph.waiting, kIconAt, false, "en", scheme).render(scheme, scale);
}

// The icons side by side, premultiplied as they are drawn. A PNG keeps them unpremultiplied, which loses nothing (each
// premultiplied value has its own unpremultiplied one), but Qt's ways of unpremultiplying round a half differently
// from one processor to another: the kept pictures are brought back to premultiplied values, which undoes either.
QImage iconStrip(const std::vector<QImage>& icons) {
    const int side = icons.front().width();
    QImage sheet(side * int(icons.size()), side, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QImage icon = icons[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(icon.constScanLine(y)), side,
                        reinterpret_cast<QRgb*>(sheet.scanLine(y)) + i * side);
    }
    return sheet;
}

TEST(TowerIcon, DrawsTheSamePixelsAsTheKeptPictures) {
    const bool record = qEnvironmentVariableIntValue("OMBRIX_RECORD_ICONS") != 0;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
            std::vector<QImage> icons;
            for (const IconGlyph& glyph : iconGlyphs())
                icons.push_back(iconOf(glyph, scheme, scale));
            const QString name = QStringLiteral("tower-icons/%1-%2x.png")
                                     .arg(scheme == ColorScheme::dark ? "dark" : "light")
                                     .arg(scale);
            const QImage drawn = iconStrip(icons);
            if (record) {
                QDir().mkpath(QFileInfo(test::fixturePath(name)).path());
                ASSERT_TRUE(drawn.save(test::fixturePath(name)));
                continue;
            }
            const QImage kept =
                QImage(test::fixturePath(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(kept.size(), drawn.size()) << name.toStdString();
            const int side = drawn.height();
            for (std::size_t i = 0; i < iconGlyphs().size(); ++i) {
                int differ = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = int(i) * side; x < int(i + 1) * side; ++x)
                        differ += drawn.pixel(x, y) != kept.pixel(x, y) ? 1 : 0;
                EXPECT_EQ(differ, 0) << iconGlyphs()[i].name << " in " << name.toStdString();
            }
            if (drawn != kept)
                drawn.save(test::outputPath(QStringLiteral("tower/differs-") + QFileInfo(name).fileName()));
        }
    }
}

} // namespace
} // namespace ombrix
