#pragma once

#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "audio/meter/MicrophoneViewModel.h"

#include <QtQml/qqml.h>

namespace tarrow {

// The microphone card's models as the settings pages see them; both made by the card's opener.
struct MicrophoneSelectionViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::MicrophoneSelectionViewModel)
    QML_NAMED_ELEMENT(MicrophoneSelectionViewModel)
    QML_UNCREATABLE("Made by the card's opener")
};

struct MicrophoneViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::MicrophoneViewModel)
    QML_NAMED_ELEMENT(MicrophoneViewModel)
    QML_UNCREATABLE("Made by the card's opener")
};

} // namespace tarrow
