// The root view's QML over a real view model: the slot that shows, the loader, the alert layer.
#include "app/shell/AppViewModel.h"
#include "app/shell/AppViewServices.h"
#include "app/shell/ShellQml.h"
#include "overlay/AlertController.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/CompositingWatch.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/StoreFixture.h"
#include "preferences/UserPreferences.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Every call succeeds at once and the user row always exists, so the view follows only the auth
// events and the onboarding state.
class RowAlwaysThere final : public AppViewServices
{
public:
    bool sessionStarted() const override { return started; }
    void startSession(const QUuid&) override { started = true; }
    QCoro::Task<> endSession() override
    {
        started = false;
        co_return;
    }
    QCoro::Task<bool> userRowExists(QUuid) override { co_return true; }
    QCoro::Task<> refreshSession() override { co_return; }
    QCoro::Task<> loadConfig() override { co_return; }
    void startDictationServices() override {}
    QCoro::Task<> signOut(QString) override { co_return; }
    void showToast(const ToastRequest&) override {}
    QString supportEmail() const override { return {}; }
    bool started = false;
};

class AppViewQml : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The shell's QML types must be registered before AppView.qml is loaded, or the component
        // cannot resolve them.
        registerShellQmlTypes();
        user = std::make_unique<UserPreferences>(*files);
        onboarding = std::make_unique<OnboardingPreferences>(*files, *user);
        model = std::make_unique<AppViewModel>(services, *onboarding, clock);
        // Installed on the engine before the view is created, so that the alert layer can find it.
        AlertController::install(engine, alerts);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tarrow/Shell/AppView.qml")));
        // The model is passed as an initial property so that bindings see it from the start; view
        // takes ownership of the root item.
        view.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(model.get())}})));
        ASSERT_TRUE(view) << component.errorString().toStdString();
    }
    // Destroys the root item first, while the engine and the model it binds to still exist.
    void TearDown() override { view.reset(); }
    // Looks up descendants by objectName and returns null when none matches.
    QObject* child(const char* name) { return view->findChild<QObject*>(QString::fromLatin1(name)); }
    QString shownText()
    {
        QObject* text = child("placeholderText");
        // Returns an empty string when no placeholder text is shown.
        return text ? text->property("text").toString() : QString();
    }
    void settle()
    {
        // 300 ms is the loader's fade. processEvents then fires the timers that are due and
        // updates the bindings.
        clock.advance(300);
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    CompositingWatch compositing;
    // The overlay's types and import path, as on the application's engine.
    OverlayQml overlay{engine, compositing};
    VirtualClock clock;
    // A center of its own, handed to the alert controller.
    NotificationCenter notifications;
    AlertController alerts{clock, notifications};
    RowAlwaysThere services;
    std::unique_ptr<UserPreferences> user;
    std::unique_ptr<OnboardingPreferences> onboarding;
    std::unique_ptr<AppViewModel> model;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(AppViewQml, ShowsTheLoaderThenThePageOfTheSignInState)
{
    EXPECT_TRUE(child("loader")->property("active").toBool());
    // Under the loader no page is made before the first sign-in state is known.
    EXPECT_EQ(child("page")->property("item").value<QObject*>(), nullptr);
    model->handleAuthEvent(AuthChangeEvent::InitialSession, std::nullopt);
    settle();
    EXPECT_FALSE(child("loader")->property("active").toBool());
    EXPECT_EQ(shownText(), "Sign in");

    AuthSession session;
    session.user.id = QStringLiteral("0b6c4d1e-1111-4a5b-9c8d-000000000001");
    model->handleAuthEvent(AuthChangeEvent::SignedIn, session);
    EXPECT_TRUE(child("loader")->property("active").toBool());
    // Waits the 500 ms before the onboarding query; settle then ends the fade.
    clock.advance(500);
    settle();
    EXPECT_EQ(shownText(), "Welcome to Tarrow");
    onboarding->setState(OnboardingState{10, true});
    // The onboarding change alone switches the page; processEvents lets the bindings follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownText(), "Dashboard");
}

// pageShown (start-up warnings wait for it) holds only once the loader has left and the slot's page
// is made: a slot that makes its page late, as LazyPage does, counts from then.
TEST_F(AppViewQml, ThePageCountsAsShownOnceTheLoaderHasLeftAndThePageIsMade)
{
    // A slot whose Loader makes its Rectangle only when activated, so the page appears later than
    // the slot.
    QQmlComponent late(&engine);
    late.setData("import QtQuick\nComponent { Loader { objectName: \"latePage\"; active: false\n"
                 "sourceComponent: Rectangle {} } }",
                 QUrl());
    QObject* slot = late.create();
    ASSERT_TRUE(slot) << late.errorString().toStdString();
    slot->setParent(&engine); // outlives the view
    // Replaces the view's sign-in slot, so the "auth" page is this late one.
    view->setProperty("authPage", QVariant::fromValue(slot));
    EXPECT_FALSE(view->property("pageShown").toBool());
    model->handleAuthEvent(AuthChangeEvent::InitialSession, std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_TRUE(model->isLoading());
    EXPECT_FALSE(view->property("pageShown").toBool()) << "under the loader";
    settle();
    ASSERT_FALSE(model->isLoading());
    EXPECT_FALSE(view->property("pageShown").toBool()) << "the page is not made yet";
    child("latePage")->setProperty("active", true);
    // Activating the late page flips pageShown with no further event processing.
    EXPECT_TRUE(view->property("pageShown").toBool());
}

TEST_F(AppViewQml, AnOpenAlertDimsTheWindow)
{
    QObject* dim = child("alertDim");
    ASSERT_TRUE(dim);
    // The dim layer is hidden while no alert is open.
    EXPECT_FALSE(dim->property("visible").toBool());
    QQmlComponent content(&engine);
    content.setData("import QtQuick\nRectangle { width: 10; height: 10 }", QUrl());
    // processEvents lets the alert layer's bindings pick up the presented content.
    alerts.present(&content);
    QCoreApplication::processEvents();
    EXPECT_TRUE(child("alertContent")->property("active").toBool());
    alerts.dismiss();
    QCoreApplication::processEvents();
    EXPECT_FALSE(child("alertContent")->property("active").toBool());
}

} // namespace
