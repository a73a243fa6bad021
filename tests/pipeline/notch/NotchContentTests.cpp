// The recording notch's content: what the row shows for each status and mode, bar heights from the
// levels, the width rule for both silhouettes, the row's identity and the icon placeholder.
#include "NotchTestSupport.h"
#include "overlay/notch/DynamicNotchStyle.h"
#include "pipeline/notch/NotchController.h"
#include "support/TestHelpers.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {
class NotchContentTest : public ::testing::Test
{
protected:
    NotchContentTest()
    {
        // The controller registers the module's types and sets the engine up.
        controller = std::make_unique<NotchController>(NotchController::Dependencies{
            parts.dependencies(), engine, parts.clock, parts.haptics, parts.compositing});
        QCoreApplication::processEvents();
    }

    // Creates the content from kContentUrl with the view model passed as an initial property, so
    // its bindings see the model from the first evaluation; notchStyle is set only after creation.
    // On failure the expectation reports the QML error, and the fixture keeps a null item.
    QQuickItem* build(DynamicNotchStyle style = DynamicNotchStyle::notch())
    {
        QQmlComponent component(&engine, NotchController::kContentUrl);
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&controller->viewModel())}});
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        // reset() deletes any earlier content, so calling build() a second time in one test swaps
        // in a fresh item.
        content.reset(qobject_cast<QQuickItem*>(object));
        if (content) content->setProperty("notchStyle", QVariant::fromValue(style));
        return content.get();
    }
    // The current row (it is replaced when the mode flag flips).
    QQuickItem* find(const char* name) const
    {
        // The row is read again on each lookup because it may have been replaced. With no row, or
        // no child of that objectName, the result is null.
        auto* row = content->property("row").value<QQuickItem*>();
        return row ? row->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }
    bool shows(const char* name) const
    {
        QQuickItem* item = find(name);
        // Visible alone is not enough: an item counts as shown only once its opacity is above
        // 0.99, so an item still fading in does not pass.
        return item && item->isVisible() && item->opacity() > 0.99;
    }
    // The first five children of levelBars are taken as the bars. mid() returns fewer if there are
    // fewer children, which is why tests assert a size of 5.
    QList<QQuickItem*> bars() const { return find("levelBars")->childItems().mid(0, 5); }
    // Animations and queued updates get up to 2000 ms of real time to reach the predicate.
    bool settle(const std::function<bool()>& pred) { return waitUntil(pred, 2000); }

    NotchParts parts;
    QQmlEngine engine;
    std::unique_ptr<NotchController> controller;
    // Declared in dependency order. Destruction runs in reverse: content goes first, then the
    // controller, then the engine, then the parts they all refer to.
    std::unique_ptr<QQuickItem> content;
};
} // namespace

// Idle content is 24 high and hides the icon, bars and dots. The mode icon also stays hidden in
// normal mode. Only the hands-free and command modes show it, with their own symbol.
TEST_F(NotchContentTest, IdleShowsOnlyTheModeIcon)
{
    build();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->height(), 24);
    EXPECT_FALSE(find("appIcon")->isVisible());
    EXPECT_FALSE(find("levelBars")->isVisible());
    EXPECT_FALSE(find("dots")->isVisible());
    EXPECT_FALSE(find("modeIcon")->isVisible());
    for (auto [mode, symbol] : {std::pair{TranscriptionMode::handsFree, "lock.fill"},
                                std::pair{TranscriptionMode::copilot, "bolt.fill"}}) {
        // The mode is changed on the live pipeline without rebuilding, so the already built
        // content must react to it.
        parts.pipeline.setMode(mode);
        EXPECT_TRUE(find("modeIcon")->isVisible());
        EXPECT_EQ(find("modeIcon")->property("symbol").toString(), QString::fromLatin1(symbol));
        EXPECT_FALSE(find("levelBars")->isVisible());
    }
}

// Initializing shows the app icon and five flat grey bars, each 5 high and 3 wide at half alpha,
// with no dots.
TEST_F(NotchContentTest, InitializingShowsTheIconAndFiveGreyBars)
{
    build();
    parts.pipeline.setStatus(TranscriptionStatus::initializing());
    ASSERT_TRUE(settle([&] { return shows("appIcon"); }));
    ASSERT_TRUE(find("levelBars")->isVisible());
    ASSERT_EQ(bars().size(), 5);
    ASSERT_TRUE(settle([&] {
        for (QQuickItem* bar : bars())
            if (bar->height() != 5) return false;
        return true;
    }));
    const QColor grey = bars()[0]->property("color").value<QColor>();
    EXPECT_NEAR(grey.alphaF(), 0.5, 0.01);
    EXPECT_EQ(bars()[0]->width(), 3);
    EXPECT_FALSE(find("dots")->isVisible());
}

// Each bar's height is its level times 12: 0.5→6, 0.25→3, 1.0→12, 0.0→0, 0.75→9. The sixth to
// eighth levels are ignored. While recording, the bar alpha is 0.8, against 0.5 while
// initializing.
TEST_F(NotchContentTest, RecordingBarsFollowTheFirstFiveLevels)
{
    build();
    parts.pipeline.setStatus(TranscriptionStatus::recording());
    FakeLevels source;
    source.levels = {0.5f, 0.25f, 1.0f, 0.0f, 0.75f, 0.3f, 0.3f, 0.3f};
    controller->viewModel().setAudioLevelSource(&source);
    const QList<double> expected{6, 3, 12, 0, 9};
    ASSERT_TRUE(settle([&] {
        for (int i = 0; i < 5; ++i)
            if (std::abs(bars()[i]->height() - expected[i]) > 0.01) return false;
        return true;
    })) << bars()[0]->height()
        << " " << bars()[2]->height();
    EXPECT_TRUE(
        settle([&] { return std::abs(bars()[0]->property("color").value<QColor>().alphaF() - 0.8) < 0.01; }));

    // Fewer levels than bars: the missing ones are flat, nothing fails.
    source.set({1.0f});
    // With only one level, bar 0 takes 1.0×12 = 12 and bar 4, which has no level, stays at 0.
    ASSERT_TRUE(settle([&] { return bars()[4]->height() == 0 && bars()[0]->height() == 12; }));
}

// Transcribing swaps the bars for three 2×4 dots that animate. Completing hides them and stops the
// animation.
TEST_F(NotchContentTest, TranscribingShowsTheIconAndThreePulsingDots)
{
    build();
    parts.pipeline.setStatus(TranscriptionStatus::transcribing());
    ASSERT_TRUE(settle([&] { return shows("dots") && shows("appIcon"); }));
    EXPECT_FALSE(find("levelBars")->isVisible());
    QQuickItem* dots = find("dots");
    EXPECT_TRUE(dots->property("waveAnimating").toBool());
    const auto dotItems = dots->childItems().mid(0, 3);
    ASSERT_EQ(dotItems.size(), 3);
    EXPECT_EQ(dotItems[0]->width(), 2);
    EXPECT_EQ(dotItems[0]->height(), 4);
    parts.pipeline.setStatus(TranscriptionStatus::completed());
    ASSERT_TRUE(settle([&] { return !find("dots")->isVisible(); }));
    // The dots pointer taken before the status change is still read here. The status change did
    // not replace the row; only the mode flag does that.
    EXPECT_FALSE(dots->property("waveAnimating").toBool());
}

// In the floating style the width is 1440×0.079+60 = 173.76 on a 1440-wide main screen. In the
// notch style it is 1512×0.152 = 229.824. The identity string follows the mode: copilot gives
// "notch-true", normal gives "notch-false".
TEST_F(NotchContentTest, WidthAndIdentityFollowTheStyleAndTheMode)
{
    parts.screens.setScreens({SimScreenService::plainScreen("wide", QRect(0, 0, 1440, 900))});
    parts.pipeline.setMode(TranscriptionMode::copilot);
    build(DynamicNotchStyle::floating());
    EXPECT_NEAR(content->implicitWidth(), 1440 * 0.079 + 60, 1e-6);
    EXPECT_EQ(content->property("identity").toString(), "notch-true");

    parts.screens.setScreens({SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1512, 982))});
    parts.pipeline.setMode(TranscriptionMode::normal);
    // The style is swapped on the existing item rather than by rebuilding, so the width binding
    // must recompute.
    content->setProperty("notchStyle", QVariant::fromValue(DynamicNotchStyle::notch()));
    EXPECT_NEAR(content->implicitWidth(), 1512 * 0.152, 1e-6);
    EXPECT_EQ(content->property("identity").toString(), "notch-false");

    // Without a main screen the width falls back to 1512 points.
    parts.screens.setScreens({});
    EXPECT_NEAR(content->implicitWidth(), 1512 * 0.152, 1e-6);
}

// Going from normal to copilot yields a different row object. The later switch to hands-free keeps
// that same object.
TEST_F(NotchContentTest, SwitchingTheModeFlagReplacesTheRow)
{
    build();
    auto* before = content->property("row").value<QQuickItem*>();
    parts.pipeline.setMode(TranscriptionMode::copilot);
    auto* afterFlip = content->property("row").value<QQuickItem*>();
    EXPECT_NE(before, afterFlip);
    parts.pipeline.setMode(TranscriptionMode::handsFree); // the flag stays set: same row
    EXPECT_EQ(content->property("row").value<QQuickItem*>(), afterFlip);
}

// Frontmost pid 0 matches no running application, so the view model has no logo and the
// placeholder shows. Once pid 42 with an icon is frontmost and the content is rebuilt, an 18-wide
// logo replaces the placeholder.
TEST_F(NotchContentTest, TheFrontmostIconOrAPlaceholder)
{
    parts.workspace.setFrontmostPid(0);
    build();
    parts.pipeline.setStatus(TranscriptionStatus::recording());
    EXPECT_FALSE(controller->viewModel().hasAppLogo());
    EXPECT_TRUE(settle([&] { return find("logoPlaceholder")->isVisible(); }));

    RunningApplication app;
    app.pid = 42;
    app.localizedName = QStringLiteral("Editor");
    app.icon = QImage(64, 64, QImage::Format_ARGB32);
    app.icon.fill(Qt::blue);
    parts.workspace.setRunningApplications({app});
    parts.workspace.setFrontmostPid(42);
    build(); // fetched each time the content comes on screen
    EXPECT_TRUE(controller->viewModel().hasAppLogo());
    EXPECT_TRUE(settle([&] { return find("appLogo")->isVisible(); }));
    EXPECT_FALSE(find("logoPlaceholder")->isVisible());
    EXPECT_EQ(find("appLogo")->width(), 18);
}
