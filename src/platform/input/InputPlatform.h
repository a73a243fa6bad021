#pragma once

#include "platform/input/EventTap.h"
#include "platform/input/KeySynthesizer.h"
#include "platform/input/KeyboardLayout.h"

#include <memory>

namespace tarrow {

// Entry point of the keyboard layer: sim or linux, chosen by platformKind() at first use.
class InputPlatform
{
public:
    virtual ~InputPlatform() = default;

    // A new tap; each owner (key monitor, hotkey recorder) installs its own.
    virtual std::unique_ptr<EventTap> createEventTap() = 0;
    // A tap that swallows every key while installed and enabled, whatever the handler answers
    // (a recorder capturing a combination). Backends that honour any swallow answer reuse the
    // ordinary tap.
    virtual std::unique_ptr<EventTap> createSwallowAllEventTap() { return createEventTap(); }
    virtual KeySynthesizer& keySynthesizer() = 0;
    virtual KeyboardLayout& keyboardLayout() = 0;
};

} // namespace tarrow
