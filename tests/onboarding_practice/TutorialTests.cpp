// The tutorial shown after onboarding: its first-task table, how a suggested application opens,
// the panel's timeline and lifetime in virtual time, and the hook from completing onboarding.
#include "PracticeFakes.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"
#include "platform/workspace/sim/SimApplicationLauncher.h"
#include "preferences/AppFileManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/NotchTutorial.h"
#include "ui/onboarding/practice/NotchTutorialAppInfo.h"
#include "ui/onboarding/practice/NotchTutorialPanel.h"
#include "ui/onboarding/practice/OnboardingCompletion.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"
#include "ui/onboarding/practice/OnboardingText.h"
#include "ui/onboarding/practice/PopoverShape.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace tarrow {
namespace {

// Flattens an app list to its names so whole rows, order included, compare in one EXPECT_EQ.
QStringList names(const QList<NotchTutorialAppInfo>& apps)
{
    QStringList out;
    for (const auto& a : apps)
        out << a.name;
    return out;
}

// Each answer must match a survey label character for character; anything else, including changes
// of case or whitespace and the empty string, falls to the Notes-only default row.
TEST(FirstTask, MatchesTheSurveyAnswerExactlyElseTheDefaultRow)
{
    const struct
    {
        QString answer;
        QString title;
        QStringList apps;
    } cases[] = {
        {"Writing emails", "Write your first email.", {"Gmail", "Outlook", "Superhuman", "Mail"}},
        {"Sending messages (e.g. Slack, iMessage)", "Send your first message.", {"Slack", "Messages"}},
        {"Long-form writing (e.g. articles, essays)", "Write your first essay.", {"Notion", "Word", "Notes"}},
        {"Short-form writing (e.g. notes, quick drafts)", "Write your first note.", {"Notes", "Notion"}},
        {"Prompting AI (e.g. Cursor, ChatGPT)", "Prompt your first AI.", {"Cursor", "ChatGPT"}},
        // Case, a trailing space, an empty or a foreign answer: the default row.
        {"writing emails", "Do your first real dictation.", {"Notes"}},
        {"Writing emails ", "Do your first real dictation.", {"Notes"}},
        {"", "Do your first real dictation.", {"Notes"}},
        {"Gaming", "Do your first real dictation.", {"Notes"}},
    };
    for (const auto& c : cases) {
        const FirstTask task = firstTask(c.answer);
        EXPECT_EQ(task.title, c.title) << c.answer.toStdString();
        EXPECT_EQ(names(task.apps), c.apps) << c.answer.toStdString();
    }
    // One application has the same row wherever it appears.
    EXPECT_EQ(firstTask("Writing emails").apps.size(), 4);
    // Notion keeps the same icon name in the long-form row and the same bundle identifier in the
    // short-form row, where it sits at index 1 after Notes.
    EXPECT_EQ(firstTask("Long-form writing (e.g. articles, essays)").apps[0].iconName, "NotionFilled");
    EXPECT_EQ(firstTask("Short-form writing (e.g. notes, quick drafts)").apps[1].bundleIdentifier,
              "notion.id");
}

TEST(TutorialAppOpen, InstalledAppThenHttpFallbackElseNothingWithOneLogLine)
{
    // The sim launcher only knows what install registered, and opened records, in order, every
    // path or address handed to it.
    SimApplicationLauncher launcher;
    launcher.install("com.apple.mail", "/apps/mail.desktop");
    const FirstTask email = firstTask("Writing emails");
    // An installed app opens its desktop file; one that is not installed but has a web address
    // opens that address instead.
    email.apps[3].open(launcher); // Mail: installed
    email.apps[0].open(launcher); // Gmail: not installed, web address
    EXPECT_EQ(launcher.opened(), (QStringList{"/apps/mail.desktop", "https://mail.google.com/"}));

    // LogCapture collects log lines while it lives, so the single line comes from Word, which has
    // neither an install nor a fallback.
    LogCapture log;
    firstTask("Long-form writing (e.g. articles, essays)").apps[1].open(launcher); // Word: nothing
    EXPECT_EQ(launcher.opened().size(), 2);
    EXPECT_EQ(log.lines().size(), 1);

    // A fallback that does not parse, or is not a web address, counts as missing.
    for (const QString& bad : {QString("not a url at all ::"), QString("javascript:alert(1)"),
                               QString("file:///etc/passwd"), QString("https://")}) {
        // None of these reaches the launcher: a string that fails to parse, non-web schemes and an
        // https address with no host; opened stays at the two entries from above.
        NotchTutorialAppInfo app{"X", "X", "x.y", bad};
        app.open(launcher);
    }
    EXPECT_EQ(launcher.opened().size(), 2);
}

TEST(ShortcutText, CountsUserPerceivedCharactersForThePillLayout)
{
    const struct
    {
        QString text;
        int count;
        int layout;
    } cases[] = {
        {"Fn", 2, 0},
        {QString::fromUtf8("\u2325"), 1, 0},
        {QString::fromUtf8("e\u0301\u0301"), 1, 0},                              // combining marks
        {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1, 0}, // one family emoji
        {QString::fromUtf8("\U0001F1EC\U0001F1E7 A"), 3, 1},                     // flag, space, letter
        {"Ctrl", 4, 1},
        {"Right ⌘", 7, 2},
        {"Fn + Space", 10, 2},
        {"", 0, 0},
    };
    // graphemeCount counts what a reader sees as one character, so each annotated multi-code-point
    // case counts once. shortcutLayout buckets that count: in these cases 0 to 2 give 0, 3 and 4
    // give 1, and 7 and 10 give 2.
    for (const auto& c : cases) {
        EXPECT_EQ(OnboardingText::graphemeCount(c.text), c.count) << c.text.toStdString();
        EXPECT_EQ(OnboardingText::shortcutLayout(c.text), c.layout) << c.text.toStdString();
    }
}

TEST(PopoverShapePath, ArrowOnTopCentreAndRoundedBody)
{
    // The bounding box starts at 0,0, so the arrow sits inside the 350 by 160 box, not above it.
    // The arrow is centred at x 175, half the width; a point 9 to its side at y 4 is outside.
    // Points near the corners fall outside the rounding, while points on the straight edges stay
    // inside.
    const QPainterPath p = PopoverShape::path(350, 160, 12, 16, 8);
    EXPECT_EQ(p.boundingRect(), QRectF(0, 0, 350, 160));
    EXPECT_TRUE(p.contains(QPointF(175, 4)));      // inside the arrow
    EXPECT_FALSE(p.contains(QPointF(175 - 9, 4))); // beside the arrow, above the body
    EXPECT_TRUE(p.contains(QPointF(175, 100)));
    EXPECT_FALSE(p.contains(QPointF(1, 9)));     // the rounded top-left corner
    EXPECT_FALSE(p.contains(QPointF(349, 159))); // the rounded bottom-right corner
    EXPECT_TRUE(p.contains(QPointF(12, 20)));
    EXPECT_TRUE(p.contains(QPointF(3, 80))); // a straight edge stays
}

// One panel at a time through the real QML view, on a sim screen in virtual time.
class TutorialPanelTest : public ::testing::Test
{
protected:
    // services is declared last, so everything it borrows already exists; every panel here uses
    // the sim screen, virtual time and the recording launcher.
    TutorialPanelTest()
        : files({dir.filePath("data"), dir.filePath("cache"), {}}),
          preferences(files), services{overlay, screens, clock, launcher, preferences}
    {
        registerOnboardingPracticeTypes();
        ClockTimerItem::installClock(engine, clock);
        // One 1600 by 1000 main screen at the origin, which the panel is expected to cover
        // exactly.
        screens.setScreens({SimScreenService::plainScreen("main", QRect(0, 0, 1600, 1000), 0)});
    }
    ~TutorialPanelTest() override
    {
        // Panels are top-level windows that can outlive a test, so pending events run first and
        // any panels left over are deleted before the next test starts.
        QCoreApplication::processEvents();
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (qobject_cast<NotchTutorialPanel*>(w)) delete w;
    }
    NotchTutorialPanel* present(int steps = 2, double seconds = 30)
    {
        QList<TutorialStep> list;
        for (int i = 0; i < steps; ++i)
            list << TutorialStep{true};
        // The QPointer turns null if the panel is destroyed during the event-loop turn below, so
        // callers get null rather than a dangling pointer.
        QPointer<NotchTutorialPanel> panel = NotchTutorial::presentPanel(services, list, seconds);
        QCoreApplication::processEvents();
        return panel;
    }
    // Through the visual tree: repeated and loaded items are not always QObject children.
    static QQuickItem* findItem(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findItem(child, name)) return found;
        return nullptr;
    }
    QQuickItem* find(NotchTutorialPanel* panel, const char* name)
    {
        // The search starts at contentView, so only the panel's QML content is searched.
        return findItem(panel->contentView(), QString::fromLatin1(name));
    }
    QString buttonText(NotchTutorialPanel* panel)
    {
        return find(panel, "nextButton")->property("text").toString();
    }
    // Emits the QML clicked signal directly, skipping mouse events and hit testing.
    void click(QQuickItem* button) { QMetaObject::invokeMethod(button, "clicked"); }

    VirtualClock clock;
    QTemporaryDir dir;
    AppFileManager files;
    UserPreferences preferences;
    SimScreenService screens;
    SimApplicationLauncher launcher;
    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml overlay{engine, compositing};
    NotchTutorial::Services services;
};

TEST_F(TutorialPanelTest, CoversTheMainScreenGrowsAtPointThreeShowsContentAtPointSeven)
{
    // Expansion comes at 300 ms and content at 700 ms (300 plus 400 more); each edge is checked
    // one millisecond before and exactly at it.
    QPointer<NotchTutorialPanel> panel = present();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->contentView());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1600, 1000));
    QQuickItem* view = panel->contentView();
    EXPECT_FALSE(view->property("isExpanded").toBool());
    clock.advance(299);
    EXPECT_FALSE(view->property("isExpanded").toBool());
    clock.advance(1);
    EXPECT_TRUE(view->property("isExpanded").toBool());
    EXPECT_FALSE(view->property("showContent").toBool());
    clock.advance(399);
    EXPECT_FALSE(view->property("showContent").toBool());
    clock.advance(1);
    EXPECT_TRUE(view->property("showContent").toBool());
    EXPECT_EQ(buttonText(panel), QString::fromUtf8("Next \u2192"));
    // Hangs 38 points below the top centre.
    QQuickItem* popover = find(panel, "popover");
    EXPECT_EQ(popover->y(), 38);
}

TEST_F(TutorialPanelTest, NextThenDoneFadesAndDestroysThePanel)
{
    QPointer<NotchTutorialPanel> panel = present();
    // At 700 ms the content shows, so the Next button exists.
    clock.advance(700);
    click(find(panel, "nextButton"));
    EXPECT_EQ(panel->contentView()->property("currentStepIndex").toInt(), 1);
    EXPECT_EQ(buttonText(panel), "Done");
    click(find(panel, "nextButton"));
    // After Done the panel is closing and its auto-close timer is stopped, yet it stays visible
    // through a 300 ms fade.
    EXPECT_TRUE(panel->closing());
    EXPECT_FALSE(panel->timerActive());
    clock.advance(299);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    clock.advance(1);
    // The fade ends with a deferred delete; flushing DeferredDelete makes the QPointer null, and
    // the 60 s after it would run any leftover timer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel); // a closed panel is gone, late timers and clicks find nothing
    clock.advance(60000);
}

TEST_F(TutorialPanelTest, StepCountsDecideTheButton)
{
    // One step: "Done" at once. No steps: "Next →", which closes. Three: the third page is empty.
    QPointer<NotchTutorialPanel> one = present(1);
    clock.advance(700);
    EXPECT_EQ(buttonText(one), "Done");

    QPointer<NotchTutorialPanel> none = present(0);
    clock.advance(700);
    EXPECT_EQ(buttonText(none), QString::fromUtf8("Next \u2192"));
    click(find(none, "nextButton"));
    EXPECT_TRUE(none->closing());

    QPointer<NotchTutorialPanel> three = present(3);
    clock.advance(700);
    click(find(three, "nextButton"));
    click(find(three, "nextButton"));
    EXPECT_EQ(three->contentView()->property("currentStepIndex").toInt(), 2);
    // The index can pass the second step; the page's loader then holds no item, and the button
    // stays Done.
    EXPECT_EQ(find(three, "page")->property("item").value<QObject*>(), nullptr);
    EXPECT_EQ(buttonText(three), "Done");
}

TEST_F(TutorialPanelTest, ClosesByItselfAfterThirtySecondsFromCreation)
{
    QPointer<NotchTutorialPanel> panel = present();
    // The 30 s limit counts from present, not from when content appears: at 29999 ms the panel is
    // still open, at 30000 it starts closing, and the 300 ms fade ends it.
    clock.advance(29999);
    EXPECT_FALSE(panel->closing());
    clock.advance(1);
    EXPECT_TRUE(panel->closing());
    clock.advance(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST_F(TutorialPanelTest, BackdropClickAndAppButtonClose)
{
    QPointer<NotchTutorialPanel> panel = present();
    panel->close(); // what the backdrop's click calls
    panel->close(); // a second close does nothing more
    EXPECT_TRUE(panel->closing());

    // The saved use case chooses the first task, hence the e-mail title and its app buttons on the
    // second page.
    preferences.update([](Preferences& p) { p.selectedUseCase = "Writing emails"; });
    QPointer<NotchTutorialPanel> apps = present();
    EXPECT_EQ(apps->taskTitle(), "Write your first email.");
    clock.advance(700);
    click(find(apps, "nextButton"));
    QCoreApplication::processEvents();
    QQuickItem* gmail = find(apps, "app_Gmail");
    ASSERT_TRUE(gmail);
    // Gmail is not installed on the sim launcher, so its web address opens; choosing an app also
    // closes the panel.
    click(gmail);
    EXPECT_EQ(launcher.opened(), QStringList{"https://mail.google.com/"});
    EXPECT_TRUE(apps->closing());
}

// The last page's app row never runs under the Done button in the popover's corner (four apps
// would, centred), stays inside the popover and is centred where it fits.
TEST_F(TutorialPanelTest, AppButtonsKeepClearOfDoneAndStayCentredWhereTheyFit)
{
    // The four answers give rows of 4, 2, 3 and 1 apps, the empty one being the default row.
    for (const char* answer : {"Writing emails", "Sending messages (e.g. Slack, iMessage)",
                               "Long-form writing (e.g. articles, essays)", ""}) {
        SCOPED_TRACE(answer);
        preferences.update([&](Preferences& p) { p.selectedUseCase = QString::fromUtf8(answer); });
        QPointer<NotchTutorialPanel> panel = present();
        clock.advance(700);
        click(find(panel, "nextButton"));
        QCoreApplication::processEvents();
        QQuickItem* popover = find(panel, "popover");
        // The spring runs in real time.
        ASSERT_TRUE(test::waitUntil([&] { return popover->width() == 350 && popover->height() == 160; }));
        QQuickItem* done = find(panel, "nextButton");
        ASSERT_EQ(done->property("text").toString(), "Done");
        // All rects are mapped to scene coordinates so that buttons under different parents
        // compare directly.
        const QRectF doneRect = done->mapRectToScene(QRectF(0, 0, done->width(), done->height()));
        const QRectF popoverRect = popover->mapRectToScene(QRectF(0, 0, popover->width(), popover->height()));
        QRectF row;
        for (const QVariant& app : panel->taskApps()) {
            const QString name = app.toMap().value("name").toString();
            QQuickItem* button = findItem(panel->contentView(), "app_" + name);
            ASSERT_TRUE(button) << name.toStdString();
            const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            EXPECT_FALSE(rect.intersects(doneRect)) << name.toStdString();
            EXPECT_TRUE(popoverRect.contains(rect)) << name.toStdString();
            row = row.united(rect);
        }
        // The row of four is only held to the overlap and containment checks; shorter rows must
        // centre within 1 pixel of the popover's centre.
        if (panel->taskApps().size() < 4) {
            EXPECT_NEAR(row.center().x(), popoverRect.center().x(), 1.0);
        }
        // Closing each panel lets the next pass start with a fresh one; the fixture's destructor
        // removes the closed panels.
        panel->close();
    }
}

TEST_F(TutorialPanelTest, NoMainScreenShowsNothingButTheTimerStillEndsIt)
{
    // No screens at all: the panel is created but never shown.
    screens.setScreens({});
    QPointer<NotchTutorialPanel> panel = present();
    EXPECT_FALSE(panel->isVisible());
    // 30000 ms for the auto-close plus 300 ms for the fade.
    clock.advance(30300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST_F(TutorialPanelTest, ShowFromAnotherThreadQueuesOneIndependentPanelPerCall)
{
    // Both calls come from a thread other than the GUI thread, which is joined before checking;
    // the panels are then looked for among the GUI's top-level windows.
    std::thread([this] {
        NotchTutorial::show(services, {TutorialStep{true}, TutorialStep{true}}, 30);
        NotchTutorial::show(services, {TutorialStep{true}, TutorialStep{true}}, 30);
    }).join();
    EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::topLevelWindows().size() >= 2; }));
    QList<QPointer<NotchTutorialPanel>> panels;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* p = qobject_cast<NotchTutorialPanel*>(w)) panels << p;
    ASSERT_EQ(panels.size(), 2);
    // Closing one panel must not touch the other: after 300 ms the first is gone while the second
    // runs its own timer. At 300 plus 30000 it is past its 30 s limit and 300 ms fade.
    panels[0]->close();
    clock.advance(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panels[0]);
    ASSERT_TRUE(panels[1]);
    EXPECT_FALSE(panels[1]->closing());
    clock.advance(30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panels[1]);
}

TEST_F(TutorialPanelTest, CompletingOnboardingPutsTheNotchHandlersBackThenShowsTheTutorial)
{
    OnboardingPreferences onboarding(files, preferences);
    // Step 11 must survive completion in the saved file.
    onboarding.setCurrentStep(11);
    test::FakePracticeDictation dictation;
    // The hook under test: completion calls the dictation's notch handlers and then shows a
    // tutorial with these services.
    connectTutorialToOnboarding(onboarding, dictation, services);
    onboarding.completeOnboarding();
    // Checked right after completeOnboarding, so the handlers are back synchronously, before any
    // tutorial appears.
    EXPECT_EQ(dictation.log, QStringList{"notchHandlers"});

    // Reads the JSON file directly, so both fields are checked as stored, not as held in memory.
    QFile file(onboarding.preferencesFileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(state.value("currentStep").toInt(), 11);
    EXPECT_TRUE(state.value("hasCompletedOnboarding").toBool());

    // The tutorial is recognised by its shape: 2 steps and a 30 s duration.
    EXPECT_TRUE(test::waitUntil([] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* p = qobject_cast<NotchTutorialPanel*>(w);
                p && p->stepCount() == 2 && p->duration() == 30)
                return true;
        return false;
    }));
    // Runs the panel through its 30 s limit and 300 ms fade so nothing is left for the next test.
    clock.advance(30300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tarrow
