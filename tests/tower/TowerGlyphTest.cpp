/*
 * Checks how TowerGlyph chooses sprite, title, title position and dimming from a tower frame and
 * the waiting sessions, and how it builds its tooltip and accessibility label. Further tests cover
 * the order in which apply sets a button's properties, the ink used for each colour scheme, and
 * whether TowerStatusGlyph's tray rendering and its remembering face agree with TowerGlyph::of for
 * the same arguments. Small builders make a fresh two-agent frame and waiting frames with chosen
 * reasons. RecordingButton logs each setter in call order. One test writes image sheets to the
 * output folder for a person to inspect and asserts only that they save.
 */
#include "tower/TowerGlyph.h"
#include "tower/TowerStatusGlyph.h"

#include "design/NativeFormat.h"
#include "design/OmbTokens.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ombrix {
namespace {

// A fixed instant in milliseconds, so clocks, ages and formatted times stay the same from run to
// run.
const double kNow = double(QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch());
constexpr double kMinute = 60'000;

// Two accounts with one free; running defaults to zero.
TowerAgent agent(const QString& tone, qint64 running = 0) {
    return TowerAgent{"claude", "Claude", tone, std::nullopt, std::nullopt, 2, 1, running};
}

// The frame carries one agent with the requested tone and one calm agent, and `at` defaults to
// kNow so the frame is fresh unless a test passes an older time.
TowerFrame frame(const QString& tone, std::optional<double> clock = {}, double at = kNow) {
    return TowerFrame{at, tone, QStringLiteral("claude"), clock, {agent(tone), agent("calm")}};
}

// Only the reason varies between sessions; the cases below show that "permission" and "question"
// count as asking and "done" does not.
WaitingSession session(const QString& id, const QString& reason) {
    WaitingSession s;
    s.id = id;
    s.session = id;
    s.label = "Claude";
    s.where = "atlas";
    s.reason = reason;
    s.summary = "Needs an answer";
    return s;
}

// The frame is stamped at kNow and marked as coming from the daemon.
WaitingFrame waiting(const QList<WaitingSession>& sessions) {
    WaitingFrame w;
    w.at = kNow;
    w.daemon = true;
    w.sessions = sessions;
    return w;
}

// Records what the glyph sets on the button, in order.
struct RecordingButton : TowerGlyph::Button {
    // Each setter appends its name here, which lets the apply test compare the whole call
    // sequence.
    QStringList calls;
    std::optional<QImage> image;
    TowerGlyph::Position position{};
    QString title;
    TowerGlyph::TitleStyle style{};
    // It starts true, so reading false afterwards proves setDimmed(false) was actually called.
    bool dimmed = true;
    QString toolTip;
    QString label;
    // The comma operator lets each override log the call and store the value in a single
    // statement.
    void setImage(const std::optional<QImage>& i) override { calls << "image", image = i; }
    void setImagePosition(TowerGlyph::Position p) override { calls << "position", position = p; }
    void setTitle(const QString& t, TowerGlyph::TitleStyle s) override { calls << "title", title = t, style = s; }
    void setDimmed(bool d) override { calls << "dimmed", dimmed = d; }
    void setToolTip(const QString& t) override { calls << "tooltip", toolTip = t; }
    void setAccessibilityLabel(const QString& l) override { calls << "label", label = l; }
};

TEST(TowerGlyph, ShowsTheToneTheClockOrTheAskingCount) {
    using P = TowerGlyph::Position;
    // Ninety minutes after kNow, so this clock is ahead in every case that uses it with now =
    // kNow.
    const double clock = kNow + 90 * kMinute;
    struct Case {
        const char* why;
        std::optional<TowerFrame> frame;
        WaitingFrame waiting;
        double now;
        const Pixels::Sprite& sprite;
        P position;
        QString title;
        TowerGlyph::TitleStyle style;
        bool dimmed;
    };
    // A frame 31 minutes old reads as unknown: calm sprite, no title, dimmed, even though its
    // clock is still ahead. A clock already past keeps the soon sprite but drops the title. A tone
    // the glyph does not know ("Soon") falls back to calm without dimming, while "unknown" dims.
    // Two asking sessions give the waiting sprite and the " 2" count title, which beats a stale
    // frame's tone and dimming. A lone done session changes nothing.
    const Case cases[] = {
        {"no frame", std::nullopt, WaitingFrame::none, kNow, Pixels::calm(), P::imageOnly, "",
         TowerGlyph::TitleStyle::clock, false},
        {"soon with a clock ahead", frame("soon", clock), WaitingFrame::none, kNow, Pixels::soon(), P::imageLeading,
         TowerGlyph::title(clock, "en"), TowerGlyph::TitleStyle::clock, false},
        {"the same frame 31 minutes later", frame("soon", clock), WaitingFrame::none, kNow + 31 * kMinute,
         Pixels::calm(), P::imageOnly, "", TowerGlyph::TitleStyle::clock, true},
        {"a clock that has passed", frame("soon", kNow - 1), WaitingFrame::none, kNow, Pixels::soon(), P::imageOnly, "",
         TowerGlyph::TitleStyle::clock, false},
        {"out without a clock", frame("out"), WaitingFrame::none, kNow, Pixels::out(), P::imageOnly, "",
         TowerGlyph::TitleStyle::clock, false},
        {"a tone of the engine's own", frame("Soon"), WaitingFrame::none, kNow, Pixels::calm(), P::imageOnly, "",
         TowerGlyph::TitleStyle::clock, false},
        {"unknown", frame("unknown"), WaitingFrame::none, kNow, Pixels::calm(), P::imageOnly, "",
         TowerGlyph::TitleStyle::clock, true},
        {"two ask and one is done: the count wins over a stale frame", frame("out", clock, kNow - 40 * kMinute),
         waiting({session("a", "permission"), session("b", "question"), session("c", "done")}), kNow, Pixels::waiting(),
         P::imageLeading, " 2", TowerGlyph::TitleStyle::count, false},
        {"a done session alone leaves the tone", frame("out"), waiting({session("c", "done")}), kNow, Pixels::out(),
         P::imageOnly, "", TowerGlyph::TitleStyle::clock, false},
    };
    for (const auto& c : cases) {
        // The arguments are frame, waiting sessions, now, the French flag and the locale.
        const TowerGlyph glyph = TowerGlyph::of(c.frame, c.waiting, c.now, false, "en");
        EXPECT_EQ(glyph.sprite, c.sprite) << c.why;
        EXPECT_EQ(glyph.position, c.position) << c.why;
        EXPECT_EQ(glyph.titleText, c.title) << c.why;
        EXPECT_EQ(glyph.titleStyle, c.style) << c.why;
        EXPECT_EQ(glyph.dimmed, c.dimmed) << c.why;
    }
    // A clock title is one leading space followed by the locale's clock format of the time; no
    // clock gives an empty title, and a count is formatted the same space-led way.
    EXPECT_EQ(TowerGlyph::title(clock, "en"),
              " " + NativeFormat::clock(QDateTime::fromMSecsSinceEpoch(qint64(clock)), "en"));
    EXPECT_EQ(TowerGlyph::title(std::nullopt, "en"), "");
    EXPECT_EQ(TowerGlyph::count(12), " 12");
}

TEST(TowerGlyph, TooltipHasTheAgentsThenTheWaitingSessions) {
    // With no frame the tooltip is the add-an-account prompt, and the accessibility label is the
    // same text after the app name and a comma.
    const TowerGlyph empty = TowerGlyph::of(std::nullopt, WaitingFrame::none, kNow, false, "en");
    EXPECT_EQ(empty.toolTip, "Add an account to follow your agents.");
    EXPECT_EQ(empty.accessibilityLabel, "Ombrix, Add an account to follow your agents.");
    EXPECT_EQ(TowerGlyph::of(std::nullopt, WaitingFrame::none, kNow, true, "fr").toolTip,
              "Ajoutez un compte pour suivre vos agents.");

    const TowerGlyph busy = TowerGlyph::of(
        frame("calm"), waiting({session("a", "permission"), session("b", "question"), session("c", "done")}), kNow,
        false, "en");
    const QStringList lines = busy.toolTip.split('\n');
    ASSERT_EQ(lines.size(), 5) << busy.toolTip.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Claude · ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Claude · atlas")) << lines[2].toStdString();
    EXPECT_FALSE(busy.accessibilityLabel.contains('\n'));
    // The label is the tooltip's lines joined with ", ", so a screen reader gets one line.
    EXPECT_EQ(busy.accessibilityLabel, "Ombrix, " + lines.join(", "));
}

TEST(TowerGlyph, AppliesEverythingInOrderWithTheDesktopsInk) {
    RecordingButton button;
    TowerGlyph::apply(frame("soon", kNow + 90 * kMinute), WaitingFrame::none, button, kNow, false, "en",
                      ColorScheme::dark);
    // apply sets image, position, title, dimming, tooltip and label, in that order.
    EXPECT_EQ(button.calls, QStringList({"image", "position", "title", "dimmed", "tooltip", "label"}));
    ASSERT_TRUE(button.image.has_value());
    // A 33-pixel image at device pixel ratio 2 measures 16.5 by 16.5 points.
    EXPECT_EQ(button.image->size(), QSize(33, 33));
    EXPECT_EQ(button.image->devicePixelRatio(), 2);
    EXPECT_EQ(button.image->deviceIndependentSize(), QSizeF(16.5, 16.5));
    EXPECT_EQ(button.position, TowerGlyph::Position::imageLeading);
    EXPECT_FALSE(button.dimmed);

    // The ink of every drawn cell follows the appearance.
    const auto inkOf = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    return QColor(image.pixel(x, y));
        return QColor();
    };
    // Dark mode inks cells with the dark text token; light mode uses the house ink, as the next
    // check shows through image and ink.
    EXPECT_EQ(inkOf(*button.image), OmbTokens::dark.text.color());
    EXPECT_EQ(inkOf(*TowerGlyph::image(QStringLiteral("calm"), TowerGlyph::ink(ColorScheme::light))),
              OmbTokens::House::ink.color());
    // The count title takes the scheme's soon colour, while the clock title uses the plain text
    // colour.
    EXPECT_EQ(TowerGlyph::titleColor(TowerGlyph::TitleStyle::count, ColorScheme::light), OmbTokens::light.soon.color());
    EXPECT_EQ(TowerGlyph::titleColor(TowerGlyph::TitleStyle::clock, ColorScheme::dark), OmbTokens::dark.text.color());
}

// The glyph's states as the tray shows them, light and dark, for a person to look at; a clock time leads the
// tooltip.
TEST(TowerGlyph, RendersItsStatesForTheTray) {
    const double clock = kNow + 90 * kMinute;
    const WaitingFrame two = waiting({session("a", "permission"), session("b", "question")});
    const struct {
        const char* name;
        std::optional<TowerFrame> frame;
        WaitingFrame waiting;
    } states[] = {
        {"calm", frame("calm"), WaitingFrame::none},
        {"soon-clock", frame("soon", clock), WaitingFrame::none},
        {"out", frame("out"), WaitingFrame::none},
        {"count", frame("calm"), two},
        {"dimmed", frame("soon", clock, kNow - 31 * kMinute), WaitingFrame::none},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A grey background per scheme, so the icons on the sheet look as they would in a light or
        // dark tray.
        const QColor back = scheme == ColorScheme::dark ? QColor(0x2B, 0x2B, 0x2B) : QColor(0xEC, 0xEC, 0xEC);
        // Five 40-point slots, 30 points high, at ratio 2: 400 by 60 physical pixels.
        QImage sheet(QSize(5 * 40, 30) * 2, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(2);
        sheet.fill(back);
        QPainter painter(&sheet);
        // Icons start 8 points in and step 40 points; at 22 points high and drawn at y 4, each
        // sits inside the 30-point row.
        int x = 8;
        for (const auto& state : states) {
            const TowerGlyph glyph = TowerGlyph::of(state.frame, state.waiting, kNow, false, "en");
            const StatusGlyph shown = TowerStatusGlyph::of(state.frame, state.waiting, kNow, false, "en", scheme);
            // The status glyph's tooltip must be the plain glyph's tooltip passed through
            // toolTipFor, and its label must be unchanged.
            EXPECT_EQ(shown.tooltip, shown.toolTipFor(glyph.toolTip)) << state.name;
            EXPECT_EQ(shown.accessibilityLabel, glyph.accessibilityLabel) << state.name;
            const QImage icon = shown.render(scheme, 2);
            // Rendering at scale 2 must always come to 22 by 22 points, whatever the state.
            EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(22, 22)) << state.name;
            painter.drawImage(QPointF(x, 4), icon);
            x += 40;
        }
        painter.end();
        // The sheet is saved for a person to inspect; only the save is asserted, not the pixels.
        ASSERT_TRUE(sheet.save(test::outputPath(
            QStringLiteral("tower/glyph-%1.png").arg(scheme == ColorScheme::dark ? "dark" : "light"))));
    }
    const StatusGlyph soon =
        TowerStatusGlyph::of(frame("soon", clock), WaitingFrame::none, kNow, false, "en", ColorScheme::light);
    // With a clock shown, the tooltip starts with the clock time, without the leading space, on
    // its own line, then the agent lines.
    EXPECT_TRUE(soon.tooltip.startsWith(TowerGlyph::title(clock, "en").trimmed() + "\nClaude · "))
        << soon.tooltip.toStdString();
    // The count is in the icon already.
    EXPECT_EQ(TowerStatusGlyph::of(frame("calm"), two, kNow, false, "en", ColorScheme::light).tooltip,
              TowerGlyph::of(frame("calm"), two, kNow, false, "en").toolTip);
}

TEST(TowerGlyph, TheRememberedFaceIsTheFaceOfTheSameArguments) {
    // The remembered face takes the same six arguments as TowerStatusGlyph::of and must always
    // return what of returns.
    const TowerStatusGlyph::Face face = TowerStatusGlyph::remembering();
    const std::optional<TowerFrame> soon = frame("soon", kNow + 90 * kMinute);
    const WaitingFrame asks = waiting({session("a", "question")});
    struct Call {
        const char* why;
        std::optional<TowerFrame> frame;
        WaitingFrame waiting;
        double now;
        bool french;
        QString locale;
        ColorScheme scheme;
    };
    const Call base{"first", soon, WaitingFrame::none, kNow, false, "en", ColorScheme::light};
    // Each vary call appends a changed call followed by the base call again. Every difference is
    // therefore checked on the way in and on the way back, so a remembered result kept under too
    // few arguments would surface as a mismatch.
    std::vector<Call> calls{base};
    const auto vary = [&](const char* why, const std::function<void(Call&)>& change) {
        Call call = base;
        call.why = why;
        change(call);
        calls.push_back(call);
        calls.push_back(base);
    };
    vary("the same again", [](Call&) {});
    // Thirty-one minutes moves the reading past the staleness limit, while one millisecond changes
    // only `now`; both must still match a fresh computation.
    vary("an older reading 31 minutes on", [](Call& c) { c.now += 31 * kMinute; });
    vary("a millisecond on", [](Call& c) { c.now += 1; });
    vary("another frame", [](Call& c) { c.frame = frame("out"); });
    vary("no frame", [](Call& c) { c.frame.reset(); });
    vary("a session asks", [&](Call& c) { c.waiting = asks; });
    vary("French", [](Call& c) { c.french = true; });
    vary("another locale", [](Call& c) { c.locale = "fr_FR"; });
    vary("dark", [](Call& c) { c.scheme = ColorScheme::dark; });
    // Each call is compared with a direct TowerStatusGlyph::of on the same arguments, in the order
    // the calls were built.
    for (const Call& c : calls)
        EXPECT_EQ(face(c.frame, c.waiting, c.now, c.french, c.locale, c.scheme),
                  TowerStatusGlyph::of(c.frame, c.waiting, c.now, c.french, c.locale, c.scheme))
            << c.why;
}

} // namespace
} // namespace ombrix
