/*
 * Shares one recorder event tap among the registered HotkeyRecorderModel instances. startTap
 * disables the monitor's tap and installs the recorder tap, creating it through the factory on
 * first use. The tap's callback, deliver, passes each key event to every recording model and
 * swallows it. recordingStopped removes the tap and re-enables the monitor once no model is
 * recording. The destructor does the same without checking.
 */
#include "desktop/hotkeys/HotkeyRecorderHub.h"

#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

HotkeyRecorderHub::HotkeyRecorderHub(TapFactory makeTap, EventTap* monitorTap, Clock& clock, ErrorToast toast,
                                     QObject* parent)
    : QObject(parent), m_makeTap(std::move(makeTap)), m_clock(clock), m_toast(std::move(toast)),
      m_monitorTap(monitorTap)
{
}

HotkeyRecorderHub::~HotkeyRecorderHub()
{
    // The destructor restores the monitor tap even if a model is still recording.
    if (m_tap) m_tap->remove();
    if (m_monitorTap) m_monitorTap->setEnabled(true);
}

void HotkeyRecorderHub::registerModel(HotkeyRecorderModel* model)
{
    m_models.append(model);
    tlog(QStringLiteral("📝 Registered instance. Total: %1").arg(m_models.size()));
}

int HotkeyRecorderHub::registeredCount() const
{
    return int(m_models.size());
}

bool HotkeyRecorderHub::startTap()
{
    tlog(QStringLiteral("🔧 Starting HotkeyRecorderModel event tap setup..."));
    if (m_monitorTap) m_monitorTap->setEnabled(false);
    // A tap that is still installed is only re-enabled, not installed again.
    if (m_tap && m_tap->isInstalled()) {
        m_tap->setEnabled(true);
        return true;
    }
    if (!m_tap) {
        // The tap is created once and kept after remove(), so these connections are made only
        // once.
        m_tap = m_makeTap ? m_makeTap() : nullptr;
        if (m_tap) {
            connect(m_tap.get(), &EventTap::disabledBySystem, this, [this] {
                tlog(QStringLiteral("⚠️ Event tap disabled, re-enabling..."));
                // The tap is re-enabled only while some model is recording.
                if (m_tap && anyRecording()) m_tap->setEnabled(true);
            });
            connect(m_tap.get(), &EventTap::swallowFailed, this, &HotkeyRecorderHub::onSwallowFailed);
        }
    }
    if (!m_tap || !m_tap->install([this](const KeyEvent& event) { return deliver(event); })) {
        tlog(QStringLiteral("❌ Failed to create event tap"));
        return false;
    }
    tlog(QStringLiteral("✅ Event tap created"));
    m_tap->setEnabled(true);
    tlog(QStringLiteral("✅ Event tap enabled"));
    return true;
}

void HotkeyRecorderHub::onSwallowFailed()
{
    // Keys would reach the applications and start dictations while being recorded: stop instead.
    tlog(QStringLiteral("❌ Keys still reach other applications; hotkey recording stopped"));
    showError(
        QStringLiteral("Keyboard Unavailable"),
        QStringLiteral("Another application is holding the keyboard, so the shortcut cannot be recorded. "
                       "Close its menu or dialog and try again."));
    // The list is copied because stopRecording may call back into the hub.
    const auto models = m_models;
    for (const auto& model : models) {
        if (model && model->isRecording()) model->stopRecording();
    }
}

void HotkeyRecorderHub::recordingStopped()
{
    // While another model is still recording, the tap stays installed and the monitor stays off.
    if (anyRecording()) return;
    if (m_tap) m_tap->remove();
    if (m_monitorTap) m_monitorTap->setEnabled(true);
}

bool HotkeyRecorderHub::anyRecording() const
{
    for (const auto& model : m_models) {
        if (model && model->isRecording()) return true;
    }
    return false;
}

bool HotkeyRecorderHub::deliver(const KeyEvent& event)
{
    // A model may stop (and another start) while the event is handed round: copy the list first.
    const auto models = m_models;
    for (const auto& model : models) {
        if (model && model->isRecording()) model->handleKeyEvent(event);
    }
    // While the tap is installed, every key is kept from the other applications, so pressing a
    // shortcut in order to record it does not also trigger that shortcut elsewhere.
    return true; // swallowed, whether or not anyone records
}

} // namespace tarrow
