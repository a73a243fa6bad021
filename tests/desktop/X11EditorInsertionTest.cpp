// A dictation's insertion into real editors on a private X server, after the grant turned on the
// desktop's accessibility as on a fresh session: the text around the caret read through AT-SPI,
// the result stage's final text and paste form, the clipboard and an XTest Ctrl+V, and then the
// editor's whole text. A GTK editor (mousepad) and a Qt Widgets one (QPlainTextEdit).
#include "DesktopTestSupport.h"
#include "X11TestEnvironment.h"
#include "account/InteractionLogger.h"
#include "account/SessionManager.h"
#include "desktop/AccessibilityHelpers.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/SmartInsertions.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/ResultManager.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/pasteboard/linux/QtPasteboard.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "preferences/AppFileManager.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "support/ThirdPartyX11.h"

#include "support/MissingTool.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The result stage with nothing behind it: a dictation uses only its text work and its paste here.
struct ResultStage
{
    explicit ResultStage(PasteCoordinator& paste, Clock& clock)
        : files(AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")}),
          preferences(files), personalization(files),
          languages(QStringLiteral(":/tarrow/american_spellings.json")),
          defaults(dir.filePath("defaults.conf")),
          backend(BackendConfig{}, std::make_unique<MemorySessionStore>(), clock),
          session(backend, defaults, clock, analytics, crashes, QStringLiteral("test")),
          logger(backend, clock),
          saver({dir.filePath("Transcripts"), dir.filePath("Recordings"), std::nullopt}, clock,
                [](const ToastRequest&) {}),
          result({preferences, personalization, languages, session, paste, logger, analytics, saver, clock,
                  [] { return std::vector<GlossaryItem>{}; }, [] { return QMap<QString, QString>{}; },
                  QString()})
    {
    }
    QTemporaryDir dir;
    AppFileManager files;
    UserPreferences preferences;
    PersonalizationPreferences personalization;
    LanguageConversionManager languages;
    LoggingAnalytics analytics;
    LoggingCrashReporter crashes;
    UserDefaults defaults;
    BackendClient backend;
    SessionManager session;
    InteractionLogger logger;
    LocalTranscriptSaver saver;
    ResultManager result;
};

// An editor program in its own window; openbox gives it the keyboard.
class Editor : public ChildProcess
{
public:
    bool start(const QByteArray& display, const QString& program)
    {
        QProcessEnvironment env = environmentFor(display);
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.remove(QStringLiteral("NO_AT_BRIDGE"));
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")); // it follows the desktop's switch
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, {});
        return m_process.waitForStarted(5000);
    }
};

struct EditorKind
{
    const char* name;
    const char* program;
};

void PrintTo(const EditorKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class X11EditorInsertionTest : public ::testing::TestWithParam<EditorKind>
{
protected:
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
            TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            TARROW_MISSING_TOOL() << "no AT-SPI bus";
        if (!hasPrograms({"openbox", "xdotool", "xprop", GetParam().program}))
            TARROW_MISSING_TOOL() << "needs openbox, xdotool, xprop and " << GetParam().program;
        display = X11TestEnvironment::xserver->display();
        ASSERT_TRUE(wm.start(display));
        // A fresh session: nothing has asked for accessibility yet; the permissions step sees the grant.
        ASSERT_TRUE(turnDesktopAccessibilityOff());
        ASSERT_TRUE(ax.isProcessTrusted(false));
        ASSERT_TRUE(editor.start(display, QString::fromLatin1(GetParam().program)));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto element = finish(ui.focusedElement());
                return element && element->node()->pid() == editor.pid() &&
                       finish(ui.textElementRole(*element)).has_value();
            },
            30000))
            << "the editor's text never had the focus through AT-SPI";
    }

    bool xdotool(const QStringList& args)
    {
        return runX11Client(display, QStringLiteral("xdotool"), args).has_value();
    }

    // Types the text as the user would and puts the caret before the text after it.
    void resetText(const QString& before, const QString& after)
    {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        // xdotool types a line feed as a key no editor acts on: a line break is a Return.
        const QStringList lines = QString(before + after).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            }
            if (!lines[i].isEmpty()) {
                ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                                     QStringLiteral("--"), lines[i]}));
            }
        }
        if (!after.isEmpty()) {
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--repeat"),
                                 QString::number(after.size()), QStringLiteral("Left")}));
        }
    }

    QString editorText()
    {
        const auto element = finish(ui.focusedElement());
        if (!element) return QStringLiteral("<no focused element>");
        return finish(ui.elementValue(*element)).value_or(QStringLiteral("<no value>"));
    }

    QByteArray display;
    Openbox wm;
    Editor editor;
    SystemClock clock;
    AXGuard guard{clock};
    AtspiAccessibility ax;
    AXUIHelpers ui{ax, guard};
    X11Workspace workspace{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    AccessibilityHelpers helpers{workspace, ui};
    QtPasteboard board;
    X11InputPlatform input{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    KeyboardLayoutDetector layout{input.keyboardLayout()};
    PasteCoordinator paste{board, input.keySynthesizer(), layout, clock};
    ResultStage stage{paste, clock};
};

TEST_P(X11EditorInsertionTest, DictationReadsAsTypedAtTheCaret)
{
    struct Case
    {
        const char* before;
        const char* after;
        const char* text; // the editor's whole text afterwards
    };
    const Case cases[] = {
        // Right after a word, in front of more text: lower-cased, with a space in front.
        {"plain zA", "B", "plain zA open util.py please. B"},
        // An empty document: as dictated, nothing in front.
        {"", "", "Open util.py please. "},
        // After a finished sentence and its space: capitalised, no second space.
        {"Hello. ", "", "Hello. Open util.py please. "},
        // Mid-sentence at the end of the text.
        {"I said word", "", "I said word open util.py please. "},
        // At the start of a new line.
        {"First line.\n", "", "First line.\nOpen util.py please. "},
    };
    const QString dictated = QStringLiteral("Open util.py please.");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(GetParam().name) + ": \"" + c.before + "|" + c.after + "\"");
        resetText(QString::fromUtf8(c.before), QString::fromUtf8(c.after));
        const SmartInsertions::Around expected{QString::fromUtf8(c.before), QString::fromUtf8(c.after)};
        SmartInsertions::Around around;
        ASSERT_TRUE(waitUntil(
            [&] { return (around = finish(SmartInsertions::textBeforeCaret(ui))) == expected; }, 15000))
            << "read \"" << around.first.toStdString() << "|" << around.second.toStdString() << "\"";

        // What the result stage does with a processed dictation: its final text, then the paste.
        const auto app = finish(helpers.getFrontmostAppInfo());
        ASSERT_TRUE(app.has_value());
        const QString finalText = stage.result.finalText(dictated, app, around.first, around.second);
        stage.result.insertFinalText(app, finalText, around.first, around.second);

        const QString want = QString::fromUtf8(c.text);
        EXPECT_TRUE(waitUntil([&] { return editorText() == want; }, 15000))
            << "editor has \"" << editorText().toStdString() << "\", wanted \"" << want.toStdString() << "\"";
        ASSERT_TRUE(waitUntil([&] { return !paste.restorePending(); }, 15000));
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, X11EditorInsertionTest,
                         ::testing::Values(EditorKind{"Gtk", "mousepad"},
                                           EditorKind{"Qt", EDITOR_TARGET_PATH}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
