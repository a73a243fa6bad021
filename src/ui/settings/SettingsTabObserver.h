#pragma once

#include <QObject>
#include <QtQml/qqml.h>

namespace tarrow {

// "OpenSettingsTab" for the settings page while it is shown: observed only while `active`, one
// registration at most. The notification's object travels under the user-info key "object"; only
// a text is taken, unchecked.
class SettingsTabObserver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    static inline const QString notificationName = QStringLiteral("OpenSettingsTab");

    explicit SettingsTabObserver(QObject* parent = nullptr) : QObject(parent) {}
    ~SettingsTabObserver() override { setActive(false); }

    bool active() const { return m_token != 0; }
    void setActive(bool on);

Q_SIGNALS:
    void activeChanged();
    void openTab(const QString& title);

private:
    quint64 m_token = 0;
};

} // namespace tarrow
