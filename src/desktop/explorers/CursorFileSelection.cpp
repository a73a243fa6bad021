/*
 * Turns a dictated text into clicks and keystrokes in the code editor. extractFileNames finds the
 * mentioned names, and selectMentionedFiles walks them in order, calling selectFile for each one
 * present in the explorer's "files" map and ending with restoreClickAndEnter. Accessibility reads
 * and actions go through the guard's direct() and are awaited, while input events are posted
 * directly, with a kStepMs timer between steps. Every coroutine keeps a QPointer to itself and
 * stops after any await the object did not survive. The shared explorer pointer keeps the explorer
 * alive across the waits.
 */
#include "desktop/explorers/CursorFileSelection.h"

#include "platform/foundation/Logger.h"
#include "platform/input/KeyCodes.h"

#include <QPointer>
#include <QRegularExpression>

namespace tarrow {

namespace {
// Extensions used only by the fallback scan. A piece counts when it ends with one of these, or
// when it contains a dot and any of these anywhere: "notes.json.bak" is kept through ".json".
const QStringList kExtensions{
    ".js",      ".jsx",   ".ts",         ".tsx",  ".html", ".htm",       ".css",      ".scss",    ".sass",
    ".less",    ".php",   ".asp",        ".aspx", ".jsp",  ".swift",     ".kt",       ".java",    ".m",
    ".h",       ".mm",    ".c",          ".cpp",  ".cs",   ".dart",      ".gradle",   ".json",    ".xml",
    ".yaml",    ".yml",   ".toml",       ".ini",  ".csv",  ".md",        ".markdown", ".py",      ".rb",
    ".pl",      ".sh",    ".bash",       ".ps1",  ".bat",  ".cmd",       ".go",       ".lua",     ".r",
    ".config",  ".conf",  ".properties", ".env",  ".lock", ".gitignore", ".npmrc",    ".babelrc", ".sql",
    ".graphql", ".proto", ".sol",        ".rs",   ".ex",   ".exs",       ".elm",      ".clj",     ".scala"};

// The dot is in the set, so "main.cpp." becomes "main.cpp" and ".env" becomes "env".
const QString kTrimSet = QStringLiteral(",.()[]{}\"'`");

QString trimmed(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && kTrimSet.contains(text[begin]))
        ++begin;
    while (end > begin && kTrimSet.contains(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Keeps a leading dot: the environment-file name is ".env", not "env".
QString trimmedKeepingDot(const QString& text)
{
    const QString out = trimmed(text);
    if (text.startsWith(QLatin1Char('.')) && !out.isEmpty()) {
        // The trimmed text is looked up in the original. For ".env", "env" is found at index 1
        // right after a dot, so ".env" is returned.
        const qsizetype at = text.indexOf(out);
        if (at > 0 && text[at - 1] == u'.') return QLatin1Char('.') + out;
    }
    return out;
}

// A run of word characters, hyphens, dots and pluses, then a dot and an alphanumeric extension,
// with optional further dotted parts. In "open main.cpp and app.config.json" it finds "main.cpp"
// and "app.config.json".
const QRegularExpression& fileNamePattern()
{
    // Compiled once; \w and \b follow Unicode, as word characters do on other systems.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b[\w\-\.\+]+\.[A-Za-z0-9]+(?:\.[A-Za-z0-9]+)*\b)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Formats names for log lines only, as ["a.cpp", "b.h"].
QString listText(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

CursorFileSelection::CursorFileSelection(AXGuard& guard, KeySynthesizer& keys, KeyboardLayout& layout,
                                         PreferencesSource preferences, Clock& clock, QObject* parent)
    : QObject(parent), m_guard(guard), m_keys(keys), m_layout(layout), m_preferences(std::move(preferences)),
      m_clock(clock)
{
}

QStringList CursorFileSelection::extractFileNames(const QString& text)
{
    tlog(QStringLiteral("Extracting file names from: ") + Logger::redacted(text));
    QStringList names;
    const QRegularExpression& pattern = fileNamePattern();
    // An invalid pattern is logged and leads straight to the fallback.
    if (!pattern.isValid()) {
        tlog(QStringLiteral("❌ Regex error: ") + pattern.errorString());
    } else {
        auto it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QString name = trimmed(it.next().captured(0));
            if (!name.isEmpty()) names.append(name);
        }
    }
    // The fallback runs only when no match survived trimming.
    if (!names.isEmpty()) {
        tlog(QStringLiteral("Found files: ") + listText(names));
        return names;
    }
    tlog(QStringLiteral("Regex found no matches, using fallback method"));
    // Splits on whitespace runs. Each piece is trimmed with its leading dot kept before the
    // extension test.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& piece : text.split(blanks, Qt::SkipEmptyParts)) {
        const QString name = trimmedKeepingDot(piece);
        bool keep = false;
        for (const QString& extension : kExtensions) {
            if (name.endsWith(extension) || (name.contains(QLatin1Char('.')) && name.contains(extension))) {
                keep = true;
                break;
            }
        }
        if (keep) names.append(name);
    }
    tlog(QStringLiteral("Fallback found files: ") + listText(names));
    return names;
}

QCoro::Task<> CursorFileSelection::selectMentionedFiles(std::shared_ptr<CursorExplorer> explorer,
                                                        QString text, QVariantMap files)
{
    QPointer<CursorFileSelection> self(this);
    if (!m_preferences().cursorFileReference) {
        tlog(QStringLiteral("⚠️ Cursor file reference is disabled in user preferences"));
        co_return;
    }
    QStringList names = extractFileNames(text);
    // The window's own file name is appended last only when something was mentioned. A text naming
    // no file therefore selects nothing and goes straight to the automatic-enter step.
    if (!names.isEmpty()) names.append(explorer->currentWindowTitle());
    tlog(QStringLiteral("File names are: ") + listText(names));

    // The condition i + 1 < size leaves out the last entry, the window's own name, which gets its
    // own click below. Names absent from the map are skipped.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const QString name = names[i];
        if (!files.contains(name)) continue;
        tlog(QStringLiteral("Selecting file: ") + name);
        auto selecting = selectFile(explorer, files.value(name).value<AXElement>(), true);
        const bool selected = co_await std::move(selecting);
        // The object may have been destroyed while this coroutine was suspended, so each await is
        // followed by this check.
        if (!self) co_return;
        if (selected) {
            // The pause follows only a successful selection.
            auto pause = m_clock.sleep(kStepMs);
            co_await std::move(pause);
            if (!self) co_return;
            tlog(QStringLiteral("Successfully selected ") + name);
        } else {
            tlog(QStringLiteral("Failed to select ") + name);
        }
    }
    if (!names.isEmpty()) {
        const QString own = names.last();
        if (files.contains(own)) {
            // The own file is clicked without the editor-area click and the shortcuts, and the
            // returned value is not looked at.
            auto selecting = selectFile(explorer, files.value(own).value<AXElement>(), false);
            co_await std::move(selecting);
            if (!self) co_return;
            tlog(QStringLiteral("Processing of files complete, current window: ") + own);
        } else {
            tlog(QStringLiteral("Warning: Could not find element for ") + own +
                 QStringLiteral(" in files dictionary"));
        }
    }
    // The preference is read again here, not reused from the start of the method.
    if (m_preferences().cursorAutomaticEnter) {
        auto restoring = restoreClickAndEnter(explorer);
        co_await std::move(restoring);
    }
}

QCoro::Task<bool> CursorFileSelection::selectFile(std::shared_ptr<CursorExplorer> explorer, AXElement element,
                                                  bool withKeys)
{
    QPointer<CursorFileSelection> self(this);
    const AXReader reader = explorer->reader();
    std::optional<AXElement> webArea;
    // The web area is looked up afresh in the window stored at exploration. Without a stored
    // window or a found web area, nothing is clicked.
    if (const auto window = explorer->currentWindow()) {
        auto finding = m_guard.direct<std::optional<AXElement>>(
            [explorer, window] { return explorer->findWebArea(*window); });
        webArea = co_await std::move(finding);
        if (!self) co_return false;
    }
    if (!webArea) {
        tlog(QStringLiteral("⚠️ Could not find web area in current window"));
        co_return false;
    }
    auto clicking = clickElement(reader, element);
    const bool clicked = co_await std::move(clicking);
    if (!self) co_return false;
    if (!clicked) {
        tlog(QStringLiteral("⚠️ Failed to interact with element"));
        co_return false;
    }
    // Without keys the method ends right after the click and reports false, even when the click
    // worked.
    if (!withKeys) co_return false;
    auto pause = m_clock.sleep(kStepMs);
    co_await std::move(pause);
    if (!self) co_return false;
    // After the tree click, the pointer goes to the middle of the web area and clicks there, then
    // Ctrl+A and Ctrl+L are sent with a pause between. A failed Ctrl+A ends the method without
    // sending Ctrl+L.
    auto moving = moveCursorAndClick(reader, *webArea);
    const bool moved = co_await std::move(moving);
    if (!self) co_return false;
    if (!moved) {
        tlog(QStringLiteral("⚠️ Failed to move cursor and click web area"));
        co_return false;
    }
    if (!postShortcut(QStringLiteral("a"))) co_return false;
    auto between = m_clock.sleep(kStepMs);
    co_await std::move(between);
    if (!self) co_return false;
    co_return postShortcut(QStringLiteral("l"));
}

bool CursorFileSelection::postShortcut(const QString& letter)
{
    const QString label = letter.toUpper();
    // The letter is mapped to the key code and modifier flags that type it in the current layout,
    // and Control is added to those flags. Without a mapping, or when posting fails, false is
    // returned.
    const auto stroke = m_layout.keyStroke(letter);
    // Pressed and released as one keystroke: a key left down repeats in the editor.
    if (!stroke || !m_keys.postKeyStroke(stroke->keyCode, ModifierFlag::Control | stroke->flags)) {
        tlog(QStringLiteral("⚠️ Failed to create Command + %1 event").arg(label));
        return false;
    }
    return true;
}

QCoro::Task<bool> CursorFileSelection::clickElement(AXReader reader, AXElement element)
{
    struct Outcome
    {
        int step = 0; // 1 pressed, 2 menu, 3 focused, 0 none
        AXError pressError = AXError::success;
    };
    // The whole fallback chain runs in one worker call: AXPress, else AXShowMenu, else setting
    // AXFocused to true. The step reached is reported back.
    auto acting = m_guard.direct<Outcome>([reader, element] {
        Outcome out;
        out.pressError = reader.perform(element, QStringLiteral("AXPress"));
        if (out.pressError == AXError::success) return Outcome{1, out.pressError};
        if (reader.perform(element, QStringLiteral("AXShowMenu")) == AXError::success)
            return Outcome{2, out.pressError};
        if (reader.write(element, QStringLiteral("AXFocused"), true) == AXError::success)
            return Outcome{3, out.pressError};
        return out;
    });
    const Outcome outcome = co_await std::move(acting);
    if (outcome.step == 1) {
        tlog(QStringLiteral("Successfully clicked element"));
        co_return true;
    }
    // Any outcome other than a press logs the press error, even when a fallback worked. A failed
    // press followed by a shown menu logs the error, then "Showed menu", and returns true.
    tlog(QStringLiteral("Failed to click element: AXError(rawValue: %1)").arg(int(outcome.pressError)));
    if (outcome.step == 2) tlog(QStringLiteral("Showed menu for element"));
    if (outcome.step == 3) tlog(QStringLiteral("Successfully focused element"));
    co_return outcome.step != 0;
}

QCoro::Task<bool> CursorFileSelection::moveCursorAndClick(AXReader reader, AXElement element)
{
    QPointer<CursorFileSelection> self(this);
    using Geometry = std::pair<std::optional<AXPoint>, std::optional<AXSize>>;
    // Position and size are read in one worker call. The size is not read when the position is
    // missing, and the empty pair then reports a missing position.
    auto reading = m_guard.direct<Geometry>([reader, element] {
        auto position = reader.point(element, QStringLiteral("AXPosition"));
        if (!position) return Geometry{};
        return Geometry{position, reader.size(element, QStringLiteral("AXSize"))};
    });
    const Geometry geometry = co_await std::move(reading);
    if (!self) co_return false;
    if (!geometry.first) {
        tlog(QStringLiteral("Could not get element position"));
        co_return false;
    }
    if (!geometry.second) {
        tlog(QStringLiteral("Could not get element size"));
        co_return false;
    }
    // This is the centre of the element's frame: position (100, 200) and size (800, 600) give
    // (500, 500).
    const QPointF target(geometry.first->x + geometry.second->width * 0.5,
                         geometry.first->y + geometry.second->height * 0.5);
    // The pointer is moved first, and the click follows at the same point after a pause.
    m_keys.warpPointer(target);
    auto pause = m_clock.sleep(kStepMs);
    co_await std::move(pause);
    if (!self) co_return false;
    click(target);
    tlog(QStringLiteral("Moved cursor to position (%1, %2)").arg(target.x()).arg(target.y()));
    co_return true;
}

void CursorFileSelection::click(QPointF at)
{
    // Button down then up at one point, with no move or pause between.
    m_keys.postMouseButton(at, true);
    m_keys.postMouseButton(at, false);
}

QCoro::Task<bool> CursorFileSelection::restoreMousePosition(std::shared_ptr<CursorExplorer> explorer)
{
    // restoreClickAndEnter repeats both checks before calling in, and this method can also be
    // called on its own.
    if (!m_preferences().cursorAutomaticEnter) {
        tlog(QStringLiteral("⚠️ Cursor position restoration skipped - automatic enter disabled"));
        co_return false;
    }
    const auto saved = explorer->savedMousePosition();
    if (!saved) {
        tlog(QStringLiteral("❌ No saved mouse position available"));
        co_return false;
    }
    // The stored bottom-left position is converted back with the same screen height: height 1080
    // and stored y 780 give y 300.
    const QPointF target(saved->x(), explorer->mainScreenHeight() - saved->y());
    m_keys.warpPointer(target);
    tlog(QStringLiteral("🔄 Restored mouse position to (%1, %2) (original: (%3, %4))")
             .arg(target.x())
             .arg(target.y())
             .arg(saved->x())
             .arg(saved->y()));
    co_return true;
}

QCoro::Task<bool> CursorFileSelection::restoreClickAndEnter(std::shared_ptr<CursorExplorer> explorer)
{
    QPointer<CursorFileSelection> self(this);
    if (!m_preferences().cursorAutomaticEnter) {
        tlog(QStringLiteral(
            "⚠️ Cursor position restoration and Enter skipped - automatic enter disabled"));
        co_return false;
    }
    // With either check failing, nothing is moved, clicked or pressed.
    if (!explorer->savedMousePosition()) {
        tlog(QStringLiteral("❌ No saved mouse position available"));
        co_return false;
    }
    auto restoring = restoreMousePosition(explorer);
    if (!co_await std::move(restoring) || !self) co_return false;
    auto pause = m_clock.sleep(kStepMs);
    co_await std::move(pause);
    if (!self) co_return false;
    // The click lands on the same converted point the pointer was restored to.
    const auto saved = *explorer->savedMousePosition();
    click(QPointF(saved.x(), explorer->mainScreenHeight() - saved.y()));
    auto beforeReturn = m_clock.sleep(kStepMs);
    co_await std::move(beforeReturn);
    if (!self) co_return false;
    // Return is sent with no modifier flags, after a second pause.
    m_keys.postKeyStroke(VirtualKey::Return, 0);
    tlog(QStringLiteral("🔄 Restored mouse position, clicked, and pressed Enter"));
    co_return true;
}

} // namespace tarrow
