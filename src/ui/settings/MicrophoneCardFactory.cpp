/*
 * Builds a fresh microphone card model on each call, from the manager, preferences, hardware,
 * recorder factory and clock that it shares by reference.
 */
#include "ui/settings/MicrophoneCardFactory.h"

#include "audio/devices/MicrophoneSelectionViewModel.h"

#include <QQmlEngine>

namespace tarrow {

MicrophoneCardFactory::MicrophoneCardFactory(MicrophoneManager& manager, UserPreferences& preferences,
                                             AudioHardware& hardware, LevelRecorderFactory recorders,
                                             Clock& clock, QObject* parent)
    : QObject(parent), m_manager(manager), m_preferences(preferences), m_hardware(hardware),
      m_recorders(std::move(recorders)), m_clock(clock)
{
}

MicrophoneSelectionViewModel* MicrophoneCardFactory::makeCard()
{
    auto* meter = new MicrophoneViewModel(m_hardware, m_recorders, m_clock);
    auto* card = new MicrophoneSelectionViewModel(m_manager, m_preferences, meter);
    // Parented to the card, the meter is destroyed together with it.
    meter->setParent(card);
    // The QML engine may collect the card, and its meter with it, once no script still references
    // it.
    QQmlEngine::setObjectOwnership(card, QQmlEngine::JavaScriptOwnership);
    return card;
}

} // namespace tarrow
