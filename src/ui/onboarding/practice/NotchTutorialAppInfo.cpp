/*
 * Builds the catalogue of suggested applications and maps a survey answer to a first task. Each
 * application is a function-local static, made once on first use and returned by reference, so
 * firstTask copies values from a fixed set. open tries the installed application by bundle
 * identifier, then a fallback address that passes parsedWebAddress, and otherwise logs.
 */
#include "NotchTutorialAppInfo.h"

#include "platform/foundation/Logger.h"
#include "platform/workspace/ApplicationLauncher.h"

#include <QUrl>

namespace tarrow {

namespace {

// An omitted fallback leaves fallbackURL empty, so open goes straight to the log line when the
// launcher finds nothing.
NotchTutorialAppInfo app(const char* name, const char* icon, const char* bundle,
                         const char* fallback = nullptr)
{
    NotchTutorialAppInfo info{
        QString::fromUtf8(name), QString::fromUtf8(icon), QString::fromUtf8(bundle), {}};
    if (fallback) info.fallbackURL = QString::fromUtf8(fallback);
    return info;
}

const NotchTutorialAppInfo& gmail()
{
    static const auto a = app("Gmail", "Gmail", "com.google.Gmail", "https://mail.google.com/");
    return a;
}
const NotchTutorialAppInfo& outlook()
{
    static const auto a =
        app("Outlook", "Outlook", "com.microsoft.Outlook", "https://outlook.live.com/mail/");
    return a;
}
const NotchTutorialAppInfo& superhuman()
{
    static const auto a =
        app("Superhuman", "Superhuman", "com.superhuman.electron", "https://superhuman.com/");
    return a;
}
const NotchTutorialAppInfo& mail()
{
    static const auto a = app("Mail", "Mail", "com.apple.mail");
    return a;
}
const NotchTutorialAppInfo& slack()
{
    static const auto a = app("Slack", "Slack", "com.tinyspeck.slackmacgap", "https://app.slack.com/");
    return a;
}
const NotchTutorialAppInfo& messages()
{
    static const auto a = app("Messages", "Messages", "com.apple.MobileSMS");
    return a;
}
const NotchTutorialAppInfo& notion()
{
    static const auto a = app("Notion", "NotionFilled", "notion.id", "https://www.notion.so/");
    return a;
}
const NotchTutorialAppInfo& word()
{
    static const auto a = app("Word", "Word", "com.microsoft.Word");
    return a;
}
const NotchTutorialAppInfo& notes()
{
    static const auto a = app("Notes", "Notes", "com.apple.Notes");
    return a;
}
const NotchTutorialAppInfo& cursor()
{
    static const auto a = app("Cursor", "Cursor", "com.todesktop.230313mzl4w4u92", "https://cursor.com/");
    return a;
}
const NotchTutorialAppInfo& chatgpt()
{
    static const auto a = app("ChatGPT", "ChatGPT", "com.openai.chat", "https://chatgpt.com/");
    return a;
}

// Only an absolute http(s) address with a host counts as a fallback.
std::optional<QUrl> parsedWebAddress(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    // StrictMode makes QUrl reject malformed text rather than repair it, so isValid fails for it.
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

void NotchTutorialAppInfo::open(ApplicationLauncher& launcher) const
{
    const QStringList locations = launcher.applicationLocations(bundleIdentifier);
    if (!locations.isEmpty()) {
        // When several locations are found, only the first one listed is opened.
        launcher.openApplication(locations.first());
        return;
    }
    if (const auto url = parsedWebAddress(fallbackURL)) {
        launcher.openUrl(*url);
        return;
    }
    tlog(QStringLiteral("[Tutorial] %1 is not installed and has no web address").arg(name));
}

// Each list's order is what taskApps shows and what openApp's index picks, so reordering entries
// changes which application an index opens.
FirstTask firstTask(const QString& selectedUseCase)
{
    if (selectedUseCase == u"Writing emails")
        return {QStringLiteral("Write your first email."), {gmail(), outlook(), superhuman(), mail()}};
    if (selectedUseCase == u"Sending messages (e.g. Slack, iMessage)")
        return {QStringLiteral("Send your first message."), {slack(), messages()}};
    if (selectedUseCase == u"Long-form writing (e.g. articles, essays)")
        return {QStringLiteral("Write your first essay."), {notion(), word(), notes()}};
    if (selectedUseCase == u"Short-form writing (e.g. notes, quick drafts)")
        return {QStringLiteral("Write your first note."), {notes(), notion()}};
    if (selectedUseCase == u"Prompting AI (e.g. Cursor, ChatGPT)")
        return {QStringLiteral("Prompt your first AI."), {cursor(), chatgpt()}};
    // An empty or unknown answer lands here, with a single suggested application.
    return {QStringLiteral("Do your first real dictation."), {notes()}};
}

} // namespace tarrow
