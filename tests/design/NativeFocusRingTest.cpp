#include "design/ui/NativeFocusRing.h"

#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/PillButton.h"
#include "support/TabStops.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(to, &up);
}

// A pixel of the accent's blue: clearly more blue than red, as no grey or text colour is.
bool accentish(const QColor& colour) { return colour.blue() - colour.red() > 40; }

// The point on the ring's outer line, halfway along its top edge, and one on the inner line just below it.
QPoint outerPoint(const NativeFocusRing& ring) {
    const NativeFocusRing::Outline outline = ring.outline();
    return QPointF(outline.bounds.center().x(), outline.bounds.top() + NativeFocusRing::kWidth / 2).toPoint();
}
QPoint innerPoint(const NativeFocusRing& ring) {
    const NativeFocusRing::Outline outline = ring.outline();
    // The first whole row of pixels inside the outer line.
    return QPoint(int(outline.bounds.center().x()), int(std::floor(outline.bounds.top() + NativeFocusRing::kWidth)));
}

struct Controls {
    QWidget window;
    QList<QWidget*> ringed;

    Controls() {
        auto* row = new QHBoxLayout(&window);
        // A plain label first: nothing to focus there.
        row->addWidget(new QLabel(QStringLiteral("Keys"), &window));
        ringed << new PillButton(QStringLiteral("Try again"), false, {}, &window)
               << new NativeProminentButton(QStringLiteral("Install developer tools"), &window)
               << new NativeLinkButton(QStringLiteral("Another move"), &window)
               << new NativeSymbolButton(
                      {QStringLiteral("xmark"), 13, SymbolIcons::Weight::regular, NativeTone::secondary, QSize(28, 28)},
                      &window);
        auto* disclosure =
            new NativeDisclosure(QStringLiteral("Previous steps"), new QLabel(QStringLiteral("x")), &window);
        ringed << disclosure->header();
        for (QWidget* control : ringed.mid(0, ringed.size() - 1))
            row->addWidget(control);
        row->addWidget(disclosure);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }, 5s));
    }
};

// Runs `open` when `key` is pressed on the watched control, as a control whose key opens a window does.
class KeyOpens : public QObject {
public:
    KeyOpens(int key, std::function<void()> open) : m_key(key), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key) {
            m_open();
            return true;
        }
        return false;
    }

private:
    int m_key;
    std::function<void()> m_open;
};

// Tab walks the app's own controls and each shows its ring while it holds the focus, drawn along the control's edge;
// Shift+Tab walks back; a click that gives the focus shows none, and a click puts a shown ring away.
TEST(NativeFocusRing, TheKeyboardsFocusShowsARingAndAClicksDoesNot) {
    Controls c;
    QWidget* first = c.ringed.first();
    test::click(first);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(NativeFocusRing::of(first)->lit()) << "focused by a click";
    const QImage unlit = first->grab().toImage();

    for (qsizetype at = 1; at < c.ringed.size(); ++at) {
        press(QApplication::focusWidget(), Qt::Key_Tab);
        test::drainEvents();
        QWidget* control = c.ringed[at];
        ASSERT_EQ(QApplication::focusWidget(), control) << at;
        const NativeFocusRing* ring = NativeFocusRing::of(control);
        ASSERT_NE(ring, nullptr) << at;
        EXPECT_TRUE(ring->lit()) << at;
        EXPECT_FALSE(NativeFocusRing::of(c.ringed[at - 1])->lit()) << "the previous one lost it, " << at;
        // In the window: a ring that stands outside its control is laid over what holds it.
        const QImage picture = c.window.grab().toImage();
        const QPoint outer = control->mapTo(&c.window, outerPoint(*ring)) * picture.devicePixelRatio();
        EXPECT_TRUE(accentish(picture.pixelColor(outer))) << "the ring's outer line, control " << at;
    }
    // Back to the first: its ring now shows, where nothing blue was without it.
    for (qsizetype at = c.ringed.size() - 1; at > 0; --at)
        press(QApplication::focusWidget(), Qt::Key_Backtab);
    test::drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);
    const NativeFocusRing* ring = NativeFocusRing::of(first);
    EXPECT_TRUE(ring->lit());
    const QImage lit = first->grab().toImage();
    EXPECT_TRUE(accentish(lit.pixelColor(outerPoint(*ring))));
    EXPECT_FALSE(accentish(unlit.pixelColor(outerPoint(*ring)))) << "nothing blue there without the ring";

    // A click anywhere puts it away, even one that leaves the focus where it is.
    test::click(&c.window);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(ring->lit());

    // A window that opens after a key was pressed, on a later turn and by something else (a click on the tray icon
    // opens the popover so), shows no ring on the control it focuses first.
    press(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(NativeFocusRing::of(QApplication::focusWidget())->lit());
    test::drainEvents();
    {
        Controls opened;
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(opened.ringed.contains(focused));
        EXPECT_FALSE(NativeFocusRing::of(focused)->lit());
    }

    // One that the key itself opens shows the ring where the keyboard is in it.
    c.window.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return c.window.isActiveWindow() && QApplication::focusWidget(); }, 5s));
    std::unique_ptr<Controls> byKey;
    KeyOpens opener(Qt::Key_O, [&] { byKey = std::make_unique<Controls>(); });
    QWidget* control = QApplication::focusWidget();
    control->installEventFilter(&opener);
    press(control, Qt::Key_O);
    control->removeEventFilter(&opener);
    ASSERT_TRUE(byKey);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(byKey->ringed.contains(focused));
    EXPECT_TRUE(NativeFocusRing::of(focused)->lit());
}

// A ring laid over what holds its control goes with the control: the presses that reach the application before
// the ring's own deletion runs (a menu or a dialog opened meanwhile runs a loop of its own, which holds deletions
// back) touch nothing of the control that is gone.
TEST(NativeFocusRing, AControlThatGoesTakesItsRingAlong) {
    Controls c;
    auto* link = qobject_cast<NativeLinkButton*>(c.ringed[2]);
    ASSERT_TRUE(link);
    test::click(c.ringed[0]);
    for (int tab = 0; tab < 2; ++tab)
        press(QApplication::focusWidget(), Qt::Key_Tab);
    test::drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), link);
    const QPointer<NativeFocusRing> ring = NativeFocusRing::of(link);
    ASSERT_TRUE(ring && ring->lit());
    ASSERT_NE(ring->parentWidget(), link) << "the ring stands outside its control, over the row";

    delete link;
    // Sent straight to the window, as a nested loop delivers them, before any deferred deletion runs.
    test::sendClick(&c.window, QPointF(4, 4));
    press(&c.window, Qt::Key_Tab);
    EXPECT_TRUE(!ring || ring->isHidden()) << "nothing is drawn for a control that is gone";
    test::drainEvents();
    EXPECT_FALSE(ring) << "the ring went too";
}

// On a control filled with the accent colour the ring's inner line, in the window's colour, is what shows.
TEST(NativeFocusRing, ReadsOnAControlFilledWithTheAccent) {
    Controls c;
    QWidget* prominent = c.ringed[1];
    const NativeFocusRing* ring = NativeFocusRing::of(prominent);
    test::click(c.ringed[0]);
    const QImage unlit = prominent->grab().toImage();
    press(QApplication::focusWidget(), Qt::Key_Tab);
    test::drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), prominent);
    ASSERT_TRUE(ring->lit());
    const QImage lit = prominent->grab().toImage();
    EXPECT_TRUE(accentish(unlit.pixelColor(innerPoint(*ring)))) << "the fill";
    EXPECT_FALSE(accentish(lit.pixelColor(innerPoint(*ring)))) << "the ring's inner line over the fill";
    lit.save(test::outputPath(QStringLiteral("design/focus-ring-prominent.png")));

    // A disabled control shows none.
    prominent->setEnabled(false);
    EXPECT_FALSE(ring->lit());
}

} // namespace
} // namespace ombrix
