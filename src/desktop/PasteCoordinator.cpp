/*
 * Puts text on the pasteboard, sends the paste keystroke to the application in front, and later
 * writes the user's earlier content back. Each public paste first takes a turn (Turn and
 * TurnRelease over m_busy and m_waiting), so only one runs at a time. It then calls
 * writeWithRetry, which captures the user's content, writes, and records our change count.
 * simulateCommandV sends the keystroke, and the single restore timer fires restoreNow, which
 * writes the saved content back only while the pasteboard's change count still equals ours.
 * m_saved, m_ownsWrite and m_ourChangeCount carry that state from one paste to the next.
 */
#include "desktop/PasteCoordinator.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/input/KeyCodes.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <algorithm>

namespace tarrow {

namespace {
const QByteArray kSecret = QByteArrayLiteral("secret");

// Window classes and instances of terminal emulators, lower case; any name with "terminal" in it
// counts too (gnome-terminal-server, xfce4-terminal, lxterminal, mate-terminal, qterminal...).
const QStringList kTerminalNames{QStringLiteral("xterm"),
                                 QStringLiteral("uxterm"),
                                 QStringLiteral("urxvt"),
                                 QStringLiteral("rxvt"),
                                 QStringLiteral("konsole"),
                                 QStringLiteral("kitty"),
                                 QStringLiteral("alacritty"),
                                 QStringLiteral("sakura"),
                                 QStringLiteral("tilix"),
                                 QStringLiteral("terminator"),
                                 QStringLiteral("terminology"),
                                 QStringLiteral("guake"),
                                 QStringLiteral("tilda"),
                                 QStringLiteral("yakuake"),
                                 QStringLiteral("st"),
                                 QStringLiteral("st-256color"),
                                 QStringLiteral("stterm"),
                                 QStringLiteral("foot"),
                                 QStringLiteral("footclient"),
                                 QStringLiteral("wezterm"),
                                 QStringLiteral("org.wezfurlong.wezterm"),
                                 QStringLiteral("eterm"),
                                 QStringLiteral("aterm"),
                                 QStringLiteral("mlterm"),
                                 QStringLiteral("kterm"),
                                 QStringLiteral("termite"),
                                 QStringLiteral("roxterm"),
                                 QStringLiteral("cool-retro-term"),
                                 QStringLiteral("kgx"),
                                 QStringLiteral("org.gnome.console")};
} // namespace

PasteCoordinator::PasteCoordinator(Pasteboard& pasteboard, KeySynthesizer& keys,
                                   KeyboardLayoutDetector& layout, Clock& clock, QObject* parent)
    : QObject(parent), m_board(pasteboard), m_keys(keys), m_layout(layout), m_clock(clock)
{
    // One timer serves every paste, so starting it again replaces any pending restore instead of
    // adding a second one.
    m_restoreTimer = m_clock.createTimer(this);
    m_restoreTimer->setSingleShot(true);
    connect(m_restoreTimer, &ClockTimer::timeout, this, &PasteCoordinator::restoreNow);
}

bool PasteCoordinator::Turn::await_ready()
{
    // True means the turn was free and is now taken without suspending. Otherwise await_suspend
    // queues the coroutine, and only releaseTurn resumes it.
    if (self->m_busy) return false;
    self->m_busy = true;
    return true;
}

void PasteCoordinator::releaseTurn()
{
    // m_busy stays true while the turn is handed on, so a paste that arrives before the queued
    // resume still waits behind it.
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next paste, resumed from the event loop, not from here.
    auto next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}

bool PasteCoordinator::restorePending() const
{
    // A restore is pending exactly while the single-shot timer runs, and restoreNow stops it.
    return m_restoreTimer->isActive();
}

QCoro::Task<> PasteCoordinator::captureUserContent()
{
    // If the pasteboard still holds our last write, m_saved already has the user's content from
    // before that paste, and reading now would save our own text instead.
    if (m_ownsWrite && m_board.changeCount() == m_ourChangeCount) co_return;
    // The read suspends and the coordinator may be destroyed meanwhile; the guard keeps the code
    // from touching members afterwards.
    QPointer<PasteCoordinator> self(this);
    auto reading = m_board.readContent(m_snapshotBoundMs);
    const PasteboardRead read = co_await std::move(reading);
    if (!self) co_return;
    if (read.timedOut)
        tlog(QStringLiteral("[UTILITY] Clipboard owner did not answer in time; pasting without saving its "
                            "content, the dictation stays on the clipboard"));
    // An empty read leaves nothing saved, so restoreNow will write nothing back. m_ownsWrite is
    // cleared because the board now holds the user's content.
    m_saved = read.content.isEmpty() ? std::nullopt : std::optional<PasteboardContent>(read.content);
    m_ownsWrite = false;
}

void PasteCoordinator::noteOurWrite()
{
    // The change count right after our write is the marker that restoreNow and captureUserContent
    // compare against.
    m_ourChangeCount = m_board.changeCount();
    m_ownsWrite = true;
}

void PasteCoordinator::scheduleRestore(qint64 ms)
{
    m_restoreTimer->start(ms);
}

void PasteCoordinator::restoreNow()
{
    // This is stopped here too because the failure paths call restoreNow directly while the timer
    // may still be running.
    m_restoreTimer->stop();
    // Restore only while the board still shows our write. For example, if our write left count 12
    // and the user copies to reach 13, the new copy is kept and the mismatch is only logged.
    if (m_ownsWrite && m_board.changeCount() == m_ourChangeCount)
        restorePasteboard(m_saved);
    else if (m_ownsWrite)
        tlog(QStringLiteral("[UTILITY] Pasteboard changed since the paste; keeping the new content"));
    // The saved content is used up either way, so the next paste captures afresh.
    m_saved.reset();
    m_ownsWrite = false;
}

void PasteCoordinator::restorePasteboard(const std::optional<PasteboardContent>& snapshot)
{
    // With nothing saved, or an empty snapshot, the pasteboard keeps what our write left on it.
    if (!snapshot || snapshot->isEmpty()) return;
    // Marked too, so a clipboard history does not take the user's own content for a new copy.
    PasteboardContent content = *snapshot;
    // The hint entry is appended only when it is absent, so restoring a snapshot that already had
    // one does not duplicate it.
    const bool marked = std::any_of(content.cbegin(), content.cend(), [](const PasteboardEntry& e) {
        return e.type == PasteboardType::passwordManagerHint;
    });
    if (!marked) content.append({PasteboardType::passwordManagerHint, kSecret});
    m_board.setContent(content);
}

bool PasteCoordinator::writePlainText(const QString& text)
{
    // A single setContent call puts the text and its marker entries on the board together.
    const bool written = m_board.setContent({{PasteboardType::plainText, text.toUtf8()},
                                             {PasteboardType::transient, QByteArray(1, '\x01')},
                                             {PasteboardType::securityTransient, {}},
                                             {PasteboardType::concealed, {}},
                                             {PasteboardType::passwordManagerHint, kSecret}});
    if (!written) {
        tlog(QStringLiteral("[UTILITY] Failed to set text: ") + Logger::redacted(text));
        return false;
    }
    // Success means the plain text reads back unchanged, not merely that setContent returned true.
    const auto back = m_board.string(PasteboardType::plainText);
    return back && *back == text;
}

bool PasteCoordinator::writeRichText(const QString& plain, const AttributedText& attributed)
{
    const QByteArray plainBytes = plain.toUtf8();
    // Plain text is written alone first, so a failed RTF step still leaves content that can be
    // pasted.
    if (!m_board.setContent({{PasteboardType::plainText, plainBytes}})) {
        tlog(QStringLiteral("[UTILITY] Failed to set plain text on pasteboard."));
        return false;
    }
    const QByteArray rtf = RichText::toRtf(RichText::carryLinks(plain, attributed));
    if (rtf.isEmpty()) {
        tlog(QStringLiteral("[UTILITY] Failed to generate RTF data, proceeding with plain text only."));
    } else if (!m_board.setContent({{PasteboardType::plainText, plainBytes}, {PasteboardType::rtf, rtf}})) {
        tlog(QStringLiteral(
            "[UTILITY] Failed to set RTF data on pasteboard, proceeding with plain text only."));
    }
    // If the board's plain text differs from the input at the end, one last plain-only write
    // decides the result.
    if (m_board.string(PasteboardType::plainText) == plain) return true;
    return m_board.setContent({{PasteboardType::plainText, plainBytes}});
}

bool PasteCoordinator::isTerminal(const RunningApplication& app)
{
    // Both the name and the bundle id are lower-cased and tried. A match is an exact list entry or
    // any text containing "terminal", so "st" matches only on its own while "XFCE4-Terminal"
    // matches through the substring.
    for (const auto& name : {app.localizedName, app.bundleIdentifier}) {
        if (!name) continue;
        const QString lower = name->toLower();
        if (kTerminalNames.contains(lower) || lower.contains(QStringLiteral("terminal"))) return true;
    }
    return false;
}

bool PasteCoordinator::simulateCommandV(qsizetype length)
{
    // Control alone is the paste modifier here; the key follows the layout (Dvorak types V elsewhere).
    quint16 key = m_layout.keyCode(QStringLiteral("V"));
    quint64 flags = ModifierFlag::Control;
    QString chord = QStringLiteral("Ctrl+V");
    // Without a workspace or a front application, the target logs as "?" and Ctrl+V is used.
    const auto front = m_workspace ? m_workspace->frontmostApplication() : std::nullopt;
    // The log prefers the localized name, then the bundle id.
    const QString target =
        front ? front->localizedName.value_or(front->bundleIdentifier.value_or(QStringLiteral("?")))
              : QStringLiteral("?");
    if (front && isTerminal(*front)) {
        // Shift+Insert pastes the primary selection in xterm, urxvt, VTE, konsole, kitty and
        // alacritty alike (Ctrl+Shift+V only in some), so the text goes there as well.
        const auto text = m_board.string(PasteboardType::plainText);
        // A failed selection offer is only logged, and Shift+Insert is sent anyway.
        if (!text || !m_board.setSelectionText(*text))
            tlog(QStringLiteral("[UTILITY] Could not offer the text as the primary selection"));
        tlog(QStringLiteral("[UTILITY] Terminal in front (%1): pasting with Shift+Insert").arg(target));
        key = VirtualKey::Insert;
        flags = ModifierFlag::Shift;
        chord = QStringLiteral("Shift+Insert");
    }
    // One call sends the whole chord; a false return goes back to the caller as the paste's
    // result.
    if (!m_keys.postKeyStroke(key, flags)) {
        tlog(QStringLiteral("[UTILITY] Failed to create Command+V events"));
        return false;
    }
    // Never the text itself: what, where and how only.
    tlog(QStringLiteral("[UTILITY] Pasted %1 characters into %2 with %3").arg(length).arg(target, chord));
    return true;
}

QCoro::Task<bool> PasteCoordinator::writeWithRetry(std::function<bool()> write)
{
    // An earlier paste's restore must not fire while this paste's keystroke is being handled.
    m_restoreTimer->stop();
    // The capture happens before the first write, so what gets saved is the user's content and not
    // ours.
    auto capture = captureUserContent();
    co_await std::move(capture);
    bool ok = write();
    // This is recorded even after a failed write, so the retry's capture keeps the first snapshot
    // unless the board changed during the pause.
    noteOurWrite();
    if (ok) co_return true;
    // After kRetryDelayMs (100 ms) the board is captured again, so a copy the user made during the
    // pause becomes the content to restore.
    auto pause = m_clock.sleep(kRetryDelayMs);
    co_await std::move(pause);
    auto recapture = captureUserContent();
    co_await std::move(recapture);
    ok = write();
    noteOurWrite();
    co_return ok;
}

QCoro::Task<bool> PasteCoordinator::pasteText(QString text)
{
    // TurnRelease is created only once the turn is held, so its destructor hands the turn on
    // however the coroutine ends.
    Turn turn{this};
    co_await turn;
    TurnRelease release{this};
    auto write = writeWithRetry([this, text] { return writePlainText(text); });
    if (!co_await std::move(write)) {
        // A failed write restores at once instead of waiting for the timer.
        restoreNow();
        // The presenter is copied into the call and checked for emptiness before use, so an unset
        // presenter shows nothing.
        runOnMain(
            [toast = m_toast] {
                if (toast)
                    toast(QStringLiteral("Error Setting Text"),
                          QStringLiteral("This should not happen! Please contact ") +
                              ProductAddresses::current().supportEmail + QStringLiteral("."),
                          QStringLiteral("error"), 4.0);
            },
            this);
        co_return false;
    }
    if (!simulateCommandV(text.size())) {
        tlog(QStringLiteral("[UTILITY] Failed to simulate Command+V"));
        restoreNow();
        co_return false;
    }
    // A plain paste waits kPlainRestoreMs (800 ms) before the old content comes back, leaving the
    // target time to read the board.
    scheduleRestore(kPlainRestoreMs);
    co_return true;
}

QCoro::Task<bool> PasteCoordinator::pasteRichText(QString plain, AttributedText attributed)
{
    Turn turn{this};
    co_await turn;
    TurnRelease release{this};
    auto write = writeWithRetry([this, plain, attributed] { return writeRichText(plain, attributed); });
    if (!co_await std::move(write)) {
        restoreNow();
        co_return false;
    }
    // Unlike pasteText, a failed keystroke here still schedules the restore instead of restoring
    // at once.
    const bool sent = simulateCommandV(plain.size());
    scheduleRestore(kRichRestoreMs);
    co_return sent;
}

QCoro::Task<bool> PasteCoordinator::pasteHTMLWithSignature(QString text)
{
    Turn turn{this};
    co_await turn;
    TurnRelease release{this};
    // Without a referral provider, the address is built with an empty code.
    const QString address = RichText::referralAddress(ProductAddresses::current().websiteRoot,
                                                      m_referralCode ? m_referralCode() : QString());
    const PasteboardContent content{
        {PasteboardType::html, RichText::htmlWithSignature(text, address).toUtf8()},
        {PasteboardType::plainText, RichText::plainWithSignature(text).toUtf8()}};
    // This write always reports success, so writeWithRetry never retries it.
    auto write = writeWithRetry([this, content] {
        m_board.setContent(content);
        return true;
    });
    co_await std::move(write);
    // The logged length is that of the plain text with its signature, which is what the board's
    // plain entry holds.
    const bool sent = simulateCommandV(RichText::plainWithSignature(text).size());
    scheduleRestore(kRichRestoreMs);
    co_return sent;
}

} // namespace tarrow
