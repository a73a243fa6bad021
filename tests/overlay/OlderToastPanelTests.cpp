// The older toast panels: the view toast's timer, close button and exit, and the shared exit of the
// model panels.
#include "ToastFixture.h"
#include "overlay/ModelToastPanel.h"
#include "overlay/ViewToastPanel.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class OlderToastPanel : public ToastFixture
{
protected:
    QQmlComponent* contentComponent()
    {
        // Parented to owner, so every component a test makes is deleted with the fixture.
        auto* component = new QQmlComponent(&engine, &owner);
        // The content is 200 by 60; the panel sizes checked below (224 by 84) are this plus 24 in
        // each direction.
        component->setData(
            "import QtQuick\nRectangle { implicitWidth: 200; implicitHeight: 60; color: 'white' }",
            QUrl::fromLocalFile(QStringLiteral("/content.qml")));
        return component;
    }
    // Declared after the fixture's engine, so it is destroyed first and takes its components down
    // before the engine goes.
    QObject owner;
};

TEST_F(OlderToastPanel, ViewToastWithoutDurationStaysUntilClosed)
{
    // A QPointer turns null once the panel is deleted, which is how these tests see that the exit
    // has finished.
    QPointer<ViewToastPanel> panel = new ViewToastPanel(contentComponent(), false, 0, qml, clock);
    int hides = 0;
    panel->onHide = [&hides] { ++hides; };
    EXPECT_FALSE(panel->hasTimer());
    EXPECT_EQ(panel->size(), QSize(224, 84));
    EXPECT_FALSE(panel->content()->findChild<QQuickItem*>(QStringLiteral("closeButton"))->isVisible())
        << "not dismissable: no close button";
    // A minute of virtual time passes, and the panel is still open because a duration of 0 starts
    // no timer.
    advance(60'000);
    ASSERT_TRUE(panel);
    panel->close();
    // close starts a 300 ms exit: at 299 ms the panel still exists, at 300 ms it is gone and
    // onHide has run exactly once.
    advance(299);
    EXPECT_TRUE(panel);
    advance(1);
    EXPECT_FALSE(panel);
    EXPECT_EQ(hides, 1);
}

TEST_F(OlderToastPanel, ViewToastClosesItselfAfterItsDuration)
{
    // A duration of 2 (seconds) fires at 2000 ms, then the same 300 ms exit deletes the panel at
    // 2300 ms.
    QPointer<ViewToastPanel> panel = new ViewToastPanel(contentComponent(), true, 2, qml, clock);
    advance(2000);
    ASSERT_TRUE(panel);
    advance(300);
    EXPECT_FALSE(panel);
}

TEST_F(OlderToastPanel, ViewToastCloseButtonSlidesOutThenClosesTheCardAfterADelay)
{
    QPointer<ViewToastPanel> panel = new ViewToastPanel(contentComponent(), true, 0, qml, clock);
    EXPECT_TRUE(panel->content()->findChild<QQuickItem*>(QStringLiteral("closeButton"))->isVisible());
    // The button first slides out for 400 ms, then the 300 ms close runs, so deletion comes at 700
    // ms. turn() lets the queued start run; while dismissing, the input region is empty.
    panel->dismissFromButton();
    turn();
    EXPECT_TRUE(panel->isDismissing());
    EXPECT_TRUE(panel->inputRegion().isEmpty());
    advance(400 + 299);
    EXPECT_TRUE(panel);
    advance(1);
    EXPECT_FALSE(panel);
}

TEST_F(OlderToastPanel, ModelPanelsShareTheBarToastExit)
{
    auto model = std::make_unique<BarToastViewModel>();
    model->timer = clock.repeating(50, model.get(), [] {});
    bool hidden = false;
    model->onHide = [&hidden] { hidden = true; };
    // The panel takes ownership of the model, so vm below is only valid while the panel exists.
    QPointer<ToastPanel> panel = new ToastPanel(std::move(model), clock, compositing);
    panel->showWithoutFocus();
    BarToastViewModel* vm = panel->viewModel();
    panel->close();
    EXPECT_TRUE(vm->isDismissing());
    // 700 ms, the same total as the view toast's button exit.
    advance(700);
    EXPECT_FALSE(panel);
    EXPECT_FALSE(hidden) << "the exit does not run onHide again";
}

TEST_F(OlderToastPanel, ModelDismissStopsTheTimerAndRunsOnHide)
{
    AchievementToastViewModel model;
    model.timer = clock.repeating(50, &model, [] {});
    int hides = 0;
    model.onHide = [&hides] { ++hides; };
    // Called on the model alone, with no panel around it.
    model.dismiss();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(model.timer && model.timer->isActive());
}

} // namespace
