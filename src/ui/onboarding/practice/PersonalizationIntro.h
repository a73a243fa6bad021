#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class AlertController;
class PersonalizationPreferences;

// What the personalization intro screen does when its picker ends, and what the dashboard's
// alert queue asks before offering it.
class PersonalizationIntro : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
public:
    PersonalizationIntro(PersonalizationPreferences& preferences, AlertController& alerts,
                         QObject* parent = nullptr);

    // The dashboard offers the intro exactly while this is true.
    static bool shouldOffer(const PersonalizationPreferences& preferences);
    // The view to present through the alert host; its required property is `intro` (this type).
    static QUrl viewUrl();

    // Records the personalization onboarding as done, saves, and closes the alert host.
    Q_INVOKABLE void finish();

private:
    PersonalizationPreferences& m_preferences;
    AlertController& m_alerts;
};

} // namespace tarrow
