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
    // No list of open toasts is kept: the lasting ones below are found among the windows.
    QList<NewToastPanel*> below;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* open = qobject_cast<NewToastPanel*>(window);
            open && open->isLasting() && !open->isClosing())
            below.append(open);
    auto model = std::make_unique<NewBarToastViewModel>(title, description, type, duration,
                                                        std::move(buttonView), m_clock);
    NewBarToastViewModel* viewModel = model.get();
    auto* panel = new NewToastPanel(std::move(model), m_qml, m_clock, m_screens);
    panel->setLasting(lasting);
    panel->setupContent();
    for (NewToastPanel* open : below)
        open->coverWith(*panel);
    QPointer<NewToastPanel> weakPanel(panel);
    viewModel->onHide = [weakPanel] {
        runOnMain([weakPanel] {
            if (weakPanel) weakPanel->close();
        });
    };
    panel->showToast();
    runOnMain([weakPanel, keepClear = m_keepClear] {
        if (weakPanel) weakPanel->placeUnderPointer(keepClear ? keepClear() : QList<QRect>());
    });
    return panel;
}

} // namespace tarrow
