#pragma once

#include "desktop/AccessibilityHelpers.h"
#include "desktop/explorers/CursorExplorer.h"
#include "desktop/explorers/CursorFileSelection.h"
#include "desktop/explorers/ExplorerWalks.h"
#include "platform/input/KeySynthesizer.h"

#include <QCoroTask>
#include <QObject>
#include <atomic>
#include <memory>

namespace tarrow {

// What the exploration at recording start found: the frontmost application's record with the
// explorer's results as its additional information, and, for the code editor, the explorer itself,
// which the file selection after insertion acts on.
struct ExploredApp
{
    AppInfo appInfo;
    std::shared_ptr<CursorExplorer> cursorExplorer;
};

// Chooses an explorer by the frontmost application's exact name ("Cursor", "Slack", "Google Chrome",
// "Messages", any other) and runs it on a worker thread. One exploration at a time: starting one
// stops the previous at its next read.
class ContextExplorers : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        NameExtractor names;                                     // the screen text's name tagger
        std::function<std::optional<double>()> mainScreenHeight; // asked on the main thread
        std::function<void(qint64 ms)> sleep;                    // blocking, for the worker (retries)
    };

    ContextExplorers(AccessibilityHelpers& helpers, AXUIHelpers& ax, KeySynthesizer& keys, Sources sources,
                     Clock& clock, QObject* parent = nullptr);

    // The frontmost application's record with its explorer's results; none without a frontmost
    // application. Call on the main thread.
    QCoro::Task<std::optional<ExploredApp>> exploreFrontmostApp();

    // What the default processor runs after a dictation into the code editor has been inserted:
    // selects the files the text mentions, acting on the explorer of the latest exploration (the
    // dictation's own). Empty when that exploration was not of the code editor.
    using CursorAction = std::function<std::function<void()>(QString text, QVariantMap files)>;
    CursorAction cursorAction(CursorFileSelection& selection);

private:
    AccessibilityHelpers& m_helpers;
    AXUIHelpers& m_ax;
    KeySynthesizer& m_keys;
    Sources m_sources;
    Clock& m_clock;
    std::shared_ptr<AXGuardPool> m_guards = std::make_shared<AXGuardPool>(); // every exploration's readers
    std::shared_ptr<std::atomic_bool> m_currentStop;
    std::shared_ptr<CursorExplorer> m_lastCursorExplorer;
};

} // namespace tarrow
