#pragma once

#include <QObject>

namespace tarrow {

// Flags of the current dictation that the key monitor sets and the pipeline reads. A dictation
// started by a hotkey press begins with all four false.
class TranscriptionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isQuickTap MEMBER isQuickTap NOTIFY changed)
    Q_PROPERTY(bool isDoubleTap MEMBER isDoubleTap NOTIFY changed)
    Q_PROPERTY(bool isHandsFreeMode MEMBER isHandsFreeMode NOTIFY changed)
    Q_PROPERTY(bool isCopilotMode MEMBER isCopilotMode NOTIFY changed)
public:
    using QObject::QObject;

    bool isQuickTap = false;  // released within the quick-tap time, cancel pending
    bool isDoubleTap = false; // a second press turned it hands-free
    bool isHandsFreeMode = false;
    bool isCopilotMode = false;

    void set(bool quickTap, bool doubleTap, bool handsFree, bool copilot);
    void reset() { set(false, false, false, false); }

Q_SIGNALS:
    void changed();
};

} // namespace tarrow
