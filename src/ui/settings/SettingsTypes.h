#pragma once

#include "account/SessionManager.h"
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

// The signed-in session as the settings page reads it (the team policy locks).
struct SessionManagerForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::SessionManager)
    QML_NAMED_ELEMENT(SessionManager)
    QML_UNCREATABLE("The session comes from the application")
};

} // namespace tarrow
