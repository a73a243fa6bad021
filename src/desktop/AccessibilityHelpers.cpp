/*
 * Reads facts about the application in front and its focused element through the accessibility
 * layer, and writes the attributes that make an application publish its element tree.
 * getFrontmostAppInfo builds an AppInfo from the workspace record, then passes it to
 * withFocusedWindowTitle, which reads the focused window and then its title with direct reads that
 * have no deadline. getSelectedText goes from the focused element to a role check to the selected
 * text, and stops at the first step that yields nothing. The two setters write attributes directly
 * on the calling thread, and isElectronApp matches a bundle id or display name against fixed
 * substring lists.
 */
#include "desktop/AccessibilityHelpers.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

namespace {
// Substrings looked for anywhere in a bundle identifier. Matching is case sensitive, so each entry
// only matches with this exact casing.
const QStringList kElectronBundleWords{QStringLiteral("electron"),  QStringLiteral(".slack"),
                                       QStringLiteral("discord"),   QStringLiteral("visual-studio-code"),
                                       QStringLiteral("cursor"),    QStringLiteral("postman"),
                                       QStringLiteral("spotify"),   QStringLiteral("whatsapp"),
                                       QStringLiteral("1password"), QStringLiteral("obsidian"),
                                       QStringLiteral("signal"),    QStringLiteral("twitch"),
                                       QStringLiteral("bitwarden"), QStringLiteral("com.google.Chrome")};

// Substrings looked for in the localized name, tried only when no bundle word matched. These are
// also case sensitive, so a name that merely contains an entry, such as an entry plus a suffix,
// still matches.
const QStringList kElectronAppNames{
    QStringLiteral("Slack"),          QStringLiteral("Discord"),   QStringLiteral("Visual Studio Code"),
    QStringLiteral("VS Code"),        QStringLiteral("Cursor"),    QStringLiteral("Figma"),
    QStringLiteral("GitHub Desktop"), QStringLiteral("Notion"),    QStringLiteral("Microsoft Teams"),
    QStringLiteral("Postman"),        QStringLiteral("Spotify"),   QStringLiteral("WhatsApp"),
    QStringLiteral("1Password"),      QStringLiteral("Obsidian"),  QStringLiteral("Signal"),
    QStringLiteral("Twitch"),         QStringLiteral("Bitwarden"), QStringLiteral("Atom"),
    QStringLiteral("Hyper"),          QStringLiteral("WebStorm"),  QStringLiteral("Insomnia"),
    QStringLiteral("Miro"),           QStringLiteral("Linear"),    QStringLiteral("Google Chrome")};

// Logs the error as its raw integer, so a failure can be reported without a table of names.
QString errorText(AXError error)
{
    return QStringLiteral("AXError(rawValue: %1)").arg(int(error));
}
} // namespace

AccessibilityHelpers::AccessibilityHelpers(Workspace& workspace, AXUIHelpers& ax)
    : m_workspace(workspace), m_ax(ax)
{
}

QCoro::Task<std::optional<AppInfo>> AccessibilityHelpers::getFrontmostAppInfo()
{
    const auto app = m_workspace.frontmostApplication();
    // Only a missing application gives no record. A missing name or bundle id becomes "Unknown"
    // instead, so a returned record always has both.
    if (!app) co_return std::nullopt;
    AppInfo info;
    info.appName = app->localizedName.value_or(QStringLiteral("Unknown"));
    info.pid = app->pid;
    info.bundleId = app->bundleIdentifier.value_or(QStringLiteral("Unknown"));
    // A null icon leaves appLogo at its default.
    if (!app->icon.isNull()) info.appLogo = app->icon;
    // The title is extra: withFocusedWindowTitle hands the record back unchanged when either of
    // its reads fails.
    auto titled = withFocusedWindowTitle(std::move(info));
    co_return co_await std::move(titled);
}

QCoro::Task<AppInfo> AccessibilityHelpers::withFocusedWindowTitle(AppInfo info)
{
    const AXElement app = m_ax.accessibility().application(info.pid);
    auto windowRead = m_ax.directAttribute(app, QStringLiteral("AXFocusedWindow"));
    const AXResult window = co_await std::move(windowRead);
    const auto* element = std::get_if<AXElement>(&window.value);
    // An error code, a value that is not an element, or a null element each return the record with
    // whatever windowTitle it came in with.
    if (window.error != AXError::success || !element || element->isNull()) co_return info;
    auto titleRead = m_ax.directAttribute(*element, QStringLiteral("AXTitle"));
    const AXResult title = co_await std::move(titleRead);
    if (title.error != AXError::success) co_return info;
    // A successful read whose value is not a string clears any title the caller passed in, while
    // the failure paths above keep it.
    if (const auto* text = std::get_if<QString>(&title.value))
        info.windowTitle = *text;
    else
        info.windowTitle.reset();
    co_return info;
}

QCoro::Task<std::optional<QString>> AccessibilityHelpers::getSelectedText()
{
    auto focusRead = m_ax.focusedElement();
    const auto element = co_await std::move(focusRead);
    if (!element) {
        tlog(QStringLiteral("[UTILITY] No focused element found"));
        co_return std::nullopt;
    }
    auto roleRead = m_ax.textElementRole(*element);
    // An empty role result, whether from an element without a text role or from a guarded read
    // that ran out of time, is treated as "not a text element".
    if (!co_await std::move(roleRead)) {
        tlog(QStringLiteral("[UTILITY] Focused element is not a valid text element"));
        co_return std::nullopt;
    }
    auto selectedRead = m_ax.safeGetString(*element, QStringLiteral("AXSelectedText"));
    const auto selected = co_await std::move(selectedRead);
    // An empty selection counts as no selection, so callers never receive an empty string.
    if (selected && !selected->isEmpty()) {
        tlog(QStringLiteral("Got selected text via accessibility API: ") + Logger::redacted(*selected));
        co_return selected;
    }
    tlog(QStringLiteral("No selected text found via accessibility API"));
    co_return std::nullopt;
}

bool AccessibilityHelpers::setManualAccessibility(bool enabled, qint32 pid,
                                                  const std::optional<QString>& appName)
{
    const AXElement app = m_ax.accessibility().application(pid);
    // A null application element is reported as invalidUIElement without touching its node, so the
    // one failure log below covers both cases.
    const AXError error = app.isNull()
                              ? AXError::invalidUIElement
                              : app.node()->setAttribute(QStringLiteral("AXManualAccessibility"), enabled);
    if (error != AXError::success) {
        tlog(QStringLiteral("Failed to set 'AXManualAccessibility': Error ") + errorText(error));
        return false;
    }
    QString line = QStringLiteral("Successfully ") +
                   (enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")) +
                   QStringLiteral(" accessibility tree");
    if (appName) line += QStringLiteral(" for application: ") + *appName;
    tlog(line);
    return true;
}

bool AccessibilityHelpers::enableChromeAccessibility(qint32 pid)
{
    const AXElement app = m_ax.accessibility().application(pid);
    if (app.isNull()) return false;
    const AXError error = app.node()->setAttribute(QStringLiteral("AXEnhancedUserInterface"), true);
    // Only the enhanced-interface result decides the return value; the result of this second write
    // is not looked at.
    app.node()->setAttribute(QStringLiteral("AXManualAccessibility"), true);
    if (error != AXError::success) {
        tlog(QStringLiteral("Failed to set 'AXEnhancedUserInterface' for Chrome: Error ") + errorText(error));
        return false;
    }
    tlog(QStringLiteral("Successfully enabled Chrome accessibility tree"));
    return true;
}

bool AccessibilityHelpers::isElectronApp(const QString& bundleId, const QString& appName)
{
    // Bundle words are tried before names, and the first substring hit returns true. For example,
    // any bundle id containing "electron" matches before any name is checked.
    for (const auto& word : kElectronBundleWords) {
        if (bundleId.contains(word, Qt::CaseSensitive)) return true;
    }
    for (const auto& name : kElectronAppNames) {
        if (appName.contains(name, Qt::CaseSensitive)) return true;
    }
    return false;
}

} // namespace tarrow
