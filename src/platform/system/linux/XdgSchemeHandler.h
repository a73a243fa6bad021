#pragma once

#include <QByteArray>
#include <QString>

namespace tarrow {

// Makes the running binary the desktop's handler of "<scheme>:" links: a desktop entry in
// "$XDG_DATA_HOME/applications" whose Exec line passes the link (%u), made the default with
// xdg-mime.
class XdgSchemeHandler
{
public:
    XdgSchemeHandler(QString applicationsDirectory, QString desktopId, QString executablePath,
                     QString scheme);

    // "$XDG_DATA_HOME/applications", or "~/.local/share/applications".
    static QString defaultApplicationsDirectory();

    QString filePath() const;
    QByteArray desktopEntry() const;
    // Writes the entry (atomically). Empty on success, else what went wrong.
    QString writeEntry() const;
    // Runs "xdg-mime default <id>.desktop x-scheme-handler/<scheme>". Empty on success; a missing
    // xdg-mime is reported, never fatal.
    QString makeDefault(const QString& xdgMimeProgram = QStringLiteral("xdg-mime")) const;
    // Both, logging failures.
    void install() const;

private:
    QString m_directory;
    QString m_desktopId;
    QString m_executable;
    QString m_scheme;
};

} // namespace tarrow
