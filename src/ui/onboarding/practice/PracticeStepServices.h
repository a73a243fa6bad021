#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class KeyMonitor;
class NotificationCenter;
class PracticeDictation;
class UserPreferences;

// The services the practice steps' models need, handed to the step pages by their host.
class PracticeStepServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
public:
    PracticeStepServices(UserPreferences& preferences, KeyMonitor& keyMonitor,
                         NotificationCenter& notifications, PracticeDictation& dictation,
                         QObject* parent = nullptr)
        : QObject(parent), preferences(preferences), keyMonitor(keyMonitor), notifications(notifications),
          dictation(dictation)
    {
    }

    UserPreferences& preferences;
    KeyMonitor& keyMonitor;
    NotificationCenter& notifications;
    PracticeDictation& dictation;
};

} // namespace tarrow
