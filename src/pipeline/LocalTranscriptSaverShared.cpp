/*
 * Builds the process-wide LocalTranscriptSaver once, on first use. The instance is created in a
 * static local initializer, so that work runs only one time. It is made with new and no parent,
 * and is never deleted. Its folders come from the application file manager.
 */
#include "account/SessionManager.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Clock.h"
#include "preferences/AppFileManager.h"

#include <QDir>
#include <QStandardPaths>

namespace tarrow {

LocalTranscriptSaver& LocalTranscriptSaver::shared()
{
    static LocalTranscriptSaver* instance = [] {
        AppFileManager& files = AppFileManager::shared();
        Folders folders;
        folders.transcripts = QDir(files.baseDirectory()).filePath(QStringLiteral("Transcripts"));
        folders.recordings = files.recordingsDirectory();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Without a known Documents location the legacy folder stays unset.
        if (!documents.isEmpty()) folders.legacy = QDir(documents).filePath(QStringLiteral("Transcripts"));
        // Toasts go the application's one way, through the session manager's toast function.
        return new LocalTranscriptSaver(folders, Clock::shared(),
                                        [](const ToastRequest& t) { SessionManager::shared().showToast(t); });
    }();
    return *instance;
}

} // namespace tarrow
