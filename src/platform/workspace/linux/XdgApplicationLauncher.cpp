/*
 * Maps bundle identifiers to desktop entries through a fixed table, finds each entry in the XDG
 * applications folders, and starts programs detached. gio launch runs a found entry and xdg-open
 * takes http(s) addresses. Both go through launchDetached, which gives each QProcess no parent and
 * lets it delete itself once it fails to start or exits.
 */
#include "platform/workspace/linux/XdgApplicationLauncher.h"

#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarrow {

namespace {

// Runs a program without waiting; a start or exit failure is logged once.
bool launchDetached(const QString& program, const QStringList& arguments, const QString& what)
{
    // Parentless: the process deletes itself from its own error or finished handler.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, program, what](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are followed by finished, which does the
                         // deleting.
                         if (error == QProcess::FailedToStart) {
                             tlog(QStringLiteral("[Launcher] Could not run %1 for %2").arg(program, what));
                             process->deleteLater();
                         }
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, program, what](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                tlog(
                    QStringLiteral("[Launcher] %1 failed to open %2 (exit %3)").arg(program, what).arg(code));
            process->deleteLater();
        });
    process->start();
    // True means only that a start was requested; a failure shows up later, in the log.
    return true;
}

} // namespace

// An empty list means either that the identifier is known but has no entry here, or that it is
// unknown; callers cannot tell the two apart.
QStringList XdgApplicationLauncher::desktopEntryIds(const QString& bundleIdentifier)
{
    // The native Linux programs of the same product, or the desktop's own program of that kind.
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("com.apple.mail"),
         {QStringLiteral("org.gnome.Evolution.desktop"), QStringLiteral("thunderbird.desktop"),
          QStringLiteral("org.mozilla.Thunderbird.desktop"), QStringLiteral("org.gnome.Geary.desktop")}},
        {QStringLiteral("com.tinyspeck.slackmacgap"),
         {QStringLiteral("slack.desktop"), QStringLiteral("com.slack.Slack.desktop")}},
        {QStringLiteral("com.apple.MobileSMS"), {}},
        {QStringLiteral("notion.id"),
         {QStringLiteral("notion-app.desktop"), QStringLiteral("notion.desktop")}},
        {QStringLiteral("com.microsoft.Word"), {}},
        {QStringLiteral("com.apple.Notes"),
         {QStringLiteral("org.gnome.gnote.desktop"), QStringLiteral("gnote.desktop")}},
        {QStringLiteral("com.todesktop.230313mzl4w4u92"),
         {QStringLiteral("cursor.desktop"), QStringLiteral("co.anysphere.cursor.desktop")}},
        {QStringLiteral("com.openai.chat"), {}},
        {QStringLiteral("com.google.Gmail"), {}},
        {QStringLiteral("com.microsoft.Outlook"), {}},
        {QStringLiteral("com.superhuman.electron"), {QStringLiteral("superhuman.desktop")}},
    };
    return table.value(bundleIdentifier);
}

QStringList XdgApplicationLauncher::applicationFolders()
{
    QStringList bases;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME falls back to ~/.local/share. It comes first, so the
    // user's entries shadow system ones.
    bases << (QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Relative entries are dropped. Example: "/usr/share::rel:/usr/share/" keeps /usr/share and
    // /usr/share/, which cleanPath and removeDuplicates then merge into one folder.
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) bases << dir;
    QStringList folders;
    for (const QString& base : bases)
        folders << QDir::cleanPath(base + QStringLiteral("/applications"));
    folders.removeDuplicates();
    return folders;
}

QStringList XdgApplicationLauncher::applicationLocations(const QString& bundleIdentifier)
{
    QStringList found;
    // At most one path per id, in table order; the folder list is rebuilt for each id.
    for (const QString& id : desktopEntryIds(bundleIdentifier))
        for (const QString& folder : applicationFolders()) {
            const QFileInfo entry(folder + u'/' + id);
            // The first folder holding an id wins, as in the desktop-entry lookup rules.
            if (entry.isFile() && entry.isReadable()) {
                found << entry.absoluteFilePath();
                break;
            }
        }
    return found;
}

bool XdgApplicationLauncher::openApplication(const QString& location)
{
    // Only checks that a file exists; gio judges the entry itself.
    if (!QFileInfo(location).isFile()) {
        tlog(QStringLiteral("[Launcher] No desktop entry at %1").arg(location));
        return false;
    }
    return launchDetached(QStringLiteral("gio"), {QStringLiteral("launch"), location}, location);
}

bool XdgApplicationLauncher::openUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        tlog(QStringLiteral("[Launcher] Refused to open an address that is not http(s)"));
        return false;
    }
    // Passed encoded as one argument, so spaces or shell characters cannot split it.
    return launchDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, url.host());
}

} // namespace tarrow
