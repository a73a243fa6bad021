#pragma once

#include "platform/input/InputPlatform.h"
#include "platform/input/linux/X11EchoFilter.h"
#include "platform/input/linux/X11KeySynthesizer.h"
#include "platform/input/linux/X11KeyboardLayout.h"

namespace tarrow {

// The keyboard layer on an X11 display (empty name: $DISPLAY). Each part has its own connection.
class X11InputPlatform final : public InputPlatform
{
public:
    explicit X11InputPlatform(QByteArray displayName = {});

    std::unique_ptr<EventTap> createEventTap() override;
    std::unique_ptr<EventTap> createSwallowAllEventTap() override;
    KeySynthesizer& keySynthesizer() override { return m_synthesizer; }
    KeyboardLayout& keyboardLayout() override { return m_layout; }

private:
    QByteArray m_displayName;
    std::shared_ptr<X11EchoFilter> m_echoes;
    X11KeySynthesizer m_synthesizer;
    X11KeyboardLayout m_layout;
};

} // namespace tarrow
