#include "overlay/NewGlobalShowToast.h"

#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/screen/ScreenService.h"

#include <QGuiApplication>
#include <QPointer>

namespace tarrow {

NewGlobalShowToast::NewGlobalShowToast(OverlayQml& qml, Clock& clock, ScreenService& screens)
    : m_qml(qml), m_clock(clock), m_screens(screens)
{
}

void NewGlobalShowToast::showToast(const QString& title, const QString& description, NewBarToastType type,
                                   double duration, ToastButtonView buttonView)
{
    runOnMain([this, title, description, type, duration, buttonView = std::move(buttonView)] {
        presentToast(title, description, type, duration, buttonView);
    });
}

void NewGlobalShowToast::showInfoToast(const QString& title, const QString& description, double duration)
{
    showToast(title, description, NewBarToastType::info, duration);
}

void NewGlobalShowToast::showLastingToast(const QString& title, const QString& description,
                                          NewBarToastType type, double duration)
{
    runOnMain([this, title, description, type, duration] {
        presentToast(title, description, type, duration, {}, true);
    });
}

NewToastPanel* NewGlobalShowToast::presentToast(const QString& title, const QString& description,
                                                NewBarToastType type, double duration,
                                                ToastButtonView buttonView, bool lasting)
{
    // No list of open toasts is kept: the lasting ones shown before are found among the windows.
    QList<QPointer<NewToastPanel>> earlierWarnings;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* open = qobject_cast<NewToastPanel*>(window);
            open && open->isLasting() && !open->isClosing())
            earlierWarnings.append(open);
    auto model = std::make_unique<NewBarToastViewModel>(title, description, type, duration,
                                                        std::move(buttonView), m_clock);
    NewBarToastViewModel* viewModel = model.get();
    auto* panel = new NewToastPanel(std::move(model), m_qml, m_clock, m_screens);
    panel->setLasting(lasting);
    panel->setupContent();
    QPointer<NewToastPanel> weakPanel(panel);
    viewModel->onHide = [weakPanel] {
        runOnMain([weakPanel] {
            if (weakPanel) weakPanel->close();
        });
    };
    panel->showToast();
    runOnMain([weakPanel, earlierWarnings, keepClear = m_keepClear] {
        if (!weakPanel) return;
        // A warning still on screen is kept clear as the window's top is: the toast goes below it
        // (where the pointer's screen has room), so the warning stays in sight for its whole time.
        QList<QRect> clear = keepClear ? keepClear() : QList<QRect>();
        QList<NewToastPanel*> warnings;
        for (const QPointer<NewToastPanel>& warning : earlierWarnings)
            if (warning && !warning->isClosing() && !warning->viewModel()->isDismissing()) {
                warnings.append(warning);
                clear.append(warning->geometry());
            }
        weakPanel->placeUnderPointer(clear);
        // Without room it lies over a warning, whose time then stands still until it leaves.
        const QMargins margins(NewToastPanel::margin, NewToastPanel::margin, NewToastPanel::margin,
                               NewToastPanel::margin);
        const QRect card = weakPanel->geometry().marginsRemoved(margins);
        for (NewToastPanel* warning : warnings)
            if (warning->geometry().marginsRemoved(margins).intersects(card)) warning->coverWith(*weakPanel);
    });
    return panel;
}

} // namespace tarrow
