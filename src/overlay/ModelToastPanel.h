#pragma once

#include "overlay/AchievementToastViewModel.h"
#include "overlay/BarToastViewModel.h"
#include "overlay/ToastExit.h"
#include "platform/screen/OverlayWindow.h"

#include <memory>

namespace tarrow {

// An older toast panel that holds its model and has only the exit of the bar toasts: the card slides
// out at once, 0.4 s later the panel fades for 0.3 s, then the timer stops and the panel is ordered out.
template <typename Model> class ModelToastPanel : public OverlayWindow
{
public:
    ModelToastPanel(std::unique_ptr<Model> viewModel, Clock& clock, CompositingWatch& compositing)
        : OverlayWindow(compositing), m_viewModel(std::move(viewModel)), m_clock(clock)
    {
    }

    Model* viewModel() const { return m_viewModel.get(); }

    void close()
    {
        m_viewModel->setDismissing(true);
        runToastExit(*this, m_clock, [model = m_viewModel.get()] { model->stopTimer(); });
    }

private:
    std::unique_ptr<Model> m_viewModel;
    Clock& m_clock;
};

using AchievementToastPanel = ModelToastPanel<AchievementToastViewModel>;
using ToastPanel = ModelToastPanel<BarToastViewModel>;

} // namespace tarrow
