#pragma once

#include "desktop/hotkeys/KeyMonitor.h"
#include "ui/onboarding/practice/PracticeDictation.h"

#include <QStringList>

namespace tarrow::test {

// Records what the practice steps ask of the dictation. Making the notch the first time installs
// "notch" handlers on the monitor, as the real notch model does at its creation.
class FakePracticeDictation final : public PracticeDictation
{
public:
    explicit FakePracticeDictation(KeyMonitor* monitor = nullptr) : m_monitor(monitor) {}

    QStringList log;
    bool notchExists = false;

    void startRecording() override { log << "start"; }
    void stopRecording() override { log << "stop"; }
    void makeNotchControllerIfNeeded() override
    {
        log << "makeNotch";
        if (notchExists) return;
        notchExists = true;
        reinstallNotchHandlers();
    }
    void reinstallNotchHandlers() override
    {
        log << "notchHandlers";
        if (!m_monitor) return;
        m_monitor->onFunctionKeyPress = [this] { log << "notchPress"; };
        m_monitor->onFunctionKeyRelease = [this] { log << "notchRelease"; };
    }

private:
    KeyMonitor* m_monitor;
};

} // namespace tarrow::test
