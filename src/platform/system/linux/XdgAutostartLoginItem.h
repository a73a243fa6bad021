#pragma once

#include "platform/system/LoginItem.h"

namespace tarrow {

// The login item as an XDG autostart entry: "<autostart folder>/<application id>.desktop", whose
// Exec line starts the running binary by its absolute path.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    XdgAutostartLoginItem(QString autostartDirectory, QString applicationId, QString executablePath);

    // "$XDG_CONFIG_HOME/autostart", or "~/.config/autostart".
    static QString defaultAutostartDirectory();
    static QString defaultApplicationId();
    // One argument of an Exec key, quoted and escaped by the Desktop Entry rules (the quoting
    // rules of the key, then the escapes of a string value).
    static QString escapeExecArgument(const QString& argument);

    QString registerItem() override;
    QString unregisterItem() override;
    bool isEnabled() const override;
    bool isSwitchedOff() const override;

    QString filePath() const;
    QByteArray desktopEntry() const;

private:
    QString m_directory;
    QString m_applicationId;
    QString m_executable;
};

} // namespace tarrow
