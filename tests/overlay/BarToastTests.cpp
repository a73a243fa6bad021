// Bar toasts: thread entry, placement, timing in virtual time, hover pause, the close button, the
// trailing button and the input mask.
#include "ToastFixture.h"
#include "overlay/NewGlobalShowToast.h"
#include "overlay/OverlayQml.h"
#include "overlay/SafeLinks.h"
#include "overlay/ToastText.h"

#include "support/TestHelpers.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <thread>

using namespace tarrow;
using namespace tarrow::test;
using tarrow::test::waitUntil;

namespace {

class BarToast : public ToastFixture
{
protected:
    NewToastPanel* present(double duration, ToastButtonView button = {})
    {
        auto* panel = toasts.presentToast(QStringLiteral("Copied"), QStringLiteral("Pasted *twice*"),
                                          NewBarToastType::success, duration, std::move(button));
        turn(); // the placement runs a turn later
        return panel;
    }

    // The card slides in by its own animation (looks, not a timer): wait for it to settle.
    static bool waitForCardInPlace(NewToastPanel* panel)
    {
        const QSize card = QSize(344, panel->height() - 24);
        return waitUntil(
            [panel, card] { return panel->inputRegion().boundingRect() == QRect(QPoint(12, 12), card); });
    }

    // A warning the user must read.
    QPointer<NewToastPanel> warn(double duration)
    {
        return toasts.presentToast(QStringLiteral("Offline data cannot be saved"), QStringLiteral("A folder"),
                                   NewBarToastType::error, duration, {}, true);
    }

    // The card on screen, without the panel's transparent margin.
    static QRect card(NewToastPanel* panel)
    {
        constexpr int m = NewToastPanel::margin;
        return panel->geometry().marginsRemoved(QMargins(m, m, m, m));
    }

    static QQuickItem* find(NewToastPanel* panel, const char* name)
    {
        return panel->content()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
};

TEST_F(BarToast, ShowToastFromAnyThreadReturnsAtOnceAndBuildsOnTheMainThread)
{
    std::thread worker([this] {
        toasts.showToast(QStringLiteral("Done"), QStringLiteral("Text"), NewBarToastType::info, 3);
    });
    worker.join();
    EXPECT_TRUE(openToasts().isEmpty()) << "nothing is built before the main thread's next turn";
    turn();
    ASSERT_EQ(openToasts().size(), 1);
    NewToastPanel* panel = openToasts().first();
    EXPECT_EQ(panel->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->viewModel()->iconName(), QStringLiteral("info.circle.fill"));
    EXPECT_EQ(panel->viewModel()->iconColor(), QColor(0x00, 0x66, 0xCC));
}

TEST_F(BarToast, SitsAtTheTopRightOfTheAvailableAreaOfTheScreenUnderThePointer)
{
    // The right screen has a panel along its right edge as well as the top one.
    ScreenInfo right = SimScreenService::plainScreen(QStringLiteral("right"), QRect(1920, -200, 2560, 1440));
    right.availableGeometry.setRight(right.availableGeometry.right() - 48);
    screens.setScreens(
        {SimScreenService::plainScreen(QStringLiteral("left"), QRect(0, 0, 1920, 1080)), right});
    const struct
    {
        QPointF pointer;
        QPoint topRight;
    } cases[] = {
        {{2500, 300}, {1920 + 2560 - 48, -200 + 24}}, // on the second screen, beside and under its panels
        {{100, 100}, {1920, 24}},                     // on the main screen, under its top panel
        {{-500, 5000}, {1920, 24}},                   // on none: the main screen
    };
    for (const auto& c : cases) {
        screens.setPointerPosition(c.pointer);
        NewToastPanel* panel = present(3);
        EXPECT_EQ(panel->geometry().topLeft() + QPoint(panel->width(), 0), c.topRight) << c.pointer.x();
        EXPECT_EQ(panel->width(), 344 + 24);
        EXPECT_GE(panel->height(), 68 + 24);
    }
}

TEST(BarToastPlacement, AToastIsKeptInsideTheArea)
{
    const QRect area(0, 24, 1280, 776);
    const struct
    {
        QRect wanted;
        QRect kept;
    } cases[] = {
        {QRect(912, 24, 368, 92), QRect(912, 24, 368, 92)}, // already inside
        {QRect(1100, 0, 368, 92), QRect(912, 24, 368, 92)}, // past the right edge and over the panel
        {QRect(-40, 760, 368, 92), QRect(0, 708, 368, 92)}, // past the left and bottom edges
        {QRect(0, 24, 1400, 900), QRect(0, 24, 1280, 776)}, // larger than the area: cut to it
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewToastPanel::keptInside(c.wanted, area), c.kept) << c.wanted.x();
}

// At the top right a toast would cover the application's own window's title-bar buttons and its
// top row (the banner's close button) or the tray icon: it goes below them while the area has room,
// its transparent margin may overlap them, and with no room it stays where it was.
TEST(BarToastPlacement, AToastGoesBelowWhatItMustNotCover)
{
    const QRect area(0, 24, 1280, 776);
    const QRect topRight(912, 24, 368, 92); // a 68-high card in its 12-point margin
    const QRect window(600, 24, 680, 600);  // frame top to the top row's bottom: 24 + 24 + 48
    const QRect windowTop(600, 24, 680, 96);
    const QRect trayIcon(1250, 24, 24, 24);
    const struct
    {
        const char* what;
        QList<QRect> keepClear;
        QRect placed;
    } cases[] = {
        {"nothing to keep clear", {}, topRight},
        {"elsewhere", {QRect(0, 24, 400, 400)}, topRight},
        {"the tray icon", {trayIcon}, QRect(912, 36, 368, 92)},
        {"the window's top", {windowTop}, QRect(912, 108, 368, 92)},
        {"both, one after the other", {trayIcon, windowTop}, QRect(912, 108, 368, 92)},
        {"no room below", {window.adjusted(0, 0, 0, 200)}, topRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = NewToastPanel::clearOf(topRight, area, c.keepClear);
        EXPECT_EQ(placed, c.placed);
        const QRect card = placed.marginsRemoved(QMargins(12, 12, 12, 12));
        if (placed != topRight)
            for (const QRect& r : c.keepClear)
                EXPECT_FALSE(r.intersects(card));
    }
}

// The card is 344 wide and 24 taller than its row; the row is as tall as its tallest part and at
// least 44, so one-line texts beside the app icon or a button give the 68-high card. The type icon
// sits on the title's first line. A nested layout once made such a card 97 high, the icon low.
TEST_F(BarToast, CardHeightFollowsTheRowWithTheMinimum)
{
    const struct
    {
        const char* title;
        const char* description;
        bool button;
        bool minimal; // fits the 68-high card
    } cases[] = {
        {"Session Expired", "Please log in again to continue.", false, true},
        {"Copied", "", false, true},
        {"Microphone access needed", "Allow access.", true, true},
        {"No Audio Detected",
         "Check that the right microphone is selected in Settings and that it is not muted, then "
         "try once more: the recording was empty.",
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        NewToastPanel* panel = toasts.presentToast(
            QString::fromUtf8(c.title), QString::fromUtf8(c.description), NewBarToastType::error, 5,
            c.button ? ToastButtonView::textButton(QStringLiteral("Open"), [] {}) : ToastButtonView{});
        turn();
        QQuickItem* card = find(panel, "card");
        QQuickItem* icon = find(panel, "typeIcon");
        QQuickItem* title = find(panel, "title");
        QQuickItem* description = find(panel, "description");
        ASSERT_TRUE(card && icon && title && description);
        // The app icon (40 with its padding) and the text button are lower than the least row.
        const double text = title->height() + (description->isVisible() ? 4 + description->height() : 0);
        EXPECT_EQ(card->width(), 344);
        EXPECT_EQ(card->height(), 24 + std::max(44.0, text));
        if (c.minimal)
            EXPECT_EQ(card->height(), 68);
        else
            EXPECT_GT(card->height(), 68);
        EXPECT_EQ(panel->size(), QSize(344 + 24, int(card->height()) + 24));
        const double lineMiddle =
            title->mapToItem(card, QPointF(0, title->height() / title->property("lineCount").toInt() / 2))
                .y();
        const double iconMiddle = icon->mapToItem(card, QPointF(0, icon->height() / 2)).y();
        EXPECT_NEAR(iconMiddle, lineMiddle, 1.0);
        EXPECT_GE(icon->mapToItem(card, QPointF(0, 0)).y(), 12);
    }
}

// Preparing after start-up compiles the toast view ahead of time and renders it once on a window
// nobody sees, which then goes; the first toast compiles nothing more.
TEST_F(BarToast, PreparingCompilesTheViewOnceAheadOfTheFirstToast)
{
    const int before = qml.compilations();
    qml.prepare(clock);
    qml.prepare(clock);
    EXPECT_EQ(qml.compilations(), before + 1);
    const auto warmUpWindows = [] {
        int n = 0;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            n += qobject_cast<OverlayWindow*>(w) != nullptr;
        return n;
    };
    // The compile runs in the background; on a loaded machine it can take well over 5 s.
    EXPECT_TRUE(waitUntil([this] { return qml.isPrepared(); }, 60000));
    EXPECT_EQ(warmUpWindows(), 0) << "the prepared window stayed";

    NewToastPanel* panel = present(3);
    ASSERT_NE(panel->content(), nullptr);
    EXPECT_EQ(qml.compilations(), before + 1) << "the first toast compiled its view again";
    delete panel;
    turn();
}

TEST_F(BarToast, WithoutScreensTheToastShowsUnplaced)
{
    screens.setScreens({});
    NewToastPanel* panel = present(3);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(BarToast, DrainsOverItsDurationThenSlidesOutFadesAndIsReleased)
{
    QPointer<NewToastPanel> panel = present(5);
    NewBarToastViewModel* model = panel->viewModel();
    EXPECT_DOUBLE_EQ(model->progress(), 1.0);
    advance(2500);
    EXPECT_DOUBLE_EQ(model->progress(), 0.5);
    EXPECT_FALSE(model->isDismissing());
    advance(2500);
    EXPECT_DOUBLE_EQ(model->progress(), 0.0);
    EXPECT_TRUE(model->isDismissing()) << "expiry starts the exit";
    EXPECT_FALSE(model->isTimerRunning());
    EXPECT_TRUE(panel->inputRegion().isEmpty()) << "a leaving card lets clicks through";
    advance(699);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible()) << "0.4 s delay, then a 0.3 s fade";
    advance(1);
    EXPECT_FALSE(panel) << "ordered out and released";
}

// The countdown bar lies inside the card's 1-point border and follows its inner corners, from the
// first step to the full width: drawn over the border it showed as a grey bar under the card.
TEST_F(BarToast, TheCountdownBarStaysInsideTheRoundedBorder)
{
    NewToastPanel* panel = present(5);
    QQuickItem* card = find(panel, "card");
    QQuickItem* bar = find(panel, "progressBar");
    QQuickItem* fill = find(panel, "progressFill");
    ASSERT_TRUE(card && bar && fill);
    const double border = card->property("border").value<QObject*>()->property("width").toDouble();
    ASSERT_EQ(border, 1);
    for (const qint64 step : {250, 2250, 2450}) {
        advance(step);
        SCOPED_TRACE(panel->viewModel()->progress());
        const QRectF r = bar->mapRectToItem(card, QRectF(0, 0, bar->width(), bar->height()));
        EXPECT_GE(r.left(), border);
        EXPECT_LE(r.right(), card->width() - border + 0.01);
        EXPECT_DOUBLE_EQ(r.bottom(), card->height() - border);
        EXPECT_EQ(r.height(), 3);
        EXPECT_TRUE(bar->clip());
        EXPECT_EQ(fill->property("radius").toDouble(), card->property("radius").toDouble() - border);
        EXPECT_EQ(fill->width(), card->width() - 2 * border);
    }
    EXPECT_TRUE(waitUntil([&] { return std::abs(bar->width() - 0.99 * (card->width() - 2 * border)) < 0.5; }))
        << "nearly the inner width just before expiry, not " << bar->width();
}

TEST_F(BarToast, AZeroDurationClosesAtTheFirstTick)
{
    NewToastPanel* panel = present(0);
    advance(NewBarToastViewModel::tickMs);
    EXPECT_TRUE(panel->isClosing());
}

TEST_F(BarToast, HoverPausesTheBarAndTheToastKeepsItsUnhoveredTime)
{
    NewToastPanel* panel = present(5);
    NewBarToastViewModel* model = panel->viewModel();
    advance(1000);
    ASSERT_TRUE(waitForCardInPlace(panel));
    // The pointer enters the card: real events through the view's hover handling.
    const QRect card = panel->inputRegion().boundingRect();
    QTest::mouseMove(panel, card.center());
    turn();
    ASSERT_TRUE(model->isPaused());
    model->setPaused(true); // entering twice changes nothing
    advance(5000);
    EXPECT_DOUBLE_EQ(model->progress(), 0.8) << "the bar stands still";
    EXPECT_FALSE(panel->isClosing());
    QQuickItem* closeButton = find(panel, "closeButton");
    EXPECT_TRUE(waitUntil([closeButton] { return closeButton->isVisible(); }))
        << "the close button shows while hovered";
    QTest::mouseMove(panel, QPoint(1, panel->height() - 1));
    turn();
    ASSERT_FALSE(model->isPaused());
    model->setPaused(false); // leaving twice changes nothing
    advance(3950);
    EXPECT_FALSE(panel->isClosing()) << "four seconds of un-hovered time were left";
    advance(100);
    EXPECT_TRUE(panel->isClosing());
}

// A warning the user must read is neither covered nor cut short by the toasts raised after it: they
// go below it, on the screen under the pointer, and its time runs on in sight. Only where the
// screen has no room below does a later toast lie over it; its time then stands still until that
// one leaves, and it comes back to the front with the time it had.
TEST_F(BarToast, LaterToastsGoBelowALastingToastAndLeaveItsTimeAlone)
{
    const struct
    {
        const char* what;
        QList<ScreenInfo> screens;
        QPointF pointerAtLaterToasts;
        bool room;
    } cases[] = {
        {"one screen",
         {SimScreenService::plainScreen(QStringLiteral("main"), QRect(0, 0, 1280, 800))},
         {640, 400},
         true},
        {"the pointer on the other screen",
         {SimScreenService::plainScreen(QStringLiteral("main"), QRect(0, 0, 1280, 800)),
          SimScreenService::plainScreen(QStringLiteral("side"), QRect(1280, 0, 1280, 800))},
         {1900, 400},
         true},
        {"no room below",
         {SimScreenService::plainScreen(QStringLiteral("low"), QRect(0, 0, 1280, 150))},
         {640, 100},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screens.setScreens(c.screens);
        screens.setPointerPosition({640, 100});
        QPointer<NewToastPanel> warning = warn(8);
        turn();
        NewBarToastViewModel* model = warning->viewModel();
        advance(1000);
        screens.setPointerPosition(c.pointerAtLaterToasts);
        QPointer<NewToastPanel> first = present(3);
        QPointer<NewToastPanel> second = present(2);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(card(first).intersects(card(warning)), !c.room);
        EXPECT_EQ(card(second).intersects(card(warning)), !c.room);
        EXPECT_EQ(model->isPaused(), !c.room);
        advance(2000);
        EXPECT_TRUE(second->isClosing()) << "a later toast leaves after its own time";
        advance(1000);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isClosing());
        EXPECT_FALSE(model->isPaused());
        EXPECT_DOUBLE_EQ(model->progress(), c.room ? 0.5 : 0.875);
        advance(c.room ? 3950 : 6950);
        ASSERT_TRUE(warning);
        EXPECT_FALSE(warning->isClosing());
        advance(100);
        EXPECT_TRUE(warning->isClosing());
        advance(1000);
    }
}

// Two warnings at once: the later goes below the earlier and both run their time in sight; a plain
// toast after a warning whose card the user closed goes where it would without it.
TEST_F(BarToast, LastingToastsRaisedTogetherShowOneBelowTheOther)
{
    QPointer<NewToastPanel> earlier = warn(8);
    QPointer<NewToastPanel> later = warn(8);
    turn();
    ASSERT_TRUE(later && earlier);
    EXPECT_GT(card(later).top(), card(earlier).bottom());
    advance(7950);
    EXPECT_FALSE(later->isClosing());
    EXPECT_FALSE(earlier->isClosing());
    advance(100);
    EXPECT_TRUE(later->isClosing());
    EXPECT_TRUE(earlier->isClosing());
    advance(1000);

    QPointer<NewToastPanel> closedCard = warn(3);
    turn();
    closedCard->viewModel()->dismissCard();
    NewToastPanel* plain = present(5);
    EXPECT_EQ(plain->geometry().topRight(), closedCard->geometry().topRight());
    EXPECT_FALSE(closedCard->viewModel()->isPaused());
    advance(3000 + 700);
    EXPECT_FALSE(closedCard) << "it leaves after its own time";
}

TEST_F(BarToast, CloseButtonHidesTheCardButThePanelStaysUntilExpiry)
{
    QPointer<NewToastPanel> panel = present(2);
    panel->viewModel()->dismissCard();
    turn();
    EXPECT_TRUE(panel->viewModel()->isDismissing());
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowTransparentForInput))
        << "the invisible panel blocks nothing";
    advance(1000);
    EXPECT_TRUE(panel && panel->isVisible());
    EXPECT_FALSE(panel->isClosing());
    advance(1000 + 700);
    EXPECT_FALSE(panel);
}

// The user's way to the close button is over the card, so the toast is paused when it is clicked;
// the card then stops taking input and no pointer event ends the pause any more.
TEST_F(BarToast, ClosingTheCardWhileHoveredStillLetsThePanelExpire)
{
    QPointer<NewToastPanel> panel = present(2);
    ASSERT_TRUE(waitForCardInPlace(panel));
    QTest::mouseMove(panel, panel->inputRegion().boundingRect().center());
    turn();
    ASSERT_TRUE(panel->viewModel()->isPaused());
    QQuickItem* closeButton = find(panel, "closeButton");
    ASSERT_TRUE(waitUntil([closeButton] { return closeButton->opacity() == 1.0; }));
    QTest::mouseClick(
        panel, Qt::LeftButton, {},
        closeButton->mapToScene(QPointF(closeButton->width() / 2, closeButton->height() / 2)).toPoint());
    turn();
    ASSERT_TRUE(panel->viewModel()->isDismissing());
    advance(2000 + 700);
    EXPECT_FALSE(panel) << "the invisible panel must not stay ordered in for good";
}

TEST_F(BarToast, OnlyTheCardTakesInput)
{
    NewToastPanel* panel = present(3);
    EXPECT_TRUE(waitForCardInPlace(panel)) << "the card's rectangle, not the whole window";
    EXPECT_FALSE(panel->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(BarToast, ATrailingButtonClosesTheToastItBelongsTo)
{
    int actions = 0;
    const auto open = ToastButtonView::textButton(QStringLiteral("Open"), [&actions] { ++actions; });
    QPointer<NewToastPanel> older = present(10, open);
    QPointer<NewToastPanel> newer = present(10, open);
    ASSERT_TRUE(waitForCardInPlace(older));
    QQuickItem* button = find(older, "toastButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(older, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    turn();
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(older->isClosing());
    EXPECT_FALSE(newer->isClosing());
    older->close(); // a toast closes once
    advance(700);
    EXPECT_FALSE(older);
    ASSERT_TRUE(newer);
    EXPECT_TRUE(newer->isVisible());
}

TEST_F(BarToast, ACustomTrailingViewGetsItsToastAndPropertiesAndCanCloseIt)
{
    ToastButtonView custom;
    custom.source = QUrl::fromLocalFile(QStringLiteral(TARROW_OVERLAY_TEST_DATA "/CustomToastButton.qml"));
    custom.properties = {{QStringLiteral("label"), QStringLiteral("Retry")}};
    NewToastPanel* panel = present(10, custom);
    QQuickItem* view = find(panel, "customButton");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("label").toString(), QStringLiteral("Retry"));
    QMetaObject::invokeMethod(view, "press");
    EXPECT_TRUE(panel->isClosing());
}

TEST_F(BarToast, WithoutAButtonTheAppIconShows)
{
    NewToastPanel* panel = present(3);
    EXPECT_EQ(find(panel, "toastButton"), nullptr);
    EXPECT_FALSE(panel->viewModel()->hasButton());
}

TEST_F(BarToast, DescriptionLinksOpenOnlyOnTheWeb)
{
    NewToastPanel* panel = present(3);
    QList<QUrl> opened;
    panel->viewModel()->urlOpener = [&opened](const QUrl& url) { opened.append(url); };
    EXPECT_TRUE(panel->viewModel()->openLink(QStringLiteral("https://example.com/help")));
    EXPECT_TRUE(panel->viewModel()->openLink(QStringLiteral("http://example.com")));
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "x-settings://privacy", "https://", ""})
        EXPECT_FALSE(panel->viewModel()->openLink(QString::fromLatin1(refused))) << refused;
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(find(panel, "title")->property("textFormat").toInt(), int(Qt::PlainText))
        << "titles stay literal";
}

TEST(ToastText, RendersEmphasisAndLinksButNoHtmlOrImages)
{
    const QString html =
        toastDescriptionHtml(QStringLiteral("Pasted *twice*, see [help](https://example.com) "
                                            "![x](file:///a.png) <img src=\"file:///b.png\">"),
                             QColor(0x5B, 0x47, 0xE0));
    EXPECT_TRUE(html.contains(QStringLiteral("font-style:italic")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.com\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("#5b47e0"), Qt::CaseInsensitive))
        << "links take the tint colour";
    EXPECT_FALSE(html.contains(QStringLiteral("<img")))
        << "neither Markdown images nor raw HTML load anything";
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"file:///a.png\""))) << "an image is shown as a link";
}

} // namespace
