#pragma once

#include "desktop/AXGuard.h"
#include "desktop/explorers/CursorExplorer.h"
#include "models/Preferences.h"
#include "platform/foundation/Clock.h"
#include "platform/input/KeySynthesizer.h"
#include "platform/input/KeyboardLayout.h"

#include <QCoroTask>
#include <QObject>
#include <memory>

namespace tarrow {

// After a dictation into the code editor: clicks each file the text mentions in the editor's file
// tree, then the editor area, then Ctrl+A and Ctrl+L (the keys that type "a" and "l" in the current
// layout); the window's own file is clicked last, without keys; with automatic enter on, the pointer
// goes back where it was at recording start, clicks, and Return is pressed. Runs on the main thread
// without blocking it: waits are Clock timers, accessibility calls run on the guard's workers.
class CursorFileSelection : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kStepMs = 100;
    using PreferencesSource = std::function<Preferences()>;

    CursorFileSelection(AXGuard& guard, KeySynthesizer& keys, KeyboardLayout& layout,
                        PreferencesSource preferences, Clock& clock, QObject* parent = nullptr);

    // The explorer that explored the window at recording start, the dictated text, and the
    // "files" map it returned.
    QCoro::Task<> selectMentionedFiles(std::shared_ptr<CursorExplorer> explorer, QString text,
                                       QVariantMap files);

    QCoro::Task<bool> selectFile(std::shared_ptr<CursorExplorer> explorer, AXElement element, bool withKeys);
    QCoro::Task<bool> restoreMousePosition(std::shared_ptr<CursorExplorer> explorer);
    QCoro::Task<bool> restoreClickAndEnter(std::shared_ptr<CursorExplorer> explorer);

    // File names the text mentions: the file-name pattern, else the extension fallback.
    static QStringList extractFileNames(const QString& text);

private:
    QCoro::Task<bool> clickElement(AXReader reader, AXElement element);
    QCoro::Task<bool> moveCursorAndClick(AXReader reader, AXElement element);
    bool postShortcut(const QString& letter);
    void click(QPointF at);

    AXGuard& m_guard;
    KeySynthesizer& m_keys;
    KeyboardLayout& m_layout;
    PreferencesSource m_preferences;
    Clock& m_clock;
};

} // namespace tarrow
