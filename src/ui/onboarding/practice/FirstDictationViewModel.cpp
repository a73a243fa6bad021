/*
 * Holds one practice step's view of the dictation shortcut and what the step does while it is on
 * screen. setServices takes only the first non-null value, copies the stored shortcut and
 * registers a HotkeyDidChange observer, which the destructor removes. stepAppeared rewires the key
 * monitor to the dictation service and may retitle the window; stepDisappeared, also run by the
 * destructor, restores that title.
 */
#include "FirstDictationViewModel.h"

#include "PracticeDictation.h"
#include "PracticeStepServices.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

FirstDictationViewModel::FirstDictationViewModel(QObject* parent) : QObject(parent) {}

FirstDictationViewModel::~FirstDictationViewModel()
{
    stepDisappeared();
    if (m_services && m_observer) m_services->notifications.removeObserver(m_observer);
}

void FirstDictationViewModel::setServices(PracticeStepServices* services)
{
    // A second call, or a null argument, is ignored, so the observer is registered at most once.
    if (m_services || !services) return;
    m_services = services;
    m_currentHotkey = services->preferences.preferences().hotkeyData;
    m_observer =
        services->notifications.addObserver(QString::fromLatin1(Notifications::HotkeyDidChange), this,
                                            [this](const QVariantMap&) { handleHotkeyChanged(); });
    Q_EMIT servicesChanged();
    Q_EMIT currentHotkeyChanged();
}

void FirstDictationViewModel::handleHotkeyChanged()
{
    // The sender may still be saving: read the stored shortcut on the next turn.
    runOnMain(
        [this] {
            if (!m_services) return;
            m_currentHotkey = m_services->preferences.preferences().hotkeyData;
            Q_EMIT currentHotkeyChanged();
        },
        this);
}

void FirstDictationViewModel::stepAppeared(bool emailStep, QWindow* window)
{
    if (!m_services) return;
    // The handlers hold only the long-lived dictation service, never the step or this model.
    PracticeDictation* dictation = &m_services->dictation;
    KeyMonitor& monitor = m_services->keyMonitor;
    monitor.onFunctionKeyPress = [dictation] { runOnMain([dictation] { dictation->startRecording(); }); };
    monitor.onFunctionKeyRelease = [dictation] { runOnMain([dictation] { dictation->stopRecording(); }); };
    dictation->makeNotchControllerIfNeeded();
    // The title is saved only when no window is already retitled, so a repeated appearance keeps
    // the first saved title.
    if (emailStep && window && !m_titledWindow) {
        m_savedTitle = window->title();
        m_titledWindow = window;
        window->setTitle(emailWindowTitle);
    }
}

void FirstDictationViewModel::stepDisappeared()
{
    if (m_titledWindow) m_titledWindow->setTitle(m_savedTitle);
    // Clearing the pointer makes a second call, such as the destructor's after the step left, do
    // nothing.
    m_titledWindow = nullptr;
}

} // namespace tarrow
