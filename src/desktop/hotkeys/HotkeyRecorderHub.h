#pragma once

#include "platform/foundation/Clock.h"
#include "platform/input/EventTap.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace tarrow {

class HotkeyRecorderModel;

// The one keyboard tap every hotkey recorder shares. While any recorder records, the tap swallows
// every key (nothing reaches the focused application) and the key monitor's tap is disabled, so no
// dictation hotkey fires; when the last recorder stops, the tap is removed (releasing its grab) and
// the monitor's tap is enabled again. When the tap cannot keep the keys from the applications,
// every recording stops and an error toast says why. Main thread only.
class HotkeyRecorderHub : public QObject
{
    Q_OBJECT
public:
    using TapFactory = std::function<std::unique_ptr<EventTap>()>;
    // An error bar toast: title and message (4.0 s, no button).
    using ErrorToast = std::function<void(const QString& title, const QString& message)>;

    // monitorTap may be null (no key monitor running).
    HotkeyRecorderHub(TapFactory makeTap, EventTap* monitorTap, Clock& clock, ErrorToast toast,
                      QObject* parent = nullptr);

    Clock& clock() const { return m_clock; }
    void showError(const QString& title, const QString& message) const
    {
        if (m_toast) m_toast(title, message);
    }
    ~HotkeyRecorderHub() override;

    // Models register when created; destroyed ones drop out of the list by themselves.
    void registerModel(HotkeyRecorderModel* model);
    int registeredCount() const;

    // A model started recording: false when the tap cannot be created.
    bool startTap();
    // A model stopped: when none records any more, the tap goes and the monitor's tap comes back.
    void recordingStopped();

    bool isTapInstalled() const { return m_tap && m_tap->isInstalled(); }
    EventTap* tap() const { return m_tap.get(); }

private:
    bool deliver(const KeyEvent& event);
    void onSwallowFailed();
    bool anyRecording() const;

    TapFactory m_makeTap;
    Clock& m_clock;
    ErrorToast m_toast;
    QPointer<EventTap> m_monitorTap;
    std::unique_ptr<EventTap> m_tap;
    QList<QPointer<HotkeyRecorderModel>> m_models;
};

} // namespace tarrow
