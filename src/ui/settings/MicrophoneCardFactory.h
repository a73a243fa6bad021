#pragma once

#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "audio/meter/MicrophoneViewModel.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace tarrow {

class AudioHardware;
class Clock;
class MicrophoneManager;

class UserPreferences;

// Makes the model of each presentation of the microphone card: a new level test and no selection.
class MicrophoneCardFactory : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
public:
    MicrophoneCardFactory(MicrophoneManager& manager, UserPreferences& preferences, AudioHardware& hardware,
                          LevelRecorderFactory recorders, Clock& clock, QObject* parent = nullptr);

    // Owned by the caller (QML: by the engine, dropped with the card).
    Q_INVOKABLE tarrow::MicrophoneSelectionViewModel* makeCard();

private:
    MicrophoneManager& m_manager;
    UserPreferences& m_preferences;
    AudioHardware& m_hardware;
    LevelRecorderFactory m_recorders;
    Clock& m_clock;
};

} // namespace tarrow
