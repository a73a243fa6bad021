/*
 * Checks the permission toast's QML Open button: its size and label, and that clicking it runs
 * only that toast's action and closes only that toast. present shows an error toast whose button
 * view is loaded from the QML resource. openButton finds the button by object name inside a
 * panel's content.
 */
#include "overlay/NewGlobalShowToast.h"
#include "overlay/ToastFixture.h"

#include <QQuickItem>
#include <QTest>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class PermissionToastView : public ToastFixture
{
protected:
    NewToastPanel* present(std::function<void()> action)
    {
        ToastButtonView button;
        button.source = QUrl(QStringLiteral("qrc:/Tarrow/Overlay/NewPermissionToastView.qml"));
        button.action = std::move(action);
        return toasts.presentToast(QStringLiteral("Microphone Error"),
                                   QStringLiteral("Tarrow needs microphone access to function."),
                                   NewBarToastType::error, 7.0, button);
    }
    static QQuickItem* openButton(NewToastPanel* panel)
    {
        // Returns null when the panel has no content, so the caller's ASSERT catches a toast whose
        // view did not load.
        return panel->content()
                   ? panel->content()->findChild<QQuickItem*>(QStringLiteral("permissionOpenButton"))
                   : nullptr;
    }
};

} // namespace

// "Open" belongs to its own toast: with two toasts on screen, pressing the newer one's button
// closes that one, not the first panel in the window list.
TEST_F(PermissionToastView, OpenRunsItsActionAndClosesItsOwnToast)
{
    QStringList opened;
    QPointer<NewToastPanel> older = present([&] { opened << "older"; });
    QPointer<NewToastPanel> newer = present([&] { opened << "newer"; });
    turn();
    QQuickItem* button = openButton(newer);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), 120);
    EXPECT_EQ(button->height(), 48);
    auto* label = button->findChild<QQuickItem*>(QStringLiteral("openLabel"));
    ASSERT_NE(label, nullptr) << "the button shows its label";
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Open"));
    EXPECT_GT(label->width(), 0);
    // Invoking clicked emits the button's signal just as a press would.
    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    turn();
    EXPECT_EQ(opened, QStringList{"newer"});
    EXPECT_TRUE(newer->isClosing());
    EXPECT_FALSE(older->isClosing());
}
