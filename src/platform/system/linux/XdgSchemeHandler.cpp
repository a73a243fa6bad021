/*
 * Registers the running binary as the handler of one link scheme in two steps. First it writes a
 * desktop entry into the applications directory. Then it runs xdg-mime to make that entry the
 * scheme's default. install runs the steps in that order and skips the second when writing fails,
 * since the default would name an entry that was not written. Errors come back as text, empty
 * meaning success, and install only logs them.
 */
#include "platform/system/linux/XdgSchemeHandler.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"
#include "platform/system/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace tarrow {

XdgSchemeHandler::XdgSchemeHandler(QString applicationsDirectory, QString desktopId, QString executablePath,
                                   QString scheme)
    : m_directory(std::move(applicationsDirectory)), m_desktopId(std::move(desktopId)),
      m_executable(std::move(executablePath)), m_scheme(std::move(scheme))
{
}

QString XdgSchemeHandler::defaultApplicationsDirectory()
{
    // For example, an empty or relative XDG_DATA_HOME gives "<home>/.local/share/applications".
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory spec ignores a relative value.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/applications");
}

QString XdgSchemeHandler::filePath() const
{
    return m_directory + u'/' + m_desktopId + QStringLiteral(".desktop");
}

QByteArray XdgSchemeHandler::desktopEntry() const
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=TarrowMac\n"
                                   "Comment=Voice dictation\n");
    // " %u" stays outside the quotes and is not escaped, so the launcher replaces it with the link
    // as a separate argument. A '%' inside the path is doubled and stays literal.
    entry += QStringLiteral("Exec=") + XdgAutostartLoginItem::escapeExecArgument(m_executable) +
             QStringLiteral(" %u\n");
    // NoDisplay keeps the entry out of application menus. The MimeType list ends with ';' as the
    // list format requires.
    entry += QStringLiteral("Terminal=false\n"
                            "NoDisplay=true\n"
                            "MimeType=x-scheme-handler/") +
             m_scheme + QStringLiteral(";\n");
    return entry.toUtf8();
}

QString XdgSchemeHandler::writeEntry() const
{
    if (m_executable.isEmpty() || QDir::isRelativePath(m_executable))
        return QStringLiteral("The application's path is not absolute: %1").arg(m_executable);
    if (!QDir().mkpath(m_directory)) return QStringLiteral("Could not create %1").arg(m_directory);
    return fileio::writeAtomically(filePath(), desktopEntry());
}

QString XdgSchemeHandler::makeDefault(const QString& xdgMimeProgram) const
{
    const QString program = QStandardPaths::findExecutable(xdgMimeProgram);
    if (program.isEmpty()) return QStringLiteral("%1 is not installed").arg(xdgMimeProgram);
    QProcess process;
    // Merged channels let readAll return stdout and stderr together for the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {QStringLiteral("default"), m_desktopId + QStringLiteral(".desktop"),
                            QStringLiteral("x-scheme-handler/") + m_scheme});
    // The calling thread blocks here: up to 5 s to start, 10 s to finish, and 1 s after a kill.
    if (!process.waitForStarted(5000)) return QStringLiteral("%1 did not start").arg(xdgMimeProgram);
    if (!process.waitForFinished(10000)) {
        // The process is killed and then briefly awaited, so it does not outlive this call.
        process.kill();
        process.waitForFinished(1000);
        return QStringLiteral("%1 did not finish").arg(xdgMimeProgram);
    }
    // A crash or a non-zero exit both count as failure. The message carries at most the first 300
    // characters of the output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(xdgMimeProgram, QString::fromUtf8(process.readAll()).trimmed().left(300));
    return {};
}

void XdgSchemeHandler::install() const
{
    // The write comes first; a failed write returns before xdg-mime runs.
    if (const QString error = writeEntry(); !error.isEmpty()) {
        tlog(QStringLiteral("[Links] Could not write the link handler entry: ") + error);
        return;
    }
    if (const QString error = makeDefault(); !error.isEmpty())
        tlog(QStringLiteral("[Links] Could not register the link handler: ") + error);
}

} // namespace tarrow
