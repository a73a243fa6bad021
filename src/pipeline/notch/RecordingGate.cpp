/*
 * Checks the deprecation flag before a dictation and, on refusal, shows an error toast and plays
 * the refusal sound; it also builds the warning toast with its Undo button offered after a cancel.
 * Each dependency callback may be empty and is then skipped.
 */
#include "pipeline/notch/RecordingGate.h"

#include <QUrl>

namespace tarrow {

RecordingGate::RecordingGate(Dependencies deps) : m_deps(std::move(deps)) {}

bool RecordingGate::checkCanRecord() const
{
    // A missing deprecation check counts as not deprecated, so recording is allowed.
    if (!m_deps.isVersionDeprecated || !m_deps.isVersionDeprecated()) return true;
    if (m_deps.showToast)
        m_deps.showToast(QStringLiteral("Version Deprecated"),
                         QStringLiteral("Tarrow cannot be used until updated. Please click 'New Update "
                                        "Available' in the app to get the latest version."),
                         NewBarToastType::error, kToastSeconds, {});
    if (m_deps.playRefusalSound) m_deps.playRefusalSound();
    return false;
}

void RecordingGate::showUndoToast(const QString& title) const
{
    if (m_deps.showToast)
        m_deps.showToast(title, kUndoText, NewBarToastType::warning, kToastSeconds,
                         undoButton(m_deps.undoCancel));
}

ToastButtonView RecordingGate::undoButton(std::function<void()> undo)
{
    ToastButtonView button;
    button.source = QUrl(QStringLiteral("qrc:/Tarrow/RecordingNotch/UndoButton.qml"));
    // Closes the toast the button sits in, not whichever toast happens to be listed first.
    button.action = std::move(undo);
    button.closesToast = true;
    return button;
}

} // namespace tarrow
