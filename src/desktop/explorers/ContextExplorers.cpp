/*
 * Explores the frontmost application for context. Each call first sets the previous call's stop
 * flag, so that walk ends at its next read, and makes a new flag shared by this call's readers.
 * The explorer is chosen by application name and run off the main thread through the accessibility
 * guard, while the values that need the main thread are read before it starts. The last Cursor
 * explorer is kept for cursorAction, which later selects files mentioned in text through it.
 */
#include "desktop/explorers/ContextExplorers.h"

#include "desktop/explorers/ChromeExplorer.h"
#include "desktop/explorers/GeneralWebExplorer.h"
#include "desktop/explorers/MessageExplorer.h"
#include "desktop/explorers/SlackExplorer.h"

#include <QPointer>
#include <thread>

namespace tarrow {

ContextExplorers::ContextExplorers(AccessibilityHelpers& helpers, AXUIHelpers& ax, KeySynthesizer& keys,
                                   Sources sources, Clock& clock, QObject* parent)
    : QObject(parent), m_helpers(helpers), m_ax(ax), m_keys(keys), m_sources(std::move(sources)),
      m_clock(clock)
{
    if (!m_sources.sleep)
        m_sources.sleep = [](qint64 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

QCoro::Task<std::optional<ExploredApp>> ContextExplorers::exploreFrontmostApp()
{
    // Tracks destruction across each co_await; after a suspension every member access is checked
    // first.
    QPointer<ContextExplorers> self(this);
    if (m_currentStop) m_currentStop->store(true);
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_currentStop = stop;
    // Cleared so cursorAction cannot use an explorer from an earlier app while this exploration
    // runs.
    m_lastCursorExplorer.reset();

    auto reading = m_helpers.getFrontmostAppInfo();
    std::optional<AppInfo> info = co_await std::move(reading);
    if (!self || !info) co_return std::nullopt;

    ExploredApp explored{*info, nullptr};
    // Every reader shares m_guards, so reads abandoned by earlier explorations still count against
    // this one.
    const AXReader reader(m_guards, stop);
    Accessibility& ax = m_ax.accessibility();
    const qint32 pid = info->pid;
    const QString name = info->appName;
    std::function<ExplorerResult()> run;
    if (name == QLatin1String("Cursor")) {
        // The pointer and the screen are read here, on the main thread; the walk runs on the worker.
        const auto pointer = m_keys.pointerPosition();
        const auto height = m_sources.mainScreenHeight ? m_sources.mainScreenHeight() : std::nullopt;
        Clock* clock = &m_clock;
        // Pointer and screen height are captured as values. The clock is captured by pointer, so
        // the worker reads the live elapsed time and the clock must outlive the walk.
        CursorExplorer::Sources sources{[pointer] { return pointer; }, [height] { return height; },
                                        [clock] { return clock->elapsedMs(); }};
        explored.cursorExplorer = std::make_shared<CursorExplorer>(ax, reader, sources);
        run = [explorer = explored.cursorExplorer, pid] { return explorer->explore(pid); };
    } else if (name == QLatin1String("Slack")) {
        // Accessibility is captured by reference, so it must outlive the run on the worker.
        run = [&ax, reader, pid] { return SlackExplorer(ax, reader).explore(pid); };
    } else if (name == QLatin1String("Google Chrome")) {
        // The running applications are listed here, on the main thread, and passed to the worker
        // by value.
        const QList<RunningApplication> running = m_helpers.workspace().runningApplications();
        run = [&ax, reader, running, names = m_sources.names, pid] {
            return ChromeExplorer(ax, running, reader, names).explore(pid);
        };
    } else if (name == QLatin1String("Messages")) {
        run = [&ax, reader, names = m_sources.names, sleep = m_sources.sleep, pid] {
            return MessageExplorer(ax, reader, names, sleep).explore(pid);
        };
    } else {
        run = [&ax, reader, names = m_sources.names, pid] {
            return GeneralWebExplorer(ax, reader, names).explore(pid);
        };
    }
    auto exploring = m_ax.guard().direct<ExplorerResult>(std::move(run));
    const ExplorerResult result = co_await std::move(exploring);
    if (!self) co_return std::nullopt;
    explored.appInfo.additionalInfo = result;
    // Stored only when no newer exploration started meanwhile; for an app other than Cursor this
    // stores null.
    if (m_currentStop == stop) m_lastCursorExplorer = explored.cursorExplorer;
    co_return explored;
}

ContextExplorers::CursorAction ContextExplorers::cursorAction(CursorFileSelection& selection)
{
    // Gives an empty function when this object is gone or no Cursor explorer is kept. The returned
    // function shares the explorer and starts the selection without awaiting it. selection is held
    // by reference, so it must outlive every returned function.
    return [self = QPointer<ContextExplorers>(this), &selection](QString text,
                                                                 QVariantMap files) -> std::function<void()> {
        if (!self || !self->m_lastCursorExplorer) return {};
        return [explorer = self->m_lastCursorExplorer, &selection, text, files] {
            [[maybe_unused]] auto selecting = selection.selectMentionedFiles(explorer, text, files);
        };
    };
}

} // namespace tarrow
