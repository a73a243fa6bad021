#pragma once

#include "overlay/NewBarToastType.h"

#include <QString>
#include <functional>

namespace tarrow {

// How onboarding shows a bar toast (the app passes NewGlobalShowToast; tests record).
using OnboardingToast =
    std::function<void(const QString& title, const QString& text, NewBarToastType type, double seconds)>;

} // namespace tarrow
