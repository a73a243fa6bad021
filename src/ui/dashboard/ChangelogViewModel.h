#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class AlertController;
class ChangelogPreferences;

// The "What's New" card: the store's entries and the close that marks this version seen.
class ChangelogViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    // appVersion: the running version; empty when the build has none (then nothing is marked).
    ChangelogViewModel(ChangelogPreferences& changelog, AlertController& alerts, QString appVersion,
                       QObject* parent = nullptr);

    QVariantList entries() const;
    QString versionLine() const;

    Q_INVOKABLE void closeChangelog();

Q_SIGNALS:
    void entriesChanged();

private:
    ChangelogPreferences& m_changelog;
    AlertController& m_alerts;
    QString m_appVersion;
};

} // namespace tarrow
