/*
 * Input platform for tests that owns a simulated synthesizer and layout, handing each out both as
 * its base interface and as its Sim type for scripting and inspection.
 */
#pragma once

#include "platform/input/InputPlatform.h"
#include "platform/input/sim/SimEventTap.h"
#include "platform/input/sim/SimKeySynthesizer.h"
#include "platform/input/sim/SimKeyboardLayout.h"

#include <QPointer>

namespace tarrow {

class SimInputPlatform final : public InputPlatform
{
public:
    std::unique_ptr<EventTap> createEventTap() override;
    KeySynthesizer& keySynthesizer() override { return m_synthesizer; }
    KeyboardLayout& keyboardLayout() override { return m_layout; }

    SimKeySynthesizer& simSynthesizer() { return m_synthesizer; }
    SimKeyboardLayout& simLayout() { return m_layout; }
    // The tap created last (null once its owner destroyed it).
    SimEventTap* lastTap() const { return m_lastTap; }

private:
    SimKeySynthesizer m_synthesizer;
    SimKeyboardLayout m_layout;
    // QPointer turns null by itself when the owner of the created tap destroys it, so lastTap
    // never dangles.
    QPointer<SimEventTap> m_lastTap;
};

} // namespace tarrow
