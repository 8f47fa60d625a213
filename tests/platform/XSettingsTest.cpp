#include "platform/XSettings.h"

#include "support/XSettingsBytes.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::XSettingsBytes;

// What xfsettingsd serves under XFCE's "Window Scaling 2" with a resolution of 192 dpi, abridged: texts, a colour
// and integers, the scale among them.
QList<XSettingsBytes::Setting> xfceSettings(qint32 scale) {
    return {
        {"Net/ThemeName", QByteArray("Greybird")},
        {"Gtk/ColorPalette", QByteArray("black:white:gray50:red:purple:blue:light blue:green:yellow:orange")},
        {"Gtk/FontName", QByteArray("Sans 10")},
        {"Net/CursorBlink", 1},
        {"Gtk/WindowScaling", 7}, // a name that only starts like it
        {"Gtk/AccentColour", XSettingsBytes::Colour{0xFFFF, 0x8000, 0, 0xFFFF}},
        {XSettings::kWindowScale.toByteArray(), scale},
        {"Xft/DPI", 192 * 1024},
        {"Xft/RGBA", QByteArray("rgb")},
    };
}

// XFCE's panel counts a click's place in GTK's pixels, GTK's window scale of the server's: that scale is read from
// what the desktop's settings manager serves, in the byte order it writes.
TEST(XSettings, ReadsTheWindowScaleAmongTheOtherSettingsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "most significant byte first" : "least significant byte first");
        for (const qint32 scale : {1, 2, 3}) {
            const XSettings settings(XSettingsBytes::of(xfceSettings(scale), 40, bigEndian));
            EXPECT_EQ(settings.integer(XSettings::kWindowScale), scale);
            EXPECT_EQ(settings.integer("Xft/DPI"), 192 * 1024);
            EXPECT_EQ(settings.integer("Gtk/WindowScaling"), 7);
            EXPECT_EQ(settings.integer("Net/ThemeName"), std::nullopt) << "a text is no integer";
        }
    }
    EXPECT_EQ(XSettings(XSettingsBytes::of({{"Xft/DPI", 96 * 1024}})).integer(XSettings::kWindowScale), std::nullopt)
        << "a manager that serves no scale";
}

// Whatever a manager serves, nothing is read outside it: cut anywhere, the scale is read only when it is all there.
TEST(XSettings, BrokenSettingsReadAsNoneNeverPastTheirEnd) {
    const QByteArray whole = XSettingsBytes::of(xfceSettings(2));
    // Past the scale's value lie the last two settings: Xft/DPI in 20 bytes, Xft/RGBA in 24.
    const qsizetype valueEnds = whole.size() - 20 - 24;
    for (qsizetype size = 0; size < whole.size(); ++size) {
        const std::optional<qint32> read = XSettings(whole.first(size)).integer(XSettings::kWindowScale);
        EXPECT_EQ(read, size >= valueEnds ? std::optional(2) : std::nullopt) << size << " bytes of " << whole.size();
    }

    QByteArray lyingCount = XSettingsBytes::of({{XSettings::kWindowScale.toByteArray(), 2}});
    lyingCount[8] = char(0xFF); // 255 settings said, one there
    EXPECT_EQ(XSettings(lyingCount).integer(XSettings::kWindowScale), 2);
    EXPECT_EQ(XSettings(lyingCount).integer("Xft/DPI"), std::nullopt);

    QByteArray unknownOrder = XSettingsBytes::of(xfceSettings(2));
    unknownOrder[0] = 7;
    EXPECT_EQ(XSettings(unknownOrder).integer(XSettings::kWindowScale), std::nullopt);

    QByteArray unknownKind = XSettingsBytes::of({{"Net/ThemeName", QByteArray("Greybird")},
                                                 {XSettings::kWindowScale.toByteArray(), 2}});
    unknownKind[12] = 9; // the first setting's kind: how long it is cannot be known
    EXPECT_EQ(XSettings(unknownKind).integer(XSettings::kWindowScale), std::nullopt);

    QByteArray endlessText = XSettingsBytes::of({{"Net/ThemeName", QByteArray("Greybird")},
                                                 {XSettings::kWindowScale.toByteArray(), 2}});
    // The text's length, after the header, the kind, the name's length, the name and its last change.
    const qsizetype length = 12 + 4 + 16 + 4;
    for (int i = 0; i < 4; ++i)
        endlessText[length + i] = char(0xFF);
    EXPECT_EQ(XSettings(endlessText).integer(XSettings::kWindowScale), std::nullopt);
}

// GTK programs keep the scale a manager served last: one that stops, or serves none GTK takes, changes nothing.
TEST(XSettings, KeepsTheLastScaleServed) {
    struct Case {
        const char* why;
        int last;
        std::optional<XSettings> served;
        int scale;
    };
    const Case cases[] = {
        {"a manager serves 2", 1, XSettings(XSettingsBytes::of(xfceSettings(2))), 2},
        {"a manager serves 1 after 2", 2, XSettings(XSettingsBytes::of(xfceSettings(1))), 1},
        {"the manager stopped", 2, std::nullopt, 2},
        {"a manager that serves no scale", 2, XSettings(XSettingsBytes::of({{"Xft/DPI", 96 * 1024}})), 2},
        {"a scale GTK does not take", 2, XSettings(XSettingsBytes::of(xfceSettings(0))), 2},
        {"settings that cannot be read", 3, XSettings(QByteArray("\x07")), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XSettings::windowScaleAfter(c.last, c.served), c.scale) << c.why;
}

} // namespace
} // namespace ombrix
