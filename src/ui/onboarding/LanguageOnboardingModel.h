#pragma once

#include "models/Preferences.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class UserPreferences;

// The languages step's pills, following the stored settings (so they change while the chooser
// is still open).
class LanguageOnboardingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OnboardingServices")
    Q_PROPERTY(QStringList pills READ pills NOTIFY pillsChanged)
public:
    explicit LanguageOnboardingModel(UserPreferences& preferences, QObject* parent = nullptr);

    QStringList pills() const;
    // "Auto-detect" | up to three names and "+N" | "None selected".
    static QStringList pillsFor(const Preferences& preferences);

Q_SIGNALS:
    void pillsChanged();

private:
    UserPreferences& m_preferences;
};

} // namespace tarrow
