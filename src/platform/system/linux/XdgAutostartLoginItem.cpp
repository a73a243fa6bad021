/*
 * Keeps the login item as a file. Registering writes a fresh desktop entry atomically,
 * unregistering deletes it, and the queries read the file back. A desktop's settings can switch
 * the entry off without deleting it. isEnabled therefore needs the file to exist and to carry no
 * switch-off key. The Exec escaping helper is also used by the scheme handler.
 */
#include "platform/system/linux/XdgAutostartLoginItem.h"

#include "platform/foundation/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarrow {

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDirectory, QString applicationId,
                                             QString executablePath)
    : m_directory(std::move(autostartDirectory)), m_applicationId(std::move(applicationId)),
      m_executable(std::move(executablePath))
{
}

QString XdgAutostartLoginItem::defaultAutostartDirectory()
{
    // For example, XDG_CONFIG_HOME="cfg" is relative, so the result becomes
    // "<home>/.config/autostart".
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory spec ignores a relative value.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::defaultApplicationId()
{
    return QStringLiteral("com.tarrow.TarrowMac");
}

// Worked example: /opt/a b/$x% becomes "/opt/a b/\$x%%" after the first pass, then "/opt/a
// b/\\$x%%" once the second pass doubles the backslash.
QString XdgAutostartLoginItem::escapeExecArgument(const QString& argument)
{
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; '%' is doubled as a field code
    // would otherwise be read.
    QString quoted;
    for (const QChar c : argument) {
        // The backslash goes in before the character it escapes, so the character keeps its place.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    // The quotes are always added, even when the argument has no spaces.
    quoted = u'"' + quoted + u'"';
    // Then the escapes every string value has.
    QString value;
    for (const QChar c : quoted) {
        // The backslashes added in the first pass are doubled here too; reading the string value
        // then restores the single ones the Exec rules expect.
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString XdgAutostartLoginItem::filePath() const
{
    return m_directory + u'/' + m_applicationId + QStringLiteral(".desktop");
}

QByteArray XdgAutostartLoginItem::desktopEntry() const
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=TarrowMac\n"
                                   "Comment=Voice dictation\n");
    // The whole executable path is one quoted argument, so spaces in the path do not split it.
    entry += QStringLiteral("Exec=") + escapeExecArgument(m_executable) + u'\n';
    entry += QStringLiteral("Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n");
    return entry.toUtf8();
}

QString XdgAutostartLoginItem::registerItem()
{
    // Checked before anything touches the disk, so a rejected path creates no directory.
    if (m_executable.isEmpty() || QDir::isRelativePath(m_executable))
        return QStringLiteral("The application's path is not absolute: %1").arg(m_executable);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(m_directory)) return QStringLiteral("Could not create %1").arg(m_directory);
    // The writer's result is passed straight through as this method's error text, so an empty
    // result means success.
    return fileio::writeAtomically(filePath(), desktopEntry());
}

QString XdgAutostartLoginItem::unregisterItem()
{
    QFile file(filePath());
    // A missing file counts as success, so unregistering twice is not an error.
    if (!file.exists()) return {};
    if (!file.remove()) return QStringLiteral("Could not remove %1: %2").arg(filePath(), file.errorString());
    return {};
}

bool XdgAutostartLoginItem::isEnabled() const
{
    return QFileInfo::exists(filePath()) && !isSwitchedOff();
}

bool XdgAutostartLoginItem::isSwitchedOff() const
{
    const auto bytes = fileio::readAll(filePath());
    // A file that is missing or unreadable is not treated as switched off.
    if (!bytes) return false;
    bool inMainGroup = false;
    for (const QByteArray& raw : bytes->split('\n')) {
        const QByteArray line = raw.trimmed();
        // Each group header decides whether the keys after it count. Hidden=true under another
        // group such as a desktop action is ignored.
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        // Blank lines and lines without '=' are skipped. A commented "# Hidden=true" yields the
        // key "# Hidden", which matches nothing.
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // Values are compared exactly, so "True" or "TRUE" does not switch the entry off.
        if (key == "Hidden" && value == "true") return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
    }
    return false;
}

} // namespace tarrow
