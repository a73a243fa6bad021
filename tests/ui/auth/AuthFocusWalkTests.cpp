// Tab and Shift+Tab round every sign-in page as the window draws it, at the application's smallest
// size: every field and button is a stop, in reading order, each with its whole ring in the picture
// (judged as in the dashboard's focus walk), and after a round the e-mail field still takes typing.
#include "AuthHarness.h"
#include "support/FocusRingCheck.h"
#include "support/TestHelpers.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_AuthPlugin)

namespace tarrow::test {
namespace {

QQuickItem* findNamed(QQuickItem* item, const QString& name)
{
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, name)) return found;
    return nullptr;
}

class AuthFocusWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setInitialProperties({{QStringLiteral("coordinator"), QVariant::fromValue(coordinator())}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(Qt::white);
        view.setSource(QUrl(QStringLiteral("qrc:/Tarrow/Auth/AuthView.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(964, 651);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.isExposed(); }, 10000));
    }

    AuthVisualCoordinator* coordinator() { return harness.coordinator(); }
    QQuickItem* page() { return view.rootObject()->property("page").value<QQuickItem*>(); }
    QObject* model() { return page()->property("viewModel").value<QObject*>(); }

    static void pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // A page as the flow opens it, past its first focus.
    void open(const char* name)
    {
        coordinator()->setCurrentPage(QString::fromLatin1(name));
        pump();
        harness.advance(1000);
        pump();
    }

    // The stop a path names: "a/b" is b inside a; a field stands for its editor.
    QQuickItem* stop(const QString& path)
    {
        QQuickItem* item = page();
        for (const QString& name : path.split(u'/'))
            item = findNamed(item, name);
        if (item)
            if (auto* editor = item->property("field").value<QQuickItem*>()) return editor;
        return item;
    }

    // The stop's path among `paths`, else what it is.
    QString nameOf(QQuickItem* item, const QStringList& paths)
    {
        for (const QString& path : paths)
            if (stop(path) == item) return path;
        return QStringLiteral("(") + describe(item) + QLatin1Char(')');
    }

    // One round by `key` from the focused stop back to it: the stops in the order reached, each
    // stop's ring judged on the way.
    QStringList round(Qt::Key key, const QStringList& paths, const QString& where, QStringList& faults)
    {
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QList<QQuickItem*> reached;
        QStringList order;
        for (QQuickItem* at = view.activeFocusItem(); !reached.contains(at); at = view.activeFocusItem()) {
            if (!at || at == view.contentItem() || at == view.rootObject()) {
                faults << where + QStringLiteral(": focus on nothing after ") +
                              order.join(QStringLiteral(", "));
                return order;
            }
            reached << at;
            order << nameOf(at, paths);
            faults << ringFaults(view, at, where + QStringLiteral(" ") + order.last());
            QTest::keyClick(&view, key, modifiers);
            pump();
        }
        if (view.activeFocusItem() != reached.first())
            faults << where + QStringLiteral(": the round never comes back to ") + order.first() +
                          QStringLiteral(", only to ") + nameOf(view.activeFocusItem(), paths);
        return order;
    }

    // Tab from the first stop round to it, then Shift+Tab round the other way: both rounds reach
    // exactly `paths`, in that order and its reverse, every stop with its ring.
    QStringList walk(const QString& where, const QStringList& paths)
    {
        QStringList faults;
        QQuickItem* first = stop(paths.first());
        if (!first) return {where + QStringLiteral(": no ") + paths.first()};
        if (!first->hasActiveFocus()) first->forceActiveFocus(Qt::TabFocusReason);
        pump();
        const QStringList forward = round(Qt::Key_Tab, paths, where + QStringLiteral(" Tab"), faults);
        if (forward != paths)
            faults << where + QStringLiteral(": Tab goes ") + forward.join(QStringLiteral(", "));
        QStringList backward = round(Qt::Key_Backtab, paths, where + QStringLiteral(" Shift+Tab"), faults);
        QStringList expected = paths;
        std::reverse(expected.begin() + 1, expected.end());
        if (backward != expected)
            faults << where + QStringLiteral(": Shift+Tab goes ") + backward.join(QStringLiteral(", "));
        return faults;
    }

    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
        pump();
    }

    AuthHarness harness;
    QQuickView view;
};

// The stops of a page by their paths, in reading order, from one line.
QStringList stops(const QByteArray& paths)
{
    return QString::fromLatin1(paths).split(u' ', Qt::SkipEmptyParts);
}

// The terms line's two links, and the provider buttons, as parts of a line of stops.
constexpr auto kTermsLine = " termsLink privacyLink ";
constexpr auto kProviders = " googleButton appleButton ssoButton ";

// From launch the e-mail field has focus; Tab and Shift+Tab come round to it and it takes typing.
TEST_F(AuthFocusWalk, FromLaunchBothWaysRoundTheEmailPageTheFieldTakesTyping)
{
    harness.advance(300); // the page's first focus
    pump();
    QQuickItem* field = stop(QStringLiteral("emailField"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->hasActiveFocus());
    const QByteArray order =
        QByteArray("emailField continueBlock/primaryButton") + kTermsLine + kProviders + "bottomLink";
    const QStringList faults = walk(QStringLiteral("e-mail page"), stops(order));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    type(QStringLiteral("ada@example.com"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ada@example.com"));
}

// Every other page and state, each walked both ways. The log-in page with a long error scrolls its
// form at this size: a stop reached by the keyboard comes into sight with its ring.
TEST_F(AuthFocusWalk, EveryPageIsWalkedInReadingOrderWithRings)
{
    const QString longError = QStringLiteral(
        "The server could not be reached: the connection to the authentication service timed out after "
        "sixty seconds while it was waiting for an answer. Check the network connection, a VPN or a proxy "
        "that may be in the way, and try again in a moment. If this keeps happening, contact support.");
    const QByteArray logIn =
        QByteArray("emailField passwordField passwordField/revealButton forgotPasswordLink "
                   "logInBlock/primaryButton") +
        kTermsLine + kProviders + "bottomLink";
    const QByteArray registration =
        QByteArray("fullNameField emailField passwordField passwordField/revealButton "
                   "createAccountBlock/primaryButton") +
        kTermsLine + "bottomLink";
    const QByteArray singleSignOn =
        QByteArray("emailField ssoBlock/primaryButton") + kTermsLine + "bottomLink";
    const auto setText = [&](const char* field, const QString& text) {
        stop(QString::fromLatin1(field))->setProperty("text", text);
    };
    const struct
    {
        const char* where;
        std::function<void()> arrange;
        QStringList stops;
    } pages[] = {
        {"log-in page", [&] { open("loginPage"); }, stops(logIn)},
        {"log-in page with a long error",
         [&] {
             open("loginPage");
             setText("emailField", QStringLiteral("ada@example.com"));
             setText("passwordField", QStringLiteral("wrong"));
             harness.services()->fail(QStringLiteral("signInWithPassword"), longError);
             QMetaObject::invokeMethod(model(), "signIn");
             waitUntil([&] { return !model()->property("isLoading").toBool(); });
         },
         stops(logIn)},
        {"registration page", [&] { open("registrationPage"); }, stops(registration)},
        {"verify your e-mail",
         [&] {
             coordinator()->setEmail(QStringLiteral("ada@example.com"));
             open("registrationPage");
             setText("fullNameField", QStringLiteral("Ada Lovelace"));
             setText("passwordField", QStringLiteral("sunny-days-42"));
             QMetaObject::invokeMethod(model(), "signUp");
             waitUntil([&] { return model()->property("showEmailConfirmation").toBool(); });
         },
         stops("resendButton bottomLink")},
        {"single sign-on page", [&] { open("ssoPage"); }, stops(singleSignOn)},
        {"reset, the address", [&] { open("forgotPasswordPage"); },
         stops("emailField nextButton backToLogIn")},
        {"reset, link sent",
         [&] {
             coordinator()->setEmail(QStringLiteral("ada@example.com"));
             open("forgotPasswordPage");
             QMetaObject::invokeMethod(model(), "sendResetLink");
             waitUntil([&] { return model()->property("currentStep").toInt() == 2; });
         },
         stops("resendButton backToLogIn")},
        {"reset, new password",
         [&] {
             open("forgotPasswordPage");
             coordinator()->handlePasswordResetLink(QStringLiteral("token"));
             pump();
         },
         stops("newPasswordField newPasswordField/revealButton confirmPasswordField "
               "confirmPasswordField/revealButton setPasswordButton backToLogIn")},
    };
    QStringList faults;
    for (const auto& state : pages) {
        harness.restart();
        pump();
        state.arrange();
        pump();
        faults << walk(QString::fromLatin1(state.where), state.stops);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
} // namespace tarrow::test
