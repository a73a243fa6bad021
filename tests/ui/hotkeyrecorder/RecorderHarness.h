/*
 * Wraps a HotkeyRecorderHub so QML tests and the gallery can drive it. The hub gets a factory that
 * builds a SimEventTap; the harness keeps a pointer to that tap so `press` and `release` can
 * inject keys. The hub also gets a separate monitor tap, a virtual clock moved by `advance`, and a
 * callback that stores each toast as "title / message" and signals the change.
 */
#pragma once

#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "platform/input/sim/SimEventTap.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tarrow::test {

// What the recorder's QML tests and pictures drive: a hub over the sim keyboard, in virtual time,
// with its error toasts collected.
class RecorderHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tarrow::HotkeyRecorderHub* hub READ hub CONSTANT)
    Q_PROPERTY(QStringList toasts READ toasts NOTIFY toastsChanged)
    Q_PROPERTY(bool tapInstalled READ tapInstalled)
public:
    explicit RecorderHarness(QObject* parent = nullptr)
        : QObject(parent), m_hub(
                               [this]() -> std::unique_ptr<EventTap> {
                                   auto tap = std::make_unique<SimEventTap>();
                                   // `QPointer` turns null if that tap is destroyed, so `press`,
                                   // `release` and `tapInstalled` then report false instead of
                                   // using it.
                                   m_tap = tap.get();
                                   return tap;
                               },
                               &m_monitorTap, m_clock,
                               [this](const QString& title, const QString& message) {
                                   m_toasts.append(title + QStringLiteral(" / ") + message);
                                   Q_EMIT toastsChanged();
                               })
    {
    }

    HotkeyRecorderHub* hub() { return &m_hub; }
    QStringList toasts() const { return m_toasts; }
    bool tapInstalled() const { return m_tap && m_tap->isInstalled(); }

    // The key is cut to 16 bits before reaching the tap.
    Q_INVOKABLE bool press(int key) { return m_tap && m_tap->press(quint16(key)); }
    Q_INVOKABLE bool release(int key) { return m_tap && m_tap->release(quint16(key)); }
    Q_INVOKABLE void advance(int ms) { m_clock.advance(ms); }
    Q_INVOKABLE bool monitorEnabled() const { return m_monitorTap.isEnabled(); }
    Q_INVOKABLE void clearToasts()
    {
        m_toasts.clear();
        Q_EMIT toastsChanged();
    }

Q_SIGNALS:
    void toastsChanged();

private:
    VirtualClock m_clock;
    SimEventTap m_monitorTap;
    QPointer<SimEventTap> m_tap;
    QStringList m_toasts;
    // Declared last: it is built after, and destroyed before, the clock, monitor tap and toast
    // list it refers to.
    HotkeyRecorderHub m_hub;
};

} // namespace tarrow::test
