#pragma once

#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"

#include <QtQml/qqml.h>

namespace tarrow {

// The recorder's C++ types as QML sees them: the model, created by each recorder field, and the
// hub, handed to the field by its container.
struct HotkeyRecorderModelForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::HotkeyRecorderModel)
    QML_NAMED_ELEMENT(HotkeyRecorderModel)
};

struct HotkeyRecorderHubForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::HotkeyRecorderHub)
    QML_NAMED_ELEMENT(HotkeyRecorderHub)
    QML_UNCREATABLE("The hub comes from the application")
};

} // namespace tarrow
