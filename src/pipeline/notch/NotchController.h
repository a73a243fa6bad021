#pragma once

#include "overlay/notch/DynamicNotch.h"
#include "pipeline/notch/NotchViewModel.h"

#include <QObject>
#include <QPointer>

class QQmlEngine;

namespace tarrow {

// Owns the recording notch: the view model (made at once, which installs the hotkey handlers) and
// the notch engine instance showing `Notch`, made by a main-thread task queued at creation. Shows
// the notch on the screen under the pointer (else the first screen) until hidden.
class NotchController : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        NotchViewModel::Dependencies viewModel;
        QQmlEngine& engine; // the application's engine; the notch content is built with it
        Clock& clock;
        HapticFeedback& haptics;
        CompositingWatch& compositing;
    };

    static inline const QUrl kContentUrl{QStringLiteral("qrc:/Tarrow/RecordingNotch/Notch.qml")};

    explicit NotchController(Dependencies deps, QObject* parent = nullptr);
    ~NotchController() override;

    // Null until the set-up task has run; never replaced afterwards.
    DynamicNotch* notch() const { return m_notch; }
    NotchViewModel& viewModel() { return *m_viewModel; }

    // Main thread. Without the engine instance (or without screens) they do nothing.
    void showUnderMouse();
    void hide();

Q_SIGNALS:
    // The engine instance exists.
    void notchReady();

private:
    void setUpNotch();

    ScreenService& m_screens;
    QQmlEngine& m_engine;
    NotchServices m_notchServices;
    NotchViewModel* m_viewModel;
    QPointer<QQmlComponent> m_content;
    DynamicNotch* m_notch = nullptr;
};

} // namespace tarrow
