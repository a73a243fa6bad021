#pragma once

#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "audio/meter/MicrophoneViewModel.h"

#include <QtQml/qqml.h>

namespace tarrow {

// The audio models the microphone pages use, as QML sees them.
struct MicrophoneViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::MicrophoneViewModel)
    QML_NAMED_ELEMENT(MicrophoneViewModel)
    QML_UNCREATABLE("made by OnboardingServices")
};

struct MicrophoneSelectionViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::MicrophoneSelectionViewModel)
    QML_NAMED_ELEMENT(MicrophoneSelectionViewModel)
    QML_UNCREATABLE("made by OnboardingServices")
};

} // namespace tarrow
