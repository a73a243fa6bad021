// The window closed to the tray gives back its drawing resources once it has stayed hidden, and
// comes back with the same items, their state, and a picture.
#include "app/shell/HiddenWindowTrim.h"
#include "platform/foundation/Clock.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarrow;

namespace {

// The fixture builds a white window whose Loader page holds a blue rectangle with a focused
// TextInput. A HiddenWindowTrim is made on that window and a VirtualClock, so the tests decide by
// hand when settleMs has passed.
class HiddenWindowTrimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            Window {
                width: 200; height: 120
                color: "white"
                Loader {
                    objectName: "page"
                    focus: true
                    anchors.fill: parent
                    sourceComponent: Rectangle {
                        color: "#2060C0"
                        TextInput { objectName: "field"; text: "typed before closing"; focus: true }
                    }
                }
            })",
                          QUrl());
        // qobject_cast yields null when creation failed or the root is not a QQuickWindow. The
        // assert then prints the component's errors.
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // The trim is made before the first show, so the window is shown under its watch from the
        // start.
        trim = std::make_unique<HiddenWindowTrim>(*window, clock);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The trim was given *window, so it is destroyed first, while that window still exists.
        trim.reset();
        window.reset();
    }

    QQuickItem* page() { return window->findChild<QQuickItem*>(QStringLiteral("page")); }
    QObject* field() { return window->findChild<QObject*>(QStringLiteral("field")); }
    void hide()
    {
        window->hide();
        // Processing events delivers the hide before the test moves the clock or reads focus.
        QCoreApplication::processEvents();
    }
    void showAgain()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QColor middlePixel()
    {
        const QImage picture = window->grabWindow();
        // A failed grab gives an invalid QColor, which never equals the expected blue.
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    VirtualClock clock;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<HiddenWindowTrim> trim;
};

TEST_F(HiddenWindowTrimTest, TrimsOnlyAWindowThatStayedHidden)
{
    // Even two settle periods leave a shown window untrimmed.
    clock.advance(HiddenWindowTrim::settleMs * 2);
    EXPECT_EQ(trim->trims(), 0) << "a shown window keeps everything";

    hide();
    // One tick short: with a settleMs of 1000 the clock stops at 999, so showing the window again
    // cancels the pending trim.
    clock.advance(HiddenWindowTrim::settleMs - 1);
    showAgain();
    clock.advance(HiddenWindowTrim::settleMs * 2);
    EXPECT_EQ(trim->trims(), 0) << "shown again before it settled";

    hide();
    // Exactly settleMs of hidden time is enough for a trim.
    clock.advance(HiddenWindowTrim::settleMs);
    EXPECT_EQ(trim->trims(), 1);
    clock.advance(HiddenWindowTrim::settleMs * 10);
    EXPECT_EQ(trim->trims(), 1) << "once per closing, not again while it stays hidden";
}

TEST_F(HiddenWindowTrimTest, AHiddenWindowHoldsNoFocusAndGetsItBackWhenShown)
{
    // A focused field of a hidden window would blink its cursor for as long as it stays hidden.
    ASSERT_TRUE(field()->property("activeFocus").toBool());
    hide();
    EXPECT_FALSE(field()->property("activeFocus").toBool());
    EXPECT_FALSE(field()->property("cursorVisible").toBool());
    showAgain();
    EXPECT_TRUE(field()->property("activeFocus").toBool());
}

TEST_F(HiddenWindowTrimTest, ComesBackWithItsPageStateAndPicture)
{
    QQuickItem* shownPage = page();
    ASSERT_TRUE(shownPage && field());
    field()->setProperty("text", QStringLiteral("half a sentence"));
    const QColor before = middlePixel();
    // The middle pixel, (100, 60) in a 200×120 window, falls on the blue rectangle and not on the
    // small text field at its top left.
    ASSERT_EQ(before, QColor("#2060C0"));

    // Two rounds show that a trimmed window can be trimmed again and restored again; the trim
    // count goes 1, then 2.
    for (int round = 0; round < 2; ++round) {
        hide();
        clock.advance(HiddenWindowTrim::settleMs);
        ASSERT_EQ(trim->trims(), round + 1);
        showAgain();
        EXPECT_EQ(page(), shownPage) << "the page is the same, not rebuilt";
        EXPECT_EQ(field()->property("text").toString(), "half a sentence");
        // The threaded render loop rebuilds its context after the expose: a busy machine may grab
        // the frame before the first one is drawn.
        QTest::qWaitFor([&] { return middlePixel() == before; }, 10000);
        // qWaitFor's result is ignored, so this line is the actual check on the redrawn picture.
        EXPECT_EQ(middlePixel(), before) << "drawn again after round " << round;
    }
}

} // namespace
