/*
 * Classifies the focused application by lowercase substring search over its window title, a text
 * "url" in additionalInfo, its name and its bundle id; any keyword in any of them is a match.
 */
#include "models/AppInfo.h"

#include <QStringList>

namespace tarrow {

namespace {

bool anyContains(const AppInfo& info, std::initializer_list<const char*> keywords)
{
    QStringList texts;
    if (info.windowTitle) texts << info.windowTitle->toLower();
    const QVariant url = info.additionalInfo.value(QStringLiteral("url"));
    if (url.typeId() == QMetaType::QString) texts << url.toString().toLower();
    texts << info.appName.toLower();
    if (info.bundleId) texts << info.bundleId->toLower();
    for (const auto& text : texts)
        for (const char* k : keywords)
            if (text.contains(QLatin1String(k))) return true;
    return false;
}

} // namespace

bool AppInfo::isEmailApp() const
{
    // Editors and chat apps whose window titles often mention mail are never e-mail apps.
    static const QStringList excluded{"cursor", "vscode", "code", "messages", "windsurf", "whatsapp"};
    // Checked against the whole lowercased name before any keyword, so "WhatsApp" is never e-mail
    // even when its title contains "mail".
    if (excluded.contains(appName.toLower())) return false;
    return anyContains(*this, {"mail", "outlook", "superhuman", "shortwave", "proton"});
}

bool AppInfo::isWorkMessagingApp() const
{
    return anyContains(*this, {"slack", "teams", "microsoft teams", "discord", "zoom", "webex"});
}

bool AppInfo::isPersonalMessagingApp() const
{
    return anyContains(*this, {"messages", "messenger", "whatsapp", "imessage", "telegram", "signal"});
}

} // namespace tarrow
