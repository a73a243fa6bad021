// Pictures of the sign-in pages at the window's two sizes, rendered under a private X server with
// GL: e-mail page; log-in empty, with each kind of error, a provider's offline notice and loading;
// registration at each strength, with an error and "Verify your email"; single sign-on with its
// error; the three reset steps, the first with a long error.
#include "AuthHarness.h"
#include "support/GalleryShots.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

// Registers the statically linked QML plugins for the components and Auth modules, so the view can
// load AuthView.qml from the qrc import path that main adds.
Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_AuthPlugin)

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The page currently shown is read from the root object's "page" property on each call;
// rootObject() is dereferenced unchecked, so this helper relies on main having returned early when
// loading failed.
QQuickItem* page(QQuickView& view)
{
    return view.rootObject()->property("page").value<QQuickItem*>();
}

// The model belongs to whatever page is shown, so it is fetched afresh after each open() rather
// than cached.
QObject* model(QQuickView& view)
{
    return page(view)->property("viewModel").value<QObject*>();
}

// Searches the whole page subtree by objectName and writes "text"; a name that matches nothing is
// skipped silently, so a misspelt field yields a picture without that text instead of a failure.
void setField(QQuickView& view, const char* name, const QString& text)
{
    if (auto* field = page(view)->findChild<QQuickItem*>(QString::fromLatin1(name)))
        field->setProperty("text", text);
}

} // namespace

int main(int argc, char** argv)
{
    // The temporary directory stays alive until main returns, and prepareGalleryProcess receives
    // it before the QGuiApplication is constructed.
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    const GalleryOptions options = galleryOptions(app.arguments());

    AuthHarness harness;
    FakeAuthServices& services = *harness.services();
    AuthVisualCoordinator& coordinator = *harness.coordinator();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setInitialProperties({{QStringLiteral("coordinator"), QVariant::fromValue(&coordinator)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::white);
    view.setSource(QUrl(QStringLiteral("qrc:/Tarrow/Auth/AuthView.qml")));
    // If AuthView.qml does not load, the run ends with status 1 before any picture is saved.
    if (view.status() != QQuickView::Ready) return 1;

    bool failed = false;
    const QString longError = QStringLiteral(
        "The server could not be reached: the connection to the authentication service timed out after "
        "sixty seconds while it was waiting for an answer. Check the network connection, a VPN or a proxy "
        "that may be in the way, and try again in a moment. If this keeps happening, contact support.");

    // Both sizes reuse one view, harness and fake; the suffix turns a name like "login-error" into
    // "login-error-964x651".
    for (const QSize size : {QSize(964, 651), QSize(1440, 900)}) {
        view.resize(size);
        view.show();
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        // Each picture restarts the harness, arranges its state, then advances virtual time 1000
        // ms and waits 900 ms of real time before saving. failed is combined with |=, so one
        // failed save sets the exit status but the remaining pictures are still taken.
        const auto shoot = [&](const QString& name, const std::function<void()>& arrange) {
            harness.restart();
            arrange();
            harness.advance(1000); // past every first-focus delay
            pause(900);            // the progress bar (0.8 s) and the spinner settle
            failed |= saveWindowShot(options, name + suffix, view);
        };
        // Only switches the page; shoot's advance and pause give the page its settling time
        // afterwards.
        const auto open = [&](const char* pageName) {
            coordinator.setCurrentPage(QString::fromLatin1(pageName));
        };

        // No open is needed, because restart leaves the flow on the e-mail page.
        shoot(QStringLiteral("email"),
              [&] { setField(view, "emailField", QStringLiteral("ada@example.com")); });
        shoot(QStringLiteral("login-empty"), [&] { open("loginPage"); });
        shoot(QStringLiteral("login-error"), [&] {
            open("loginPage");
            setField(view, "emailField", QStringLiteral("ada@example.com"));
            setField(view, "passwordField", QStringLiteral("wrong-password"));
            services.fail(QStringLiteral("signInWithPassword"), longError);
            QMetaObject::invokeMethod(model(view), "signIn");
        });
        // The password field stays empty and no failure is configured, so this picture shows what
        // signIn does without a password.
        shoot(QStringLiteral("login-no-password"), [&] {
            open("loginPage");
            setField(view, "emailField", QStringLiteral("ada@example.com"));
            QMetaObject::invokeMethod(model(view), "signIn");
        });
        shoot(QStringLiteral("login-wrong-password"), [&] {
            open("loginPage");
            setField(view, "emailField", QStringLiteral("ada@example.com"));
            setField(view, "passwordField", QStringLiteral("wrong-password"));
            services.fail(QStringLiteral("signInWithPassword"), QStringLiteral("Invalid login credentials"));
            QMetaObject::invokeMethod(model(view), "signIn");
        });
        // offline is set before the page opens, and the Google sign-in is started through the
        // coordinator rather than through the page's model.
        shoot(QStringLiteral("login-provider-notice"), [&] {
            services.offline = true;
            open("loginPage");
            setField(view, "emailField", QStringLiteral("ada@example.com"));
            coordinator.signInWithGoogle();
        });
        // hold stops the fake from answering, so the picture catches the loading state; the next
        // restart clears hold and calls release.
        shoot(QStringLiteral("login-loading"), [&] {
            open("loginPage");
            setField(view, "emailField", QStringLiteral("ada@example.com"));
            setField(view, "passwordField", QStringLiteral("correct-horse"));
            services.hold = true;
            QMetaObject::invokeMethod(model(view), "signIn");
        });
        // One password for each strength picture; "empty" leaves the field blank.
        const QList<std::pair<QString, QString>> strengths = {
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("weak"), QStringLiteral("abc12")},
            {QStringLiteral("medium"), QStringLiteral("adalovelace1")},
            {QStringLiteral("strong"), QStringLiteral("sunny-days-42")},
        };
        // The lambda captures password by reference; this is sound only because shoot calls
        // arrange before the loop moves on.
        for (const auto& [strength, password] : strengths)
            shoot(QStringLiteral("registration-") + strength, [&] {
                // The address is set on the coordinator before the page opens, not typed into a
                // field.
                coordinator.setEmail(QStringLiteral("ada@example.com"));
                open("registrationPage");
                setField(view, "fullNameField", QStringLiteral("Ada Lovelace"));
                setField(view, "passwordField", password);
            });
        shoot(QStringLiteral("registration-verify"), [&] {
            coordinator.setEmail(QStringLiteral("ada@example.com"));
            open("registrationPage");
            setField(view, "fullNameField", QStringLiteral("Ada Lovelace"));
            setField(view, "passwordField", QStringLiteral("sunny-days-42"));
            QMetaObject::invokeMethod(model(view), "signUp");
        });
        shoot(QStringLiteral("registration-error"), [&] {
            coordinator.setEmail(QStringLiteral("ada@example.com"));
            open("registrationPage");
            setField(view, "fullNameField", QStringLiteral("Ada Lovelace"));
            setField(view, "passwordField", QStringLiteral("sunny-days-42"));
            services.fail(QStringLiteral("signUpWithWebAPI"), QStringLiteral("down"));
            QMetaObject::invokeMethod(model(view), "signUp");
        });
        // With connectionId cleared (restart sets it back to "conn_123"), the fake has no
        // connection id to offer when signInWithSSO runs.
        shoot(QStringLiteral("sso-error"), [&] {
            open("ssoPage");
            setField(view, "emailField", QStringLiteral("ada@example.com"));
            services.connectionId = std::nullopt;
            QMetaObject::invokeMethod(model(view), "signInWithSSO");
        });
        shoot(QStringLiteral("reset-1"), [&] {
            coordinator.setEmail(QStringLiteral("ada@example.com"));
            open("forgotPasswordPage");
        });
        // This is the long-error variant of the first reset step; reset-2 repeats the same call
        // without a failure.
        shoot(QStringLiteral("reset-1-error"), [&] {
            coordinator.setEmail(QStringLiteral("ada@example.com"));
            open("forgotPasswordPage");
            services.fail(QStringLiteral("resetPassword"), longError);
            QMetaObject::invokeMethod(model(view), "sendResetLink");
        });
        shoot(QStringLiteral("reset-2"), [&] {
            coordinator.setEmail(QStringLiteral("ada@example.com"));
            open("forgotPasswordPage");
            QMetaObject::invokeMethod(model(view), "sendResetLink");
        });
        // The reset link moves the page to the new-password step; the two passwords differ only in
        // their last digit, so setNewPassword receives a confirmation that does not match.
        shoot(QStringLiteral("reset-3"), [&] {
            coordinator.setEmail(QStringLiteral("ada@example.com"));
            open("forgotPasswordPage");
            coordinator.handlePasswordResetLink(QStringLiteral("token"));
            setField(view, "newPasswordField", QStringLiteral("new-pass-99"));
            setField(view, "confirmPasswordField", QStringLiteral("new-pass-98"));
            QMetaObject::invokeMethod(model(view), "setNewPassword");
        });
    }
    // The final restart releases any held call and empties the fake; the exit status is 1 if any
    // save failed.
    harness.restart();
    return failed ? 1 : 0;
}
