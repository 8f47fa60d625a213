#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;

using test::DesktopPopover::fromTopRight;
using test::DesktopPopover::kDesktop;
using test::DesktopPopover::kShows;
using test::DesktopPopover::kStays;
using test::DesktopPopover::openSheet;
using test::DesktopPopover::settled;
using test::DesktopPopover::Sheet;

std::optional<XDisplay::Window> openPopover(DesktopSession& session) { return test::DesktopPopover::open(session); }

// A sheet and the keys that close it.
struct KeyedClose {
    const char* what;
    Sheet sheet;
    const char* typed; // into the sheet first
    const char* key;   // closes the sheet
};

// The name the account has already, so that its page keeps its title, and its menu button its place.
constexpr const char* kSameName = "Work (ana@studio.example)";

// Opens the popover where it is closed, opens `close`'s sheet over it and closes the sheet by its keys; answers the
// popover as it stood, none (with a failure) where a step did not come.
std::optional<XDisplay::Window> openAndCloseSheet(DesktopSession& session, const KeyedClose& close) {
    std::optional<XDisplay::Window> popover = session.popover() ? session.popover() : openPopover(session);
    if (!popover || !(popover = settled(session)) || !openSheet(session, popover->frame, close.sheet)) {
        ADD_FAILURE() << "no sheet over a settled popover\n" << session.windows().toStdString();
        return std::nullopt;
    }
    const QList<QByteArray> states = session.x().states(session.sheet()->id);
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << "the sheet stays out of the task list";
    session.shoot(QStringLiteral("sheet-%1").arg(close.sheet == Sheet::rename ? "rename" : "refresh"));
    if (close.typed) {
        session.key("ctrl+a");
        session.type(QString::fromUtf8(close.typed));
    }
    session.key(close.key);
    if (!test::spinUntil([&] { return !session.sheet(); }, kShows)) {
        ADD_FAILURE() << "the sheet did not close\n" << session.windows().toStdString();
        return std::nullopt;
    }
    return popover;
}

enum class Close { escape, clickOutside };

// A sheet or a box over the popover stays out of the task list. After it closes, however it closes, the popover has the keyboard again: Escape
// closes it, and so does a click outside it, as before the sheet opened. (With openbox, which never gives the
// keyboard back to a tool window on its own, it used to stay open with no keyboard at all.)
TEST(DesktopSheetFocus, ThePopoverHasTheKeyboardAgainAfterASheetClosesAndClosesAsBefore) {
    DesktopSession session(DesktopSession::Tray::tint2);
    START_OR_SKIP(session);

    // To the first account's page, which the popover opens on from then on.
    ASSERT_NO_FATAL_FAILURE(test::DesktopPopover::toFirstAccount(session));

    const KeyedClose sheets[] = {
        // Tab takes the box's focus from Refresh, its default button, to Cancel.
        {"refresh confirmation, Cancel", Sheet::refresh, "\t", "space"},
        {"refresh confirmation, Escape", Sheet::refresh, nullptr, "Escape"},
        {"rename, Escape", Sheet::rename, nullptr, "Escape"},
        {"rename, Enter", Sheet::rename, kSameName, "Return"},
    };
    for (const KeyedClose& sheet : sheets) {
        for (const Close close : {Close::escape, Close::clickOutside}) {
            SCOPED_TRACE(std::string(sheet.what) +
                         (close == Close::escape ? ", then Escape" : ", then a click outside"));
            const std::optional<XDisplay::Window> popover = openAndCloseSheet(session, sheet);
            ASSERT_TRUE(popover);
            EXPECT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
                << "the keyboard is the popover's, not 0x" << std::hex << session.x().focus() << "\n"
                << session.windows().toStdString();

            if (close == Close::escape)
                session.key("Escape");
            else
                session.click(kDesktop, 1);
            EXPECT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows))
                << (close == Close::escape ? "Escape" : "a click outside") << " closes the popover";
        }
    }
}

// xfwm4 hands the keyboard a sheet leaves to another program's window as the sheet goes, at times after the popover
// has asked for it back: the popover then heard that it had lost the keyboard and closed with its sheet, now and
// then on a quiet machine and often on a loaded one. A sheet closed by its keys leaves the popover open with the
// keyboard, each time.
TEST(DesktopSheetFocus, UnderXfwm4ASheetClosedByItsKeysLeavesThePopoverOpenBesideAnotherProgramsWindow) {
    DesktopSession::Setup setup;
    setup.manager = DesktopSession::Manager::xfwm4;
    DesktopSession session(DesktopSession::Tray::tint2, setup);
    START_OR_SKIP(session);
    ASSERT_TRUE(session.openOtherWindow()) << session.failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(test::DesktopPopover::toFirstAccount(session));

    const KeyedClose sheets[] = {
        {"rename, Return", Sheet::rename, kSameName, "Return"},
        {"rename, Escape", Sheet::rename, nullptr, "Escape"},
        {"refresh confirmation, Escape", Sheet::refresh, nullptr, "Escape"},
    };
    // The window manager's move races the popover's request: each way is played several times.
    constexpr int kTimes = 6;
    for (const KeyedClose& sheet : sheets) {
        for (int time = 1; time <= kTimes; ++time) {
            SCOPED_TRACE(std::string(sheet.what) + ", time " + std::to_string(time));
            const std::optional<XDisplay::Window> popover = openAndCloseSheet(session, sheet);
            ASSERT_TRUE(popover);
            EXPECT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
                << "the keyboard is the popover's, not 0x" << std::hex << session.x().focus() << "\n"
                << session.windows().toStdString();
            EXPECT_FALSE(test::spinUntil(
                [&] { return !session.popover() || session.x().focus() != popover->id; }, kStays))
                << "the popover kept the keyboard and stayed open; the keyboard is 0x" << std::hex
                << session.x().focus() << "\n"
                << session.windows().toStdString();
        }
    }
}

// The rename sheet leaves with its popover when the popover closes from outside (here another launch) and comes back
// with its next opening, still holding what was typed, the cursor where it was: the next key goes on from there. Read
// as a user reads it back: all of it selected and copied, then pasted.
TEST(DesktopSheetFocus, TheRenameSheetKeepsWhatWasTypedThroughItsPopoverClosingAndOpening) {
    DesktopSession session(DesktopSession::Tray::tint2);
    START_OR_SKIP(session);
    ASSERT_NO_FATAL_FAILURE(test::DesktopPopover::toFirstAccount(session));
    const auto sheetHasTheKeyboard = [&] { return session.sheet() && session.x().focus() == session.sheet()->id; };

    std::optional<XDisplay::Window> popover = openPopover(session);
    ASSERT_TRUE(popover) << session.windows().toStdString();
    popover = settled(session);
    ASSERT_TRUE(popover) << session.windows().toStdString();
    ASSERT_TRUE(openSheet(session, popover->frame, Sheet::rename)) << session.windows().toStdString();
    ASSERT_TRUE(test::spinUntil(sheetHasTheKeyboard, kShows)) << session.windows().toStdString();
    // The label comes selected: what is typed replaces it.
    session.type(QStringLiteral("Night shift"));

    EXPECT_EQ(session.launchAgain(), 0);
    ASSERT_TRUE(test::spinUntil([&] { return !session.popover() && !session.sheet(); }, kShows))
        << "the popover and its sheet closed\n"
        << session.windows().toStdString();
    ASSERT_TRUE(openPopover(session)) << session.windows().toStdString();
    ASSERT_TRUE(test::spinUntil(sheetHasTheKeyboard, kShows)) << "the sheet is back with the keyboard\n"
                                                              << session.windows().toStdString();

    session.type(QStringLiteral("s"));
    session.key("ctrl+a");
    session.key("ctrl+c");
    std::optional<QString> held;
    EXPECT_TRUE(test::spinUntil(
        [&] { return (held = session.x().clipboard(kShows)) == QStringLiteral("Night shifts"); }, kShows))
        << "the field holds " << (held ? held->toStdString() : std::string("no text"));

    // Cancelled, the account keeps its name.
    session.key("Escape");
    EXPECT_TRUE(test::spinUntil([&] { return !session.sheet(); }, kShows)) << session.windows().toStdString();
}

} // namespace
} // namespace ombrix
