// The home page's model: 64-bit statistics, the word-count notification, the tip tick on the
// clock and the tutorial video that "Watch Next" moves forward (never wrapping).
#include "DashboardFixture.h"
#include "models/Tarrow101Item.h"
#include "ui/components/CompactCountText.h"
#include "ui/dashboard/HomeViewModel.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Records every word count the model announces. The observer is tied to context, so it stops with
// the fixture.
class HomeTest : public DashboardTest
{
protected:
    void SetUp() override
    {
        notifications.addObserver(
            QString::fromLatin1(Notifications::WordsSpokenUpdated), &context,
            [this](const QVariantMap& info) { wordCounts << info.value("wordCount").toLongLong(); });
    }

    // Builds the home model over the fixture's session, checklist, preferences, notifications,
    // clock and URL opener.
    std::unique_ptr<HomeViewModel> make()
    {
        return std::make_unique<HomeViewModel>(*session, *checklist, *preferences, notifications, clock,
                                               urls);
    }

    // Writes checklist.json with items whose completion is given by the string ("o" open, "d" done).
    void checklistOf(const QString& states)
    {
        Json items = Json::array();
        for (int i = 0; i < states.size(); ++i) {
            Tarrow101Item item{QStringLiteral("item-%1").arg(i),
                               QStringLiteral("Video %1").arg(i),
                               {},
                               {},
                               QStringLiteral("https://example.com/v%1").arg(i),
                               states[i] == QLatin1Char('d')};
            items.push_back(item.toJson());
        }
        QFile f(checklist->preferencesFileURL());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(items.dump()));
        f.close();
        checklist = std::make_unique<ChecklistPreferences>(*files);
    }

    // The inverse of checklistOf: one letter per item as currently stored.
    QString states() const
    {
        QString out;
        for (const auto& i : checklist->checklistItems())
            out += i.isCompleted ? QLatin1Char('d') : QLatin1Char('o');
        return out;
    }

    QObject context;
    QList<qint64> wordCounts;
};

// From the table: minutes are words / 40 in integers (12345 / 40 = 308, 39 / 40 = 0), and words
// per minute is the integer mean (100 and 151 give 125). An empty list gives 0. At 5e9 words the
// minutes are 125 million, and the mean of 4e9 and 4e9 + 2 is 4e9 + 1.
TEST_F(HomeTest, StatisticsAreSixtyFourBitIntegerArithmetic)
{
    struct Case
    {
        qint64 words;
        std::optional<std::vector<qint64>> wpm;
        QString wordsText;
        QString minutesText;
        QString wpmText;
    };
    const std::vector<Case> cases{
        {0, std::nullopt, "0", "0", "0"},
        {0, std::vector<qint64>{}, "0", "0", "0"},
        {12345, std::vector<qint64>{100, 151}, "12.3k", "308", "125"},
        {39, std::vector<qint64>{1}, "39", "0", "1"},
        {40, std::vector<qint64>{1, 2}, "40", "1", "1"},
        // Past 32 bits: 5e9 words are 125 million minutes.
        {5'000'000'000LL, std::vector<qint64>{4'000'000'000LL, 4'000'000'002LL},
         compactCountText(5'000'000'000LL), compactCountText(125'000'000LL),
         compactCountText(4'000'000'001LL)},
    };
    for (const auto& c : cases) {
        signIn(c.words, c.wpm);
        auto model = make();
        EXPECT_EQ(model->wordsSpokenText(), c.wordsText) << c.words;
        EXPECT_EQ(model->savedMinutesText(), c.minutesText) << c.words;
        EXPECT_EQ(model->wordsPerMinuteText(), c.wpmText) << c.words;
    }
    EXPECT_EQ(HomeViewModel::meanWordsPerMinute({INT64_MAX, INT64_MAX}), INT64_MAX)
        << "the sum must not wrap";
}

TEST_F(HomeTest, WordCountIsAnnouncedAndSignOutKeepsTheLastValues)
{
    auto model = make();
    // The model announces a count as it is built: 0 when nobody is signed in. Pumping afterwards
    // adds nothing.
    EXPECT_EQ(wordCounts, QList<qint64>{0}) << "nobody signed in";
    pump();
    EXPECT_EQ(wordCounts, QList<qint64>{0}) << "no user, nothing delivered";

    signIn(250, std::vector<qint64>{120});
    pump();
    EXPECT_EQ(model->wordsSpoken(), 250);
    EXPECT_EQ(wordCounts.last(), 250);

    session->setCurrentUser(std::nullopt);
    pump();
    // Signing out does not reset the model: the words and average from the last user stay.
    EXPECT_EQ(model->wordsSpoken(), 250) << "an absent user is dropped";
    EXPECT_EQ(model->averageWordsPerMinute(), 120);
}

// Each interval on the virtual clock moves the tip index, and it wraps back to 0 after 1.
// Destroying the model must leave no timer running on the clock.
TEST_F(HomeTest, TipAdvancesEveryFiveSecondsOnTheClock)
{
    auto model = make();
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        clock.advance(HomeViewModel::tipIntervalMs);
        seen << model->currentTipIndex();
    }
    EXPECT_EQ(seen, (QList<int>{1, 0, 1}));
    model.reset();
    EXPECT_EQ(clock.activeTimerCount(), 0) << "the timer ends with the model";
}

// From the table: marking completes the current item and moves the index forward, never wrapping.
// In "odo" it skips the done item and lands on 2. In "odd" nothing open remains, so the index goes
// to 1 and the area shows "completed". In "ddo" it stays on the last item, 2.
TEST_F(HomeTest, WatchNextTable)
{
    // The model starts at the first open item; "ddo" is "ooo" after two clicks, the last item.
    struct Case
    {
        QString file;
        QString afterMark;
        int index;
        QString area;
    };
    const std::vector<Case> cases{
        {"ooo", "doo", 1, "video"},
        {"odd", "ddd", 1, "completed"},
        {"ddo", "ddd", 2, "completed"},
        {"odo", "ddo", 2, "video"},
    };
    for (const auto& c : cases) {
        checklistOf(c.file);
        auto model = make();
        model->markVideoCompleted();
        EXPECT_EQ(states(), c.afterMark) << c.file.toStdString();
        EXPECT_EQ(model->currentVideoIndex(), c.index) << c.file.toStdString();
        EXPECT_EQ(model->videoArea(), c.area) << c.file.toStdString();
    }
}

// With every item done, the index is 0 and the area shows "completed". An empty list gives no
// current video, and marking then leaves the index at 0.
TEST_F(HomeTest, AllDoneOrEmptyChecklistShowsCompleted)
{
    checklistOf("ddd");
    auto model = make();
    EXPECT_EQ(model->currentVideoIndex(), 0);
    EXPECT_EQ(model->videoArea(), QStringLiteral("completed"));
    model.reset();

    checklistOf("");
    model = make();
    EXPECT_EQ(model->videoArea(), QStringLiteral("completed"));
    EXPECT_FALSE(model->currentVideo().has_value());
    model->markVideoCompleted();
    EXPECT_EQ(model->currentVideoIndex(), 0);
}

TEST_F(HomeTest, AnUnreadableChecklistFileNeverBlanksTheLearningCenter)
{
    QFile f(checklist->preferencesFileURL());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON here is cut off, so the file cannot be read.
    f.write("[{\"id\": 3");
    f.close();
    checklist = std::make_unique<ChecklistPreferences>(*files);
    auto model = make();
    EXPECT_EQ(model->videoArea(), QStringLiteral("video")) << "the built-in items replace it";
    EXPECT_EQ(model->currentVideoIndex(), 0);
}

// The https item opens. A file URL and text that is not a URL are both skipped, including after
// marking moves to the second item, so only the first open is recorded.
TEST_F(HomeTest, OnlyWebAddressesOpen)
{
    checklistOf("o");
    auto model = make();
    model->openCurrentVideo();
    ASSERT_EQ(urls.opened().size(), 1);
    model.reset();

    Json items = Json::array();
    items.push_back(Tarrow101Item{"a", "A", {}, {}, "file:///etc/passwd", false}.toJson());
    items.push_back(Tarrow101Item{"b", "B", {}, {}, "not a url", false}.toJson());
    QFile f(checklist->preferencesFileURL());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(items.dump()));
    f.close();
    checklist = std::make_unique<ChecklistPreferences>(*files);
    model = make();
    model->openCurrentVideo();
    model->markVideoCompleted();
    model->openCurrentVideo();
    EXPECT_EQ(urls.opened().size(), 1);
}

} // namespace
