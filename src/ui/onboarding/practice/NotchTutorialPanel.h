#pragma once

#include "platform/screen/OverlayWindow.h"
#include "preferences/OnboardingPreferences.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tarrow {

class ApplicationLauncher;
class Clock;
class OverlayQml;
class ClockTimer;

using TutorialStep = OnboardingPreferences::TutorialStep;

// The tutorial's floating panel over the whole main screen: a dimmed backdrop and the popover
// (NotchTutorialAnimationView). It closes by its timer, by Done, by a click on the backdrop or on a
// suggested application; a closed panel fades for 0.3 s and is then destroyed.
class NotchTutorialPanel : public OverlayWindow
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by NotchTutorial")
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QString hotkeyText READ hotkeyText CONSTANT)
    Q_PROPERTY(QString taskTitle READ taskTitle CONSTANT)
    // One map per suggested application: name, iconName.
    Q_PROPERTY(QVariantList taskApps READ taskApps CONSTANT)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)

public:
    struct Content
    {
        QString hotkeyText;      // the display text of the dictation shortcut
        QString selectedUseCase; // the stored survey answer
    };

    NotchTutorialPanel(QList<TutorialStep> steps, double duration, Content content, OverlayQml& qml,
                       Clock& clock, ApplicationLauncher& launcher);
    ~NotchTutorialPanel() override;

    double duration() const { return m_duration; }
    const QList<TutorialStep>& steps() const { return m_steps; }
    int stepCount() const { return int(m_steps.size()); }
    QString hotkeyText() const { return m_content.hotkeyText; }
    QString taskTitle() const;
    QVariantList taskApps() const;
    bool closing() const { return m_closing; }
    bool timerActive() const;
    QQuickItem* contentView() const { return m_view; }

    // Builds the view in the overlay's QML engine; false (and logged) when it fails.
    bool setupContent();
    // The one-shot close timer; replaces a running one.
    void startTimer();
    // Stops the timer, fades out and is destroyed 0.3 s later; later calls do nothing.
    Q_INVOKABLE void close();
    // Opens the suggested application at index (of taskApps), then closes.
    Q_INVOKABLE void openApp(int index);

Q_SIGNALS:
    void closingChanged();

private:
    QList<TutorialStep> m_steps;
    double m_duration;
    Content m_content;
    OverlayQml& m_qml;
    Clock& m_clock;
    ApplicationLauncher& m_launcher;
    QPointer<ClockTimer> m_timer;
    QQuickItem* m_view = nullptr;
    bool m_closing = false;
};

} // namespace tarrow
