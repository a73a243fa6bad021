#pragma once

#include "platform/foundation/Json.h"
#include "preferences/JsonFileStore.h"

#include <QObject>
#include <functional>

namespace tarrow {

class AppFileManager;
class Clock;

// "one_time_events.json": dictations counted until the hands-free tip has been shown once.
// Every key is required.
struct HandsFreeEventTip
{
    qint64 dictationCount = 0;
    bool hasShownHandsFreeTip = false;

    bool operator==(const HandsFreeEventTip&) const = default;

    static HandsFreeEventTip fromJson(const Json& object);
    Json toJson() const;
};

// Counts finished dictations and shows the hands-free tip once, exactly at the third.
// Main thread only.
class OneTimeEventsPreferences : public QObject
{
    Q_OBJECT
public:
    // An info bar toast (title, text, seconds); the app shell wires it to the overlay.
    using InfoToast = std::function<void(const QString& title, const QString& text, double seconds)>;

    OneTimeEventsPreferences(AppFileManager& files, Clock& clock, QObject* parent = nullptr);

    const HandsFreeEventTip& state() const { return m_state; }
    // Notifies observers and saves nothing.
    void setState(const HandsFreeEventTip& state);
    QString preferencesFileURL() const { return m_store.path(); }

    bool saveState();
    // The pipeline calls it when it has finished handling a dictation.
    void recordDictation();
    void checkHandsFreeTip();

    void setInfoToast(InfoToast toast) { m_toast = std::move(toast); }

Q_SIGNALS:
    void stateWillChange();
    void stateChanged();

private:
    void loadState();
    void change(const std::function<void(HandsFreeEventTip&)>& fn);

    Clock& m_clock;
    JsonFileStore m_store;
    HandsFreeEventTip m_state;
    InfoToast m_toast;
};

} // namespace tarrow
