#pragma once

#include "PracticeStepServices.h"
#include "models/HotkeyData.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// The model of one practice step: the shortcut named in its instruction (reloaded on the next
// main-loop turn after "HotkeyDidChange"), and what the step does to the key monitor and the
// window title while it shows.
class FirstDictationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PracticeStepServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString currentHotkeyText READ currentHotkeyText NOTIFY currentHotkeyChanged)

public:
    static inline const QString emailWindowTitle = QStringLiteral("New Email Composition");

    explicit FirstDictationViewModel(QObject* parent = nullptr);
    ~FirstDictationViewModel() override;

    PracticeStepServices* services() const { return m_services; }
    // Set once, by the step page: takes the stored shortcut and starts observing its changes.
    void setServices(PracticeStepServices* services);
    const HotkeyData& currentHotkey() const { return m_currentHotkey; }
    QString currentHotkeyText() const { return m_currentHotkey.displayString(); }

    // The step came on screen: the hotkey drives the pipeline from now on (these handlers stay
    // after the step), the recording notch is made if needed, and the e-mail step titles the window
    // so dictations on it count as e-mail ones.
    Q_INVOKABLE void stepAppeared(bool emailStep, QWindow* window);
    // The step left: the e-mail step gives the window its earlier title back.
    Q_INVOKABLE void stepDisappeared();

    void handleHotkeyChanged();

Q_SIGNALS:
    void servicesChanged();
    void currentHotkeyChanged();

private:
    QPointer<PracticeStepServices> m_services;
    HotkeyData m_currentHotkey;
    quint64 m_observer = 0;
    QPointer<QWindow> m_titledWindow;
    QString m_savedTitle;
};

} // namespace tarrow
