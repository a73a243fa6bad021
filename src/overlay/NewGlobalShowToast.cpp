#include "overlay/NewGlobalShowToast.h"

#include "overlay/NewToastPanel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/screen/ScreenService.h"

#include <QPointer>

namespace tarrow {

void NewGlobalShowToast::showToast(const QString& title, const QString& description, NewBarToastType type,
                                   double duration, ToastButtonView buttonView)
{
    runOnMain([title, description, type, duration, buttonView = std::move(buttonView)] {
        presentToast(title, description, type, duration, buttonView);
    });
}

void NewGlobalShowToast::showInfoToast(const QString& title, const QString& description, double duration)
{
    showToast(title, description, NewBarToastType::info, duration);
}

NewToastPanel* NewGlobalShowToast::presentToast(const QString& title, const QString& description,
                                                NewBarToastType type, double duration,
                                                ToastButtonView buttonView)
{
    Clock& clock = Clock::shared();
    auto model = std::make_unique<NewBarToastViewModel>(title, description, type, duration,
                                                        std::move(buttonView), clock);
    NewBarToastViewModel* viewModel = model.get();
    auto* panel = new NewToastPanel(std::move(model), clock, ScreenService::shared());
    panel->setupContent();
    QPointer<NewToastPanel> weakPanel(panel);
    viewModel->onHide = [weakPanel] {
        runOnMain([weakPanel] {
            if (weakPanel) weakPanel->close();
        });
    };
    panel->showToast();
    runOnMain([weakPanel] {
        if (weakPanel) weakPanel->placeUnderPointer();
    });
    return panel;
}

} // namespace tarrow
