#pragma once

#include "platform/input/KeyEvent.h"

#include <QObject>
#include <QSet>
#include <functional>

namespace tarrow {

// A system-wide keyboard tap: sees every key down, key up and modifier change of the session and
// may swallow an event so that the focused application never gets it. Handlers run on the main
// thread, synchronously: the keyboard waits for the answer.
class EventTap : public QObject
{
    Q_OBJECT
public:
    // Answers true to swallow the event.
    using Handler = std::function<bool(const KeyEvent&)>;

    using QObject::QObject;
    ~EventTap() override = default;

    // Starts delivering events to handler (replacing an earlier install). False when the keyboard
    // cannot be observed (no display, no permission); the tap then stays uninstalled.
    virtual bool install(Handler handler) = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

    // A disabled tap delivers nothing and swallows nothing, but stays installed.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    // The keys whose events the handler may want to swallow. Some backends can only hold back
    // events of keys declared here (X11 grabs them); a swallow answer for any other key may be
    // ignored. The handler still sees every key.
    virtual void setSwallowableKeys(const QSet<quint16>& keys) = 0;
    virtual QSet<quint16> swallowableKeys() const = 0;

Q_SIGNALS:
    // The system switched the tap off (too slow, or user input); the owner decides what to do.
    void disabledBySystem();
    // A tap that keeps keys from the applications could not do so after retrying (another client
    // holds the keyboard): keys still reach them.
    void swallowFailed();
};

} // namespace tarrow
