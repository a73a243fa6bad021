/*
 * Backs the microphone card: rows are built from the manager's cached inputs and names, and a
 * pending selection, set by appear and select, is stored only by save through
 * MicrophoneManager::setInput. Each new selection restarts the meter's level test on that device,
 * and save and disappear stop it, so the expected order is appear, any selects, save or cancel,
 * then disappear.
 */
#include "audio/devices/MicrophoneSelectionViewModel.h"

#include "audio/devices/MicrophoneManager.h"
#include "preferences/UserPreferences.h"

#include <initializer_list>

namespace tarrow {

MicrophoneSelectionViewModel::MicrophoneSelectionViewModel(MicrophoneManager& manager,
                                                           UserPreferences& preferences,
                                                           MicrophoneViewModel* meter, QObject* parent)
    : QObject(parent), m_manager(manager), m_preferences(preferences), m_meter(meter)
{
    // A parentless meter is adopted through Qt parenting and deleted with this object.
    if (m_meter && !m_meter->parent()) m_meter->setParent(this);
    // applyDevices emits deviceNamesChanged with every new input list as well, so this one
    // connection also refreshes the rows.
    connect(&m_manager, &MicrophoneManager::deviceNamesChanged, this,
            &MicrophoneSelectionViewModel::rowsChanged);
}

QString MicrophoneSelectionViewModel::descriptionFor(const QString& displayName)
{
    const QString name = displayName.toLower();
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (name.contains(QLatin1String(w))) return true;
        return false;
    };
    // The first matching line wins, so "AirPods Pro" gets the AirPods text rather than the
    // Bluetooth one, and "Auto Detect" matches "auto det".
    if (has({"auto det"})) return QStringLiteral("Uses system default microphone");
    if (has({"macbook", "built-in", "internal"})) return QStringLiteral("Preferred microphone");
    if (has({"iphone"})) return QStringLiteral("Not preferred - Bluetooth connection issues");
    if (has({"airpods"})) return QStringLiteral("Airpods not preferred - sound quality may be affected.");
    if (has({"bluetooth", "airpods", "iphone", "beats", "sony", "bose", "jabra", "wireless"}))
        return QStringLiteral("Bluetooth device - May have sound quality issues");
    return QStringLiteral("External microphone");
}

// Names from the manager's last device list: drawing a row never waits on the audio server.
QString MicrophoneSelectionViewModel::titleFor(const IdentifiableAudioDevice& device) const
{
    if (device.type() == IdentifiableAudioDevice::DeviceReferenceType::uid)
        return m_manager.displayName(device);
    const auto& name = m_manager.defaultInputName();
    return name ? QStringLiteral("Auto-Detect (%1)").arg(*name) : QStringLiteral("Auto-Detect");
}

QVariantList MicrophoneSelectionViewModel::rows() const
{
    QVariantList rows;
    const auto& inputs = m_manager.availableInputs();
    // Before the first device list has come there are no rows at all, not even the default one.
    if (inputs.empty()) return rows;
    std::vector<IdentifiableAudioDevice> entries{IdentifiableAudioDevice::defaultInput()};
    entries.insert(entries.end(), inputs.begin(), inputs.end());
    for (const auto& entry : entries) {
        // Description and preferred use the manager's display name, so for the default row "Auto
        // Detect" yields "Uses system default microphone", while its title may read "Auto-Detect
        // (USB Mic)".
        const QString displayName = m_manager.displayName(entry);
        rows.append(
            QVariantMap{{QStringLiteral("id"), entry.id()},
                        {QStringLiteral("title"), titleFor(entry)},
                        {QStringLiteral("description"), descriptionFor(displayName)},
                        {QStringLiteral("preferred"), IdentifiableAudioDevice::isBuiltInName(displayName)}});
    }
    return rows;
}

void MicrophoneSelectionViewModel::setSelection(std::optional<IdentifiableAudioDevice> device)
{
    m_selected = std::move(device);
    emit selectedIdChanged();
    // An empty selection leaves the meter as it is.
    if (m_selected && m_meter) m_meter->startMonitoring(m_selected);
}

void MicrophoneSelectionViewModel::appear()
{
    setSelection(IdentifiableAudioDevice::deserialize(m_preferences.preferences().selectedMicrophoneUID));
}

void MicrophoneSelectionViewModel::select(const QString& id)
{
    // Text that does not deserialize is ignored, and the previous selection stays.
    if (auto device = IdentifiableAudioDevice::deserialize(id)) setSelection(std::move(device));
}

void MicrophoneSelectionViewModel::save()
{
    // The test gives the previous default back before the choice becomes the active input.
    if (m_meter) m_meter->stopMonitoring();
    // With no selection nothing is stored, yet the card is still closed.
    if (m_selected) m_manager.setInput(*m_selected, true);
    emit dismissRequested();
}

void MicrophoneSelectionViewModel::cancel()
{
    emit dismissRequested();
}

void MicrophoneSelectionViewModel::disappear()
{
    if (m_meter) m_meter->stopMonitoring();
}

} // namespace tarrow
