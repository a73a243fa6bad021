#pragma once

#include "desktop/RichText.h"
#include "desktop/hotkeys/KeyboardLayoutDetector.h"
#include "platform/foundation/Clock.h"
#include "platform/input/KeySynthesizer.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/workspace/Workspace.h"

#include <QCoroTask>
#include <QObject>
#include <coroutine>
#include <deque>
#include <functional>
#include <optional>

namespace tarrow {

// Inserts text into the focused application the way a user's paste would: the text goes on the
// pasteboard, Ctrl+V is sent, and the user's earlier pasteboard content comes back shortly after.
//
// The coordinator owns the saved content: pastes run one at a time; a paste that starts while an
// earlier one's text is still on the pasteboard keeps the content saved before that one; and the
// saved content (every type it had) is written back only while our own write is still what the
// pasteboard holds (its change counter), so a copy the user makes meanwhile is never overwritten.
// A failed write or keystroke puts the saved content back at once. Main thread only.
class PasteCoordinator : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kRetryDelayMs = 100;
    static constexpr qint64 kPlainRestoreMs = 800;
    static constexpr qint64 kRichRestoreMs = 500;
    // How long the user's clipboard owner gets to hand over its content before we paste anyway.
    static constexpr qint64 kSnapshotBoundMs = 400;

    // title, text, type ("error"…), seconds; called on the main thread.
    using ToastPresenter = std::function<void(const QString&, const QString&, const QString&, double)>;
    // The signed-in user's referral code, empty without one.
    using ReferralCode = std::function<QString()>;

    // The paste key is the one that types "V" in the current layout (layout.keyCode), with Control.
    PasteCoordinator(Pasteboard& pasteboard, KeySynthesizer& keys, KeyboardLayoutDetector& layout,
                     Clock& clock, QObject* parent = nullptr);

    void setToastPresenter(ToastPresenter presenter) { m_toast = std::move(presenter); }
    void setReferralCode(ReferralCode provider) { m_referralCode = std::move(provider); }
    void setSnapshotBound(qint64 ms) { m_snapshotBoundMs = ms; }
    // The application in front decides the paste chord; without a workspace it is always Ctrl+V.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }

    // A terminal emulator, known by its window class or instance: it reads Ctrl+V as the control
    // character ^V and pastes with Shift+Insert instead.
    static bool isTerminal(const RunningApplication& app);

    // Each gives whether the paste keystroke was sent; callers may ignore the task.
    QCoro::Task<bool> pasteText(QString text);
    QCoro::Task<bool> pasteRichText(QString plain, AttributedText attributed);
    QCoro::Task<bool> pasteHTMLWithSignature(QString text);

    void restorePasteboard(const std::optional<PasteboardContent>& snapshot);
    bool writePlainText(const QString& text);
    bool writeRichText(const QString& plain, const AttributedText& attributed);
    // The paste chord as one keystroke (see KeySynthesizer::postKeyStroke): a key held on a timer
    // of this thread repeated, and the text landed two or three times, whenever the thread was
    // late past the server's auto-repeat delay. `length` is the pasted text's, for the log.
    bool simulateCommandV(qsizetype length);

    bool restorePending() const;

private:
    struct Turn
    {
        PasteCoordinator* self;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle) { self->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    struct TurnRelease
    {
        PasteCoordinator* self;
        ~TurnRelease() { self->releaseTurn(); }
    };

    void releaseTurn();
    // Saves the pasteboard unless it still shows an earlier paste of ours. The owner may be
    // another application that is slow or frozen: the read is bounded and never blocks the UI.
    QCoro::Task<> captureUserContent();
    void noteOurWrite();
    void scheduleRestore(qint64 ms);
    void restoreNow();
    // Writes once, and once more after a short pause; keeps the user's latest copy either way.
    QCoro::Task<bool> writeWithRetry(std::function<bool()> write);

    Pasteboard& m_board;
    KeySynthesizer& m_keys;
    KeyboardLayoutDetector& m_layout;
    Clock& m_clock;
    ToastPresenter m_toast;
    ReferralCode m_referralCode;
    Workspace* m_workspace = nullptr;
    ClockTimer* m_restoreTimer = nullptr;
    std::optional<PasteboardContent> m_saved;
    qint64 m_snapshotBoundMs = kSnapshotBoundMs;
    qint64 m_ourChangeCount = -1;
    bool m_ownsWrite = false;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace tarrow
